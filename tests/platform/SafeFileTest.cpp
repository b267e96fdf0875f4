// Replacing files: modes, owners and links survive, and a failure or a
// crash at any step leaves the old file whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "platform/SafeFile.h"
#include "tests/support/TempFiles.h"

namespace tev::test {
namespace {

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class SafeFileTest : public ::testing::Test {
protected:
    void TearDown() override { ResetFileIo(); }
    TempDir dir;
};

TEST_F(SafeFileTest, NewFileGetsTheUmaskModeOrPrivateMode)
{
    const mode_t old = ::umask(027);
    EXPECT_EQ(ReplaceFile(dir / "plain", "text"), 0);
    ReplaceOptions priv;
    priv.privateNewFile = true;
    EXPECT_EQ(ReplaceFile(dir / "private", "text", priv), 0);
    ::umask(old);
    EXPECT_EQ(StatOf(dir / "plain").st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(dir / "private").st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(dir / "plain"), "text");
}

TEST_F(SafeFileTest, KeepsModeAndOwnerOfTheReplacedFile)
{
    const std::string f = dir / "f";
    WriteFile(f, "old");
    ASSERT_EQ(::chmod(f.c_str(), 0754), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(f.c_str(), 1234, 5678), 0);
    }
    const ino_t before = StatOf(f).st_ino;
    ASSERT_EQ(ReplaceFile(f, "new text"), 0);
    const struct stat st = StatOf(f);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_NE(st.st_ino, before) << "the old file must never be rewritten in place";
    EXPECT_EQ(ReadFile(f), "new text");
}

TEST_F(SafeFileTest, WritesThroughAChainOfLinks)
{
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    WriteFile(dir / "sub/real.txt", "old");
    ASSERT_EQ(::symlink("sub/real.txt", (dir / "link1").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "link1").c_str(), (dir / "link2").c_str()), 0);
    ASSERT_EQ(ReplaceFile(dir / "link2", "new"), 0);
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "link1").st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "link2").st_mode));
    EXPECT_EQ(ReadFile(dir / "sub/real.txt"), "new");
}

TEST_F(SafeFileTest, DanglingLinkCreatesItsTargetAndLoopsFail)
{
    ASSERT_EQ(::symlink("target.txt", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(ReplaceFile(dir / "dangling", "made"), 0);
    EXPECT_EQ(ReadFile(dir / "target.txt"), "made");
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "dangling").st_mode));

    ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
    EXPECT_EQ(ReplaceFile(dir / "a", "x"), ELOOP);
}

TEST_F(SafeFileTest, RefusesFoldersAndSpecialFilesWithoutTouchingThem)
{
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReplaceFile(dir / "folder", "x"), EISDIR);
    EXPECT_EQ(ReplaceFile(dir / "fifo", "x"), kErrNotRegularFile);
    EXPECT_TRUE(S_ISDIR(StatOf(dir / "folder").st_mode));
    EXPECT_TRUE(S_ISFIFO(StatOf(dir / "fifo").st_mode));
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"fifo", "folder"}));
}

// Injected failures: each step of the write fails in turn.
int gWritevCalls = 0;

ssize_t writevFailsAtOnce(int, const iovec*, int)
{
    errno = ENOSPC;
    return -1;
}
ssize_t writevShortThenFull(int fd, const iovec* iov, int n)
{
    if (++gWritevCalls == 1) return ::write(fd, iov[0].iov_base, iov[0].iov_len / 2);
    errno = ENOSPC;
    return -1;
}
ssize_t writevWritesNothing(int, const iovec*, int)
{
    return 0;
}
int fsyncFails(int)
{
    errno = EIO;
    return -1;
}
int closeFails(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}
int renameFails(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

TEST_F(SafeFileTest, FailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* name;
        void (*inject)(FileIo&);
        int expected;
    };
    const Case cases[] = {
        {"write fails", [](FileIo& io) { io.writev = writevFailsAtOnce; }, ENOSPC},
        {"short write, then disk full", [](FileIo& io) { io.writev = writevShortThenFull; }, ENOSPC},
        {"write makes no progress", [](FileIo& io) { io.writev = writevWritesNothing; }, ENOSPC},
        {"fsync fails", [](FileIo& io) { io.fsync = fsyncFails; }, EIO},
        {"close fails", [](FileIo& io) { io.close = closeFails; }, EIO},
        {"rename fails", [](FileIo& io) { io.rename = renameFails; }, EXDEV},
    };
    const std::string f = dir / "doc.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(f, "the old text");
        gWritevCalls = 0;
        c.inject(fileIo());
        EXPECT_EQ(ReplaceFile(f, std::string(100000, 'n')), c.expected);
        ResetFileIo();
        EXPECT_EQ(ReadFile(f), "the old text");
        EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"doc.txt"});
    }
}

ssize_t writevSevenBytes(int fd, const iovec* iov, int n)
{
    return ::write(fd, iov[0].iov_base, std::min<std::size_t>(iov[0].iov_len, 7));
}

TEST_F(SafeFileTest, ShortWritesAreContinuedAcrossPieces)
{
    const std::string a = "first piece, ", b = "second, ", c(3000, 'c');
    iovec pieces[] = {{const_cast<char*>(a.data()), a.size()}, {nullptr, 0}, {const_cast<char*>(b.data()), b.size()},
                      {const_cast<char*>(c.data()), c.size()}};
    fileIo().writev = writevSevenBytes;
    ASSERT_EQ(ReplaceFile(dir / "f", pieces, 4), 0);
    EXPECT_EQ(ReadFile(dir / "f"), a + b + c);
}

TEST_F(SafeFileTest, FileSizeLimitFailsCleanly)
{
    const std::string f = dir / "f";
    WriteFile(f, "old");
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int e = ReplaceFile(f, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(e, EFBIG);
    EXPECT_EQ(ReadFile(f), "old");
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"f"});
}

// Crash injection: the child dies right before the k-th file call.
int gCrashAt = 0;
int gCalls = 0;
void maybeCrash()
{
    if (++gCalls == gCrashAt) ::_exit(0);
}
ssize_t crashingWritev(int fd, const iovec* iov, int n)
{
    maybeCrash();
    // Small writes so that the text goes out in many calls.
    return ::write(fd, iov[0].iov_base, std::min<std::size_t>(iov[0].iov_len, 64 * 1024));
}
int crashingFsync(int fd)
{
    maybeCrash();
    return ::fsync(fd);
}
int crashingClose(int fd)
{
    maybeCrash();
    return ::close(fd);
}
int crashingRename(const char* a, const char* b)
{
    maybeCrash();
    const int r = ::rename(a, b);
    maybeCrash();
    return r;
}

TEST_F(SafeFileTest, CrashAtEveryStepLeavesTheOldOrTheNewText)
{
    const std::string f = dir / "doc.txt";
    const std::string oldText(300000, 'o');
    const std::string newText(500000, 'n');
    bool sawOld = false, sawNew = false;
    for (int k = 1; k < 40; ++k) {
        WriteFile(f, oldText);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            gCrashAt = k;
            gCalls = 0;
            fileIo() = FileIo{crashingWritev, crashingFsync, crashingClose, crashingRename};
            ReplaceFile(f, newText);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadFile(f);
        ASSERT_TRUE(now == oldText || now == newText) << "crash at call " << k << " left " << now.size() << " bytes";
        sawOld = sawOld || now == oldText;
        sawNew = sawNew || now == newText;
    }
    EXPECT_TRUE(sawOld && sawNew);
}

TEST_F(SafeFileTest, KilledAtRandomMomentsLeavesTheOldOrTheNewText)
{
    const std::string f = dir / "doc.txt";
    const std::string a(6 << 20, 'a');
    const std::string b((5 << 20) + 7, 'b');
    WriteFile(f, a);
    std::mt19937 rng(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) ReplaceFile(f, i % 2 ? a : b);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(rng));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        ASSERT_TRUE(static_cast<std::size_t>(st.st_size) == a.size() || static_cast<std::size_t>(st.st_size) == b.size())
            << st.st_size;
        const std::string now = ReadFile(f);
        ASSERT_TRUE(now == a || now == b) << "round " << round;
    }
}

TEST_F(SafeFileTest, CopyKeepsTheSourceModeAndNeverReplacesAFolder)
{
    const std::string src = dir / "src";
    WriteFile(src, std::string(200000, 's'));
    ASSERT_EQ(::chmod(src.c_str(), 0604), 0);
    ASSERT_EQ(CopyFileReplacing(src, dir / "copy"), 0);
    EXPECT_EQ(ReadFile(dir / "copy"), ReadFile(src));
    EXPECT_EQ(StatOf(dir / "copy").st_mode & 07777, 0604u);

    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    WriteFile(dir / "folder/inside", "keep");
    EXPECT_EQ(CopyFileReplacing(src, dir / "folder"), EISDIR);
    EXPECT_EQ(ReadFile(dir / "folder/inside"), "keep");
}

}  // namespace
}  // namespace tev::test
