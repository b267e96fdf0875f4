#include "platform/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Paths.h"

namespace tev {

namespace {

constexpr std::size_t kWriteCallBytes = 1 << 20;

// Temporary files are named ".BASE.tev-PID-XXXXXX": hidden, after the file
// they stand in for (the base cut so the name stays within NAME_MAX), and
// after the process that writes them, so that a later save can tell a
// leftover of a killed writer from the file of one still at work.
std::string tempPrefix(const std::string& base)
{
    return "." + base.substr(0, 200) + ".tev-";
}

std::string tempPrefixOfThisProcess(const std::string& base)
{
    return tempPrefix(base) + std::to_string(::getpid()) + "-";
}

// The writer's pid when `name` is a temporary file of `base`; 0 otherwise.
pid_t writerOfTemporary(std::string_view name, const std::string& base)
{
    const std::string prefix = tempPrefix(base);
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    std::size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 9; ++i) pid = pid * 10 + (name[i] - '0');
    if (i == 0 || i >= name.size() || name[i] != '-' || name.size() - i - 1 != 6) return 0;
    return pid;
}

// Removes the temporary files of `base` in `dir` whose writer no longer
// runs: what a process killed while saving left behind. A writer that
// still runs (or that we may not signal) keeps its file; so does this
// process, which may be writing the same file on another thread.
void removeStaleTemporaries(const std::string& dir, const std::string& base)
{
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    DIR* listing = ::fdopendir(d);
    if (!listing) {
        ::close(d);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = writerOfTemporary(entry->d_name, base);
        if (writer <= 0 || writer == self) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(d, entry->d_name, 0);  // never a folder: that needs AT_REMOVEDIR
    }
    ::closedir(listing);
}

// Creates a new file exclusively in `dir` whose name starts with `prefix`.
int createNamedIn(const std::string& dir, const std::string& prefix, int& fd, std::string& name)
{
    std::string pattern = JoinPath(dir, prefix + "XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    name = buf.data();
    return 0;
}

// Six characters for a name no other file has yet (mkostemp's alphabet).
std::string nameSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string out;
    for (int i = 0; i < 6; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        out += kLetters[(x >> 32) % 62];
    }
    return out;
}

// Gives the unnamed file open at fd a fresh temporary name in `dir`.
int linkUnnamed(int fd, const std::string& dir, const std::string& prefix, std::string& name)
{
    const std::string procName = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = JoinPath(dir, prefix + nameSuffix());
        // Without the right to link by descriptor (AT_EMPTY_PATH wants a
        // capability), the link goes through the descriptor's /proc name.
        int r = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        if (r != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL))
            r = ::linkat(AT_FDCWD, procName.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (r == 0) {
            name = candidate;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// A file system that cannot make a file without a name says so with one
// of these; anything else (no right to write, no room) is the folder's.
bool unnamedNotOffered(int e)
{
    return e == EOPNOTSUPP || e == EISDIR || e == EINVAL;
}

void syncDirectory(const std::string& dir)
{
    // Best effort: some file systems refuse fsync on a directory.
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
}

// A temporary file beside the target; removed unless committed. Where the
// file system allows, it has no name until its contents are complete and
// durable, so that a process killed while writing leaves nothing behind;
// it is named only for the rename over the target. Elsewhere it is named
// from the start, and the next replacement of the same file removes it
// should the writer have been killed.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { discard(); }

    int create(const std::string& target)
    {
        dir_ = DirName(target);
        prefix_ = tempPrefixOfThisProcess(BaseName(target));
        removeStaleTemporaries(dir_, BaseName(target));
        fd_ = fileIo().openUnnamed(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Without /proc the finished file could not be given a name.
            struct stat st {};
            if (::stat(("/proc/self/fd/" + std::to_string(fd_)).c_str(), &st) == 0) return 0;
            ::close(fd_);
            fd_ = -1;
        } else if (const int e = errno; !unnamedNotOffered(e)) {
            return e;
        }
        return createNamedIn(dir_, prefix_, fd_, name_);
    }
    int fd() const { return fd_; }
    // Closes and removes the file now.
    void discard()
    {
        if (fd_ >= 0) fileIo().close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
        fd_ = -1;
        name_.clear();
    }

    // fsync, name (when unnamed), close and rename over the target.
    int commit(const std::string& target)
    {
        if (fileIo().fsync(fd_) != 0) return errno ? errno : EIO;
        if (name_.empty()) {
            if (int e = linkUnnamed(fd_, dir_, prefix_, name_)) return e;
        }
        const int fd = fd_;
        fd_ = -1;
        if (fileIo().close(fd) != 0) return errno ? errno : EIO;
        if (fileIo().rename(name_.c_str(), target.c_str()) != 0) return errno ? errno : EIO;
        name_.clear();
        syncDirectory(DirName(target));
        return 0;
    }

private:
    int fd_ = -1;
    std::string dir_;
    std::string prefix_;
    std::string name_;  // empty while the file has no name
};

// What stands at the target now: nothing, or a regular file whose mode and
// owner the replacement takes over.
struct Existing {
    bool exists = false;
    struct stat st {};
};

int examineTarget(const std::string& target, bool linkItself, Existing& out)
{
    struct stat st {};
    const int r = linkItself ? ::lstat(target.c_str(), &st) : ::stat(target.c_str(), &st);
    if (r != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return kErrNotRegularFile;
    out.exists = true;
    out.st = st;
    return 0;
}

// Gives the new file the owner and group of the one it replaces; false
// when the system does not allow it (an ordinary user and another's file,
// or a group the user is not in).
bool keepOwner(int fd, const struct stat& old)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return false;
    if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return true;
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// The mode of the file replaced, or that of a new file. Set after the
// owner: changing the owner may clear set-id bits.
int applyMode(int fd, const Existing& e, bool privateNewFile)
{
    if (!e.exists || S_ISLNK(e.st.st_mode)) {
        const mode_t mode = privateNewFile ? 0600 : (0666 & ~CurrentUmask());
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    }
    return ::fchmod(fd, e.st.st_mode & 07777) == 0 ? 0 : errno;
}

int writeAll(int fd, const iovec* pieces, std::size_t count)
{
    std::vector<iovec> rest(pieces, pieces + count);
    std::size_t first = 0;
    while (first < rest.size()) {
        if (rest[first].iov_len == 0) {
            ++first;
            continue;
        }
        // About a megabyte per call: many pieces per system call, yet small
        // enough to stay in the caches while the kernel copies it.
        int n = 0;
        for (std::size_t bytes = 0; first + n < rest.size() && n < IOV_MAX && bytes < kWriteCallBytes; ++n)
            bytes += rest[first + n].iov_len;
        const ssize_t w = fileIo().writev(fd, rest.data() + first, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        if (w == 0) return ENOSPC;
        auto left = static_cast<std::size_t>(w);
        while (left > 0) {
            iovec& v = rest[first];
            if (left >= v.iov_len) {
                left -= v.iov_len;
                ++first;
            } else {
                v.iov_base = static_cast<char*>(v.iov_base) + left;
                v.iov_len -= left;
                left = 0;
            }
        }
    }
    return 0;
}

int copyContents(int from, int to)
{
    bool plain = false;
    bool copiedAny = false;
    for (;;) {
        if (!plain) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0) {
                copiedAny = true;
                continue;
            }
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            // Some file systems cannot copy in the kernel; they say so at once.
            if (copiedAny || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) return errno;
            plain = true;
        }
        char buf[1 << 16];
        const ssize_t r = ::read(from, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return 0;
        iovec v{buf, static_cast<std::size_t>(r)};
        if (int e = writeAll(to, &v, 1)) return e;
    }
}

std::size_t totalBytes(const iovec* pieces, std::size_t count)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) n += pieces[i].iov_len;
    return n;
}

// Copies the open file's contents into a new file beside it, or in the
// state folder when its own folder takes no new file, and makes the copy
// durable. 0 with the copy's name.
int keepCopyAside(int from, const std::string& target, std::string& copyName)
{
    // Named from the start and never taken for a stale temporary: should
    // the writer be killed halfway, it holds the only whole old text.
    int fd = -1;
    std::string dir = DirName(target);
    const std::string prefix = tempPrefix(BaseName(target)) + "old-";
    int e = createNamedIn(dir, prefix, fd, copyName);
    if (e == EACCES || e == EPERM || e == EROFS) {
        dir = StateDir();
        e = EnsureDirectory(dir);
        if (!e) e = createNamedIn(dir, prefix, fd, copyName);
    }
    if (e) return e;
    if (::lseek(from, 0, SEEK_SET) < 0) e = errno;
    if (!e) e = copyContents(from, fd);
    if (!e && fileIo().fsync(fd) != 0) e = errno ? errno : EIO;
    if (fileIo().close(fd) != 0 && !e) e = errno ? errno : EIO;
    if (e) {
        ::unlink(copyName.c_str());
        copyName.clear();
        return e;
    }
    syncDirectory(dir);
    return 0;
}

// The caller's copy when it is a separate file of the same size as the
// one about to be overwritten; "" otherwise.
std::string usableCopy(const std::string& copy, const struct stat& file)
{
    struct stat st {};
    if (copy.empty() || ::stat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) return {};
    return st.st_size == file.st_size ? copy : std::string();
}

// Puts the copy's contents back into the file.
int restoreFrom(const std::string& copy, const std::string& target)
{
    const int in = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    int e = out < 0 ? errno : 0;
    struct stat st {};
    if (!e && ::fstat(in, &st) != 0) e = errno;
    if (!e) e = copyContents(in, out);
    if (!e && ::ftruncate(out, st.st_size) != 0) e = errno;
    if (!e && ::fsync(out) != 0) e = errno;
    if (out >= 0 && ::close(out) != 0 && !e) e = errno;
    ::close(in);
    return e;
}

// The write in place: the file keeps its inode, links, owner and mode.
int writeInPlace(const std::string& target, const iovec* pieces, std::size_t count, const ReplaceOptions& options,
                 ReplaceReport& report, std::string why)
{
    report.inPlace = true;
    report.whyInPlace = std::move(why);
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        report.failedStep = ReplaceReport::Step::OpenInPlace;
        return errno;
    }
    struct stat st {};
    int e = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : kErrNotRegularFile);
    if (e) {
        ::close(fd);
        report.failedStep = ReplaceReport::Step::OpenInPlace;
        return e;
    }
    std::string copy = usableCopy(options.copyOfOld, st);
    const bool ownCopy = copy.empty();
    if (ownCopy) {
        if ((e = keepCopyAside(fd, target, copy))) {
            ::close(fd);
            report.failedStep = ReplaceReport::Step::KeepCopy;
            return e;
        }
    }
    report.copyOfOld = copy;
    if (::lseek(fd, 0, SEEK_SET) < 0) e = errno;
    if (!e) e = writeAll(fd, pieces, count);
    if (!e && ::ftruncate(fd, static_cast<off_t>(totalBytes(pieces, count))) != 0) e = errno;
    if (!e && fileIo().fsync(fd) != 0) e = errno ? errno : EIO;
    if (fileIo().close(fd) != 0 && !e) e = errno ? errno : EIO;
    if (e) {
        report.failedStep = ReplaceReport::Step::WriteInPlace;
        if (restoreFrom(copy, target) != 0) {
            report.restoreFailed = true;  // the copy is all that is left of the old text
            return e;
        }
    }
    if (ownCopy) ::unlink(copy.c_str());
    return e;
}

}  // namespace

mode_t CurrentUmask()
{
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(mask & 0777);
            }
        }
        std::fclose(f);
    }
    return 022;
}

int ResolveSymlinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target = current;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return 0;
        }
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return errno;
        std::string link(buf.data(), static_cast<std::size_t>(n));
        current = link[0] == '/' ? link : JoinPath(DirName(current), link);
    }
    return ELOOP;
}

int CheckWritePermission(const std::string& path)
{
    std::string target;
    if (int e = ResolveSymlinks(path, target)) return e;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode)) return 0;  // the write refuses it and says why
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EACCES || errno == EPERM ? EACCES : 0;
}

int ReplaceFile(const std::string& path, const iovec* pieces, std::size_t count, const ReplaceOptions& options)
{
    ReplaceReport unused;
    ReplaceReport& report = options.report ? *options.report : unused;
    report = ReplaceReport{};
    std::string target = path;
    if (options.followSymlinks) {
        if (int e = ResolveSymlinks(path, target)) return e;
    }
    Existing existing;
    if (int e = examineTarget(target, !options.followSymlinks, existing)) return e;
    const bool inPlaceAllowed = options.followSymlinks && existing.exists && S_ISREG(existing.st.st_mode);
    if (inPlaceAllowed) {
        if (int e = CheckWritePermission(target)) {
            report.failedStep = ReplaceReport::Step::NotPermitted;
            return e;
        }
    }
    if (inPlaceAllowed && existing.st.st_nlink > 1)
        return writeInPlace(target, pieces, count, options, report, "it has " + std::to_string(existing.st.st_nlink) + " links");
    TempFile temp;
    if (int e = temp.create(target)) {
        if (inPlaceAllowed && (e == EACCES || e == EPERM))
            return writeInPlace(target, pieces, count, options, report, "its folder " + DirName(target) + " may not be written to");
        report.failedStep = ReplaceReport::Step::CreateInFolder;
        return e;
    }
    if (existing.exists && !S_ISLNK(existing.st.st_mode) && !keepOwner(temp.fd(), existing.st) && inPlaceAllowed) {
        temp.discard();
        return writeInPlace(target, pieces, count, options, report, "its owner or group cannot be kept");
    }
    // (Replacing the link itself, a file whose owner cannot be kept becomes
    // the user's own, as any new file would.)
    if (int e = applyMode(temp.fd(), existing, options.privateNewFile)) return e;
    if (int e = writeAll(temp.fd(), pieces, count)) return e;
    const int e = temp.commit(target);
    // A sticky folder lets only a file's owner replace it.
    if ((e == EACCES || e == EPERM) && inPlaceAllowed) {
        temp.discard();
        return writeInPlace(target, pieces, count, options, report, "its folder " + DirName(target) + " does not let it be replaced");
    }
    return e;
}

int ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    iovec v{const_cast<char*>(bytes.data()), bytes.size()};
    return ReplaceFile(path, &v, 1, options);
}

int CopyFileReplacing(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat st {};
    int e = ::fstat(in, &st) == 0 ? 0 : errno;
    if (!e && !S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    Existing existing;
    if (!e) e = examineTarget(to, true, existing);
    TempFile temp;
    if (!e) e = temp.create(to);
    if (!e) {
        // A backup that cannot have the owner of its original is the user's own.
        (void)keepOwner(temp.fd(), st);
        e = applyMode(temp.fd(), Existing{true, st}, false);
    }
    if (!e) e = copyContents(in, temp.fd());
    ::close(in);
    if (!e) e = temp.commit(to);
    return e;
}

}  // namespace tev
