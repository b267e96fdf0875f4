// Replacing files: modes, owners and links survive, and a failure or a
// crash at any step leaves the old file whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "platform/SafeFile.h"
#include "tests/support/TempFiles.h"
#include "tests/support/Unprivileged.h"

namespace tev::test {
namespace {

// Uses lstat, so a symbolic link is described itself rather than its target. EXPECT_EQ is used
// because gtest's ASSERT macros need a function returning void. On failure the zeroed struct is
// returned.
struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    TempDir dir;
};

TEST_F(SafeFileTest, NewFileGetsTheUmaskModeOrPrivateMode)
{
    // The mask 027 takes write from the group and every bit from others. So a file created with
    // 0666 comes out 0640, and the private option is expected to give 0600 regardless of the mask.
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
    // Giving a file to arbitrary ids 1234:5678 needs root, so ownership is only set and checked
    // when running as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(f.c_str(), 1234, 5678), 0);
    }
    // The inode number shows whether the text went into a new file renamed over the name, rather
    // than into the old one.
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
    // The chain is link2, then absolute link1, then relative sub/real.txt, which resolves against
    // link1's folder. Both links must still be links afterwards, and only the final target gets
    // the text.
    ASSERT_EQ(::symlink("sub/real.txt", (dir / "link1").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "link1").c_str(), (dir / "link2").c_str()), 0);
    ASSERT_EQ(ReplaceFile(dir / "link2", "new"), 0);
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "link1").st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "link2").st_mode));
    EXPECT_EQ(ReadFile(dir / "sub/real.txt"), "new");
}

TEST_F(SafeFileTest, DanglingLinkCreatesItsTargetAndLoopsFail)
{
    // The relative target of a dangling link is created beside the link, and the link itself stays
    // a link.
    ASSERT_EQ(::symlink("target.txt", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(ReplaceFile(dir / "dangling", "made"), 0);
    EXPECT_EQ(ReadFile(dir / "target.txt"), "made");
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "dangling").st_mode));

    // a and b point at each other, so resolving never ends and ELOOP is the expected result.
    ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
    EXPECT_EQ(ReplaceFile(dir / "a", "x"), ELOOP);
}

TEST_F(SafeFileTest, RefusesFoldersAndSpecialFilesWithoutTouchingThem)
{
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A folder reports EISDIR and a fifo the program's own code. The listing afterwards proves no
    // temporary was created beside them.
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
// Writes only half of the first piece on the first call, then reports a full disk. This checks
// that a partial write followed by a failure still leaves the old file.
ssize_t writevShortThenFull(int fd, const iovec* iov, int n)
{
    if (++gWritevCalls == 1) return ::write(fd, iov[0].iov_base, iov[0].iov_len / 2);
    errno = ENOSPC;
    return -1;
}
// Returning 0 means no progress; the expected result ENOSPC shows zero progress must count as a
// failure rather than looping forever.
ssize_t writevWritesNothing(int, const iovec*, int)
{
    return 0;
}
int fsyncFails(int)
{
    errno = EIO;
    return -1;
}
// Closes the descriptor for real before reporting EIO, so the error path is taken without leaving
// the descriptor open.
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
    // Each case replaces exactly one hook and names the error ReplaceFile must pass back
    // unchanged.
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
        // Reset so that writevShortThenFull's first-call branch fires again in its own case.
        gWritevCalls = 0;
        c.inject(fileIo());
        EXPECT_EQ(ReplaceFile(f, std::string(100000, 'n')), c.expected);
        // Hooks are restored before the checks, so the next case starts from the real calls.
        ResetFileIo();
        EXPECT_EQ(ReadFile(f), "the old text");
        // Only the original name may remain: no temporary survives any of the failures.
        EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"doc.txt"});
    }
}

// Writes at most 7 bytes and only from the first piece. The caller must therefore advance through
// the pieces itself.
ssize_t writevSevenBytes(int fd, const iovec* iov, int n)
{
    return ::write(fd, iov[0].iov_base, std::min<std::size_t>(iov[0].iov_len, 7));
}

TEST_F(SafeFileTest, ShortWritesAreContinuedAcrossPieces)
{
    const std::string a = "first piece, ", b = "second, ", c(3000, 'c');
    // The empty second piece must be stepped over: if it were passed first, this hook would write
    // 0 bytes. Piece a (13 bytes) takes 7 then 6, b (8 bytes) takes 7 then 1, and c (3000 bytes)
    // takes 429 calls.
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
    // With SIGXFSZ ignored, exceeding the limit makes the write fail with EFBIG instead of killing
    // the test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, to 4096 bytes, far below the 100000 written, and it is
    // raised again before any check runs.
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
// Counts calls across all four hooks. _exit ends the child at once without flushing or running
// exit handlers, like a crash at that call.
void maybeCrash()
{
    if (++gCalls == gCrashAt) ::_exit(0);
}
// Writing at most 64 KiB per call splits the 500000 new bytes into 8 writev calls, giving many
// crash points.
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
// Crash points both before and after the rename let the loop reach runs that end with the old text
// and runs that end with the new one.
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
    // With k from 1 to 39 the crash moves through every hook call. Once k passes the number of
    // calls, the child finishes normally and the new text must be there.
    for (int k = 1; k < 40; ++k) {
        WriteFile(f, oldText);
        // The crash happens in a forked child, so the hooks and the _exit affect only the child
        // and never the test runner.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            gCrashAt = k;
            gCalls = 0;
            fileIo().writev = crashingWritev;
            fileIo().fsync = crashingFsync;
            fileIo().close = crashingClose;
            fileIo().rename = crashingRename;
            ReplaceFile(f, newText);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadFile(f);
        // Any mix, truncation or missing file fails the test. Both outcomes must have been seen by
        // the end of the loop.
        ASSERT_TRUE(now == oldText || now == newText) << "crash at call " << k << " left " << now.size() << " bytes";
        sawOld = sawOld || now == oldText;
        sawNew = sawNew || now == newText;
    }
    EXPECT_TRUE(sawOld && sawNew);
}

TEST_F(SafeFileTest, KilledAtRandomMomentsLeavesTheOldOrTheNewText)
{
    const std::string f = dir / "doc.txt";
    // The two texts differ in size, 6291456 against 5242887 bytes, so the size from stat alone
    // already tells which one is present.
    const std::string a(6 << 20, 'a');
    const std::string b((5 << 20) + 7, 'b');
    WriteFile(f, a);
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child replaces the file forever, alternating b (on even i) and a, until the
            // parent kills it.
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
        // Whatever the killed writer had begun is gone once the file is
        // saved again.
        ASSERT_EQ(ReplaceFile(f, now), 0);
        // After a clean save the folder must again hold only the document.
        ASSERT_EQ(FileNames(dir.path()), std::vector<std::string>{"doc.txt"}) << "round " << round;
    }
}

// The folder while the new text is being written: with unnamed temporary
// files nothing but the file itself, which a kill at that moment leaves.
std::vector<std::string> gSeenWhileWriting;
std::string gWatchedFolder;
// Records the folder's names on each write call; after the save, the last snapshot remains for the
// test to inspect.
ssize_t watchingWritev(int fd, const iovec* iov, int n)
{
    gSeenWhileWriting = FileNames(gWatchedFolder);
    return ::writev(fd, iov, n);
}

TEST_F(SafeFileTest, NothingIsNamedBesideTheFileWhileItIsWritten)
{
    const std::string f = dir / "doc.txt";
    WriteFile(f, "old");
    gWatchedFolder = dir.path();
    gSeenWhileWriting.clear();
    fileIo().writev = watchingWritev;
    ASSERT_EQ(ReplaceFile(f, "new"), 0);
    // During the write only doc.txt may be visible, so the new text must go to a file without a
    // name.
    EXPECT_EQ(gSeenWhileWriting, std::vector<std::string>{"doc.txt"});
    // A copy to a new name goes through the same replacement and must leave just the two names.
    ASSERT_EQ(CopyFileReplacing(f, dir / "doc.BAK"), 0);
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"doc.BAK", "doc.txt"}));
    EXPECT_EQ(ReadFile(dir / "doc.BAK"), "new");
}

// The pid of a process that has ended and been reaped.
pid_t deadPid()
{
    // Once the child is reaped, its pid stands for a writer that has ended.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

int gUnnamedRefusal = 0;
// Simulates a file system that refuses unnamed files, with the errno chosen by the test case.
int refusingOpenUnnamed(const char*, int, mode_t)
{
    errno = gUnnamedRefusal;
    return -1;
}

// Leftovers of killed writers: the next replacement of the same file
// removes those whose writer no longer runs, on either route, and nothing
// else: not a file of a writer that runs, not another file's, not the copy
// of an old text, not one whose writer it cannot tell.
struct LeftoverCase {
    const char* name;
    int unnamedRefusal;  // 0: the file system offers unnamed files
};

// Runs the leftover test once for the unnamed route and once for each refusal that forces a named
// temporary.
class LeftoverTest : public SafeFileTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTest, NextSaveRemovesTheLeftoversOfWritersThatAreGone)
{
    const std::string dead = std::to_string(deadPid());
    // The test process's parent is running, so names carrying this pid belong to a live writer.
    const std::string alive = std::to_string(::getppid());
    const std::string f = dir / "doc.txt";
    WriteFile(f, "old");
    const std::vector<std::string> stale{".doc.txt.tev-" + dead + "-a1B2c3", ".doc.txt.tev-" + dead + "-zzzzzz"};
    // Each kept name breaks one part of that pattern: a live pid, a non-numeric pid, a missing
    // pid, another file's name, or an eight-character tail.
    const std::vector<std::string> kept{".doc.txt.tev-" + alive + "-a1B2c3", ".doc.txt.tev-old-a1B2c3", ".doc.txt.tev-a1B2c3",
                                        ".other.txt.tev-" + dead + "-a1B2c3", ".doc.txt.tev-" + dead + "-toolong1"};
    for (const std::string& n : stale) WriteFile(dir / n, "part");
    for (const std::string& n : kept) WriteFile(dir / n, "part");
    // The assignment sets the refusal code in every case; the hook is installed only when that
    // code is nonzero.
    if ((gUnnamedRefusal = GetParam().unnamedRefusal)) fileIo().openUnnamed = refusingOpenUnnamed;

    ASSERT_EQ(ReplaceFile(f, "new"), 0);
    EXPECT_EQ(ReadFile(f), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("doc.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.path()), expected);

    // A backup goes the same way.
    WriteFile(dir / (".doc.BAK.tev-" + dead + "-q1w2e3"), "part");
    ASSERT_EQ(CopyFileReplacing(f, dir / "doc.BAK"), 0);
    expected.push_back("doc.BAK");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.path()), expected);
}

// EOPNOTSUPP, EISDIR and EINVAL are each expected to send ReplaceFile to a named temporary. The
// lambda gives each instance its case name.
INSTANTIATE_TEST_SUITE_P(Routes, LeftoverTest,
                         ::testing::Values(LeftoverCase{"Unnamed", 0}, LeftoverCase{"NotSupported", EOPNOTSUPP},
                                           LeftoverCase{"OldKernel", EISDIR}, LeftoverCase{"Invalid", EINVAL}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where no unnamed file can be made, the named one that takes its place
// is gone after a failure as after a success.
TEST_F(SafeFileTest, NamedTemporaryWhereUnnamedFilesAreNotOfferedLeavesNothing)
{
    const std::string f = dir / "doc.txt";
    WriteFile(f, "old");
    gUnnamedRefusal = EOPNOTSUPP;
    fileIo().openUnnamed = refusingOpenUnnamed;
    gWatchedFolder = dir.path();
    gSeenWhileWriting.clear();
    fileIo().writev = watchingWritev;
    ASSERT_EQ(ReplaceFile(f, "new"), 0);
    // Two names during the write, the document and its named temporary, prove the fallback route
    // was taken.
    ASSERT_EQ(gSeenWhileWriting.size(), 2u);  // the named temporary was there while it was written
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"doc.txt"});
    // A lambda without captures converts to the plain function pointer the hook expects.
    fileIo().rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    // A failing rename must keep the previous text and still remove the named temporary.
    EXPECT_EQ(ReplaceFile(f, "newer"), EIO);
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"doc.txt"});
}

TEST_F(SafeFileTest, HardLinkedFileIsWrittenInPlaceKeepingEveryName)
{
    const std::string f = dir / "f";
    // The old text is longer than the new one, so reading g as exactly "new text" also proves the
    // file was cut to the new length.
    WriteFile(f, "the old text, longer than the new");
    ASSERT_EQ(::link(f.c_str(), (dir / "g").c_str()), 0);
    const ino_t inode = StatOf(f).st_ino;
    ReplaceReport report;
    ReplaceOptions options;
    options.report = &report;
    ASSERT_EQ(ReplaceFile(f, "new text", options), 0);
    EXPECT_TRUE(report.inPlace);
    // A second name makes renaming over the file impossible without splitting the names, so the
    // file is written in place. The report's reason string is checked word for word.
    EXPECT_EQ(report.whyInPlace, "it has 2 links");
    EXPECT_EQ(StatOf(f).st_ino, inode);
    EXPECT_EQ(StatOf(f).st_nlink, 2u);
    EXPECT_EQ(ReadFile(dir / "g"), "new text");
    // The copy kept aside while writing is gone again.
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"f", "g"}));
}

// Fails one call, the gFailAt-th: the write in place (or the copy before
// it) fails, putting the old text back works.
int gFailAt = 0;
int gCallCount = 0;
// Counts calls to the hooks in a case and fails only the gFailAt-th one.
bool failsNow()
{
    return ++gCallCount == gFailAt;
}
ssize_t writevFailsOnce(int fd, const iovec* iov, int n)
{
    if (failsNow()) {
        ::write(fd, "XX", 2);  // something already reached the file
        errno = ENOSPC;
        return -1;
    }
    return ::writev(fd, iov, n);
}
int fsyncFailsOnce(int fd)
{
    if (failsNow()) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
std::string gSwapTarget;
// Removes the file and puts a folder in its place, so the old text cannot be written back.
ssize_t writevLosesTheFile(int, const iovec*, int)
{
    // The file is gone and a folder stands there: nothing can be put back.
    ::unlink(gSwapTarget.c_str());
    ::mkdir(gSwapTarget.c_str(), 0700);
    errno = EIO;
    return -1;
}

TEST_F(SafeFileTest, FailedWriteInPlacePutsTheOldTextBackFromTheCopy)
{
    using Step = ReplaceReport::Step;
    struct Case {
        const char* what;
        void (*inject)(FileIo&);
        int failAt;
        int expected;
        bool callersCopy;
        Step step;
    };
    // Without the caller's copy, the first fsync is of the copy (KeepCopy) and the second is of
    // the file (WriteInPlace). With the caller's backup no copy is made, so fsync number 1 is
    // already the file's.
    const Case cases[] = {
        {"write fails, own copy", [](FileIo& io) { io.writev = writevFailsOnce; }, 1, ENOSPC, false, Step::WriteInPlace},
        {"fsync of the copy fails", [](FileIo& io) { io.fsync = fsyncFailsOnce; }, 1, EIO, false, Step::KeepCopy},
        {"fsync of the file fails", [](FileIo& io) { io.fsync = fsyncFailsOnce; }, 2, EIO, false, Step::WriteInPlace},
        {"write fails, the caller's backup", [](FileIo& io) { io.writev = writevFailsOnce; }, 1, ENOSPC, true, Step::WriteInPlace},
        {"fsync fails, the caller's backup", [](FileIo& io) { io.fsync = fsyncFailsOnce; }, 1, EIO, true, Step::WriteInPlace},
    };
    const std::string f = dir / "f";
    const std::string backup = dir / "f.BAK";
    const std::string oldText(300000, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's second name and backup so each case starts from the same
        // two-name file.
        std::filesystem::remove(dir / "g");
        std::filesystem::remove(backup);
        WriteFile(f, oldText);
        ASSERT_EQ(::link(f.c_str(), (dir / "g").c_str()), 0);
        ReplaceOptions options;
        if (c.callersCopy) {
            // The backup is made before hooks are installed, so its calls do not count toward
            // gFailAt.
            ASSERT_EQ(CopyFileReplacing(f, backup), 0);
            options.copyOfOld = backup;
        }
        ReplaceReport report;
        options.report = &report;
        // The counter restarts for each case so failAt refers to calls within this replacement
        // only.
        gCallCount = 0;
        gFailAt = c.failAt;
        c.inject(fileIo());
        EXPECT_EQ(ReplaceFile(f, std::string(500000, 'n'), options), c.expected);
        ResetFileIo();
        EXPECT_EQ(ReadFile(f), oldText);
        EXPECT_EQ(ReadFile(dir / "g"), oldText);
        EXPECT_EQ(report.failedStep, c.step);
        EXPECT_FALSE(report.restoreFailed);
        if (c.callersCopy) {
            EXPECT_EQ(report.copyOfOld, backup);
            EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"f", "f.BAK", "g"}));
        } else {
            EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"f", "g"}));
        }
    }
}

TEST_F(SafeFileTest, OldTextThatCannotBePutBackStaysInTheCopy)
{
    const std::string f = dir / "f";
    WriteFile(f, "precious");
    ASSERT_EQ(::link(f.c_str(), (dir / "g").c_str()), 0);
    // The hook unlinks this path mid-write, so restoring fails. The old text must survive in the
    // reported copy, and g still holds it through the shared inode.
    gSwapTarget = f;
    fileIo().writev = writevLosesTheFile;
    ReplaceReport report;
    ReplaceOptions options;
    options.report = &report;
    EXPECT_EQ(ReplaceFile(f, "new", options), EIO);
    ResetFileIo();
    EXPECT_TRUE(report.restoreFailed);
    ASSERT_FALSE(report.copyOfOld.empty());
    EXPECT_EQ(ReadFile(report.copyOfOld), "precious");
    EXPECT_EQ(ReadFile(dir / "g"), "precious");
}

// The cases where only an ordinary user meets the limits: the child runs
// as one and answers with what happened.
TEST_F(SafeFileTest, FileThatCannotBeRenamedOverIsWrittenInPlaceByAnOrdinaryUser)
{
    struct Case {
        const char* what;
        bool otherOwner;      // the file belongs to root, group-writable for the user
        mode_t folderMode;
        mode_t fileMode;
        int expected;
        const char* why;
        ReplaceReport::Step failedStep;
    };
    const Case cases[] = {
        {"writable file in a read-only folder", false, 0555, 0644, 0, "its folder {} may not be written to", ReplaceReport::Step::None},
        {"another's file with group write", true, 0755, 0664, 0, "its owner or group cannot be kept", ReplaceReport::Step::None},
        // The file's own permission is respected, whatever the folder's.
        {"read-only file in a read-only folder", false, 0555, 0444, EACCES, "", ReplaceReport::Step::NotPermitted},
        {"read-only file in a writable folder", false, 0755, 0444, EACCES, "", ReplaceReport::Step::NotPermitted},
    };
    // The ordinary user in the child must be able to pass through the test folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string state = dir / "state";
    // A private state folder owned by the ordinary user is given as TEV_HOME; it must be empty
    // after every case.
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::chown(state.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !CanChangeOwners()) continue;  // needs root to give the file away
        const std::string folder = dir / "folder";
        std::filesystem::remove_all(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string f = folder + "/doc.txt";
        WriteFile(f, "old text");
        // In the other-owner case root owns the file while the group stays the user's. Combined
        // with mode 0664, the user can write the file but not recreate it with the same owner.
        const uid_t owner = c.otherOwner ? 0 : UnprivilegedUid();
        ASSERT_EQ(::chown(f.c_str(), owner, UnprivilegedGid()), 0);
        ASSERT_EQ(::chmod(f.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const ino_t inode = StatOf(f).st_ino;

        const ChildResult child = RunInChild(true, [&](std::string& text) {
            ::setenv("TEV_HOME", state.c_str(), 1);  // where a copy goes when the folder takes none
            ReplaceReport report;
            ReplaceOptions options;
            options.report = &report;
            const int e = ReplaceFile(f, "new text", options);
            text = std::to_string(static_cast<int>(report.failedStep)) + "|" + report.whyInPlace;
            return e;
        });
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(child.status, c.expected) << child.text;
        std::string why = c.why;
        // The expected reason names the folder's path in place of "{}".
        if (const std::size_t at = why.find("{}"); at != std::string::npos) why.replace(at, 2, folder);
        // The child reports the failed step's number and the in-place reason, joined by "|".
        EXPECT_EQ(child.text, std::to_string(static_cast<int>(c.failedStep)) + "|" + why);
        const struct stat st = StatOf(f);
        EXPECT_EQ(ReadFile(f), c.expected ? "old text" : "new text");
        // Inode, owner and mode unchanged prove the text went in place, or that a refused file was
        // left alone.
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"doc.txt"});
        EXPECT_EQ(FileNames(state), std::vector<std::string>{});
    }
}

TEST_F(SafeFileTest, CopyKeepsTheSourceModeAndNeverReplacesAFolder)
{
    const std::string src = dir / "src";
    WriteFile(src, std::string(200000, 's'));
    ASSERT_EQ(::chmod(src.c_str(), 0604), 0);
    ASSERT_EQ(CopyFileReplacing(src, dir / "copy"), 0);
    EXPECT_EQ(ReadFile(dir / "copy"), ReadFile(src));
    // The copy takes the source's mode 0604 rather than a mode derived from the umask.
    EXPECT_EQ(StatOf(dir / "copy").st_mode & 07777, 0604u);

    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    WriteFile(dir / "folder/inside", "keep");
    // Copying onto a folder reports EISDIR and must leave the folder's contents as they were.
    EXPECT_EQ(CopyFileReplacing(src, dir / "folder"), EISDIR);
    EXPECT_EQ(ReadFile(dir / "folder/inside"), "keep");
}

}  // namespace
}  // namespace tev::test
