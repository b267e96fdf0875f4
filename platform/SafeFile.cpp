#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Paths.h"

namespace tev {

namespace {

constexpr std::size_t kWriteCallBytes = 1 << 20;

// A temporary file beside the target; removed unless committed.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (fd_ >= 0) fileIo().close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }

    int create(const std::string& target)
    {
        // Keep the name within NAME_MAX however long the target's name is.
        std::string base = BaseName(target).substr(0, 200);
        std::string pattern = JoinPath(DirName(target), "." + base + ".tev-XXXXXX");
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
        if (fd_ < 0) return errno;
        name_ = buf.data();
        return 0;
    }
    int fd() const { return fd_; }

    // fsync, close and rename over the target.
    int commit(const std::string& target)
    {
        if (fileIo().fsync(fd_) != 0) return errno ? errno : EIO;
        const int fd = fd_;
        fd_ = -1;
        if (fileIo().close(fd) != 0) return errno ? errno : EIO;
        if (fileIo().rename(name_.c_str(), target.c_str()) != 0) return errno ? errno : EIO;
        name_.clear();
        syncDirectory(DirName(target));
        return 0;
    }

private:
    static void syncDirectory(const std::string& dir)
    {
        // Best effort: some file systems refuse fsync on a directory.
        const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0) return;
        ::fsync(d);
        ::close(d);
    }

    int fd_ = -1;
    std::string name_;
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

int adoptModeAndOwner(int fd, const Existing& e, bool privateNewFile)
{
    if (!e.exists || S_ISLNK(e.st.st_mode)) {
        const mode_t mode = privateNewFile ? 0600 : (0666 & ~CurrentUmask());
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    }
    // The owner goes first: changing it may clear set-id bits of the mode.
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != e.st.st_uid || mine.st_gid != e.st.st_gid)) {
        // Not allowed for an ordinary user on another's file; the file then
        // becomes the user's own, as any new file would.
        (void)::fchown(fd, e.st.st_uid, e.st.st_gid);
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

int ReplaceFile(const std::string& path, const iovec* pieces, std::size_t count, const ReplaceOptions& options)
{
    std::string target = path;
    if (options.followSymlinks) {
        if (int e = ResolveSymlinks(path, target)) return e;
    }
    Existing existing;
    if (int e = examineTarget(target, !options.followSymlinks, existing)) return e;
    TempFile temp;
    if (int e = temp.create(target)) return e;
    if (int e = adoptModeAndOwner(temp.fd(), existing, options.privateNewFile)) return e;
    if (int e = writeAll(temp.fd(), pieces, count)) return e;
    return temp.commit(target);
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
        Existing source{true, st};
        e = adoptModeAndOwner(temp.fd(), source, false);
    }
    if (!e) e = copyContents(in, temp.fd());
    ::close(in);
    if (!e) e = temp.commit(to);
    return e;
}

}  // namespace tev
