#include "search/FileWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "text/Types.h"
#include "documents/FileErrors.h"
#include "platform/FileIo.h"

namespace tev {

namespace {

std::mutex gHookMutex;
std::function<void(const std::string&, std::size_t)> gReadHook;

struct FolderToWalk {
    std::string path;  // as shown: without a trailing "/" except for "/"
};

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool hidden(std::string_view name)
{
    return !name.empty() && name[0] == '.';
}

}  // namespace

std::vector<std::string> SplitMasks(std::string_view masks)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= masks.size()) {
        std::size_t j = masks.find_first_of(";,", i);
        if (j == std::string_view::npos) j = masks.size();
        std::string_view m = masks.substr(i, j - i);
        while (!m.empty() && (m.front() == ' ' || m.front() == '\t')) m.remove_prefix(1);
        if (!m.empty()) out.emplace_back(m);
        i = j + 1;
    }
    return out;
}

namespace {

// The index of the first mask that matches the name; masks.size() for none.
std::size_t firstMatchingMask(const std::vector<std::string>& masks, std::string_view name)
{
    const std::string n(name);
    // FNM_PERIOD: a leading dot matches only a dot written in the mask.
    for (std::size_t i = 0; i < masks.size(); ++i)
        if (::fnmatch(masks[i].c_str(), n.c_str(), FNM_PERIOD) == 0) return i;
    return masks.size();
}

}  // namespace

bool MatchesMask(const std::vector<std::string>& masks, std::string_view name)
{
    return firstMatchingMask(masks, name) < masks.size();
}

bool WalkFiles(const std::string& root, const std::vector<std::string>& masks, bool subfolders,
               const WalkCallbacks& cb)
{
    std::string start = root.empty() ? std::string(".") : root;
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    std::set<std::pair<dev_t, ino_t>> visited;
    // Depth first, subfolders in name order: the stack holds them reversed.
    std::vector<FolderToWalk> stack{{start}};
    while (!stack.empty()) {
        if (cb.stop && cb.stop()) return false;
        const FolderToWalk folder = std::move(stack.back());
        stack.pop_back();
        const int dfd = ::openat(AT_FDCWD, folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            if (cb.error) cb.error(folder.path, errno);
            continue;
        }
        struct stat st {};
        if (::fstat(dfd, &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) {
            ::close(dfd);
            continue;
        }
        DIR* dir = ::fdopendir(dfd);
        if (!dir) {
            if (cb.error) cb.error(folder.path, errno);
            ::close(dfd);
            continue;
        }
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            names.emplace_back(n);
        }
        std::sort(names.begin(), names.end());
        std::vector<FolderToWalk> children;
        // Files by the first mask that names them, then by name; an entry
        // that could not be looked at stands where its name puts it (after
        // the files when no mask names it).
        struct Listed {
            std::size_t mask;
            WalkedFile file;
            int error = 0;
        };
        std::vector<Listed> files;
        // The current folder's own entries are shown without "./".
        const std::string shown = folder.path == "." && root.empty() ? std::string() : folder.path;
        for (const std::string& n : names) {
            if (cb.stop && cb.stop()) {
                ::closedir(dir);
                return false;
            }
            const std::size_t mask = firstMatchingMask(masks, n);
            const bool named = mask < masks.size();
            if (hidden(n) && !named) continue;
            struct stat es {};
            if (::fstatat(dfd, n.c_str(), &es, 0) != 0) {
                // A dangling link or an entry that vanished: nothing to search.
                if (errno != ENOENT) files.push_back({mask, WalkedFile{joined(shown, n)}, errno});
                continue;
            }
            if (S_ISDIR(es.st_mode)) {
                if (subfolders && !visited.count({es.st_dev, es.st_ino}) &&
                    !(cb.skipFolder && cb.skipFolder(es.st_dev, es.st_ino)))
                    children.push_back({joined(shown, n)});
                continue;
            }
            if (!S_ISREG(es.st_mode) || !named) continue;
            files.push_back({mask, WalkedFile{joined(shown, n), es.st_dev, es.st_ino}});
        }
        ::closedir(dir);
        std::stable_sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) { return a.mask < b.mask; });
        for (const Listed& f : files) {
            if (cb.stop && cb.stop()) return false;
            if (f.error) {
                if (cb.error) cb.error(f.file.path, f.error);
            } else if (cb.file && !cb.file(f.file)) {
                return false;
            }
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
    return true;
}

void SetReadWholeFileHook(std::function<void(const std::string&, std::size_t)> hook)
{
    std::lock_guard<std::mutex> g(gHookMutex);
    gReadHook = std::move(hook);
}

int ReadWholeFile(const std::string& path, std::string& out, WalkedFile* identity)
{
    out.clear();
    // O_NONBLOCK: a FIFO put in the file's place does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return kErrNotRegularFile;
    }
    if (st.st_size >= kMaxTextLength) {
        ::close(fd);
        return kErrFileTooLarge;
    }
    if (identity) {
        identity->device = st.st_dev;
        identity->inode = st.st_ino;
    }
    std::function<void(const std::string&, std::size_t)> hook;
    {
        std::lock_guard<std::mutex> g(gHookMutex);
        hook = gReadHook;
    }
    // One byte beyond the size shows at once whether the file grew.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    int error = 0;
    for (;;) {
        if (done == out.size()) {
            if (out.size() >= static_cast<std::size_t>(kMaxTextLength)) {
                error = kErrFileTooLarge;
                break;
            }
            out.resize(std::min<std::size_t>(out.size() * 2, static_cast<std::size_t>(kMaxTextLength)));
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        if (hook) hook(path, done);
    }
    // A file that changed size under the read is not what we would save
    // back: its text is treated as not read completely.
    struct stat after {};
    if (!error && (::fstat(fd, &after) != 0 || after.st_size != static_cast<off_t>(done))) error = kErrChangedWhileRead;
    ::close(fd);
    if (error) {
        out.clear();
        return error;
    }
    out.resize(done);
    return 0;
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), done_(other.done_), size_(other.size_), atEnd_(other.atEnd_), finished_(other.finished_)
{
    other.fd_ = -1;
}

FileReader& FileReader::operator=(FileReader&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        done_ = other.done_;
        size_ = other.size_;
        atEnd_ = other.atEnd_;
        finished_ = other.finished_;
        other.fd_ = -1;
    }
    return *this;
}

FileReader::~FileReader()
{
    if (fd_ >= 0) ::close(fd_);
}

int FileReader::open(const std::string& path, WalkedFile* identity)
{
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    done_ = 0;
    atEnd_ = false;
    finished_ = 0;
    // O_NONBLOCK: a FIFO put in the file's place does not hang the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return errno;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return kErrNotRegularFile;
    }
    if (identity) {
        identity->device = st.st_dev;
        identity->inode = st.st_ino;
    }
    size_ = st.st_size;
    return 0;
}

int FileReader::readMore(std::string& out, std::size_t count)
{
    if (fd_ < 0 || atEnd_) return 0;
    std::function<void(const std::string&, std::size_t)> hook;
    {
        std::lock_guard<std::mutex> g(gHookMutex);
        hook = gReadHook;
    }
    // No more room than the file's size asks for (and one byte, to see the
    // end at once): a small file costs no large buffer.
    if (done_ <= size_) count = std::min<std::size_t>(count, static_cast<std::size_t>(size_ - done_) + 1);
    const std::size_t start = out.size();
    out.resize(start + count);
    std::size_t got = 0;
    int error = 0;
    while (got < count) {
        const ssize_t n = ::read(fd_, out.data() + start + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            atEnd_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
        done_ += n;
        if (hook) hook(path_, static_cast<std::size_t>(done_));
        // A short read that reaches the size the file had is its end: no
        // call is spent to hear it again. (Had the file grown meanwhile,
        // finish() sees its size differ from what was read.)
        if (got < count && done_ == size_) {
            atEnd_ = true;
            break;
        }
    }
    out.resize(start + got);
    return error;
}

int FileReader::finish()
{
    struct stat after {};
    if (fd_ < 0) return finished_;
    finished_ = ::fstat(fd_, &after) != 0 || after.st_size != static_cast<off_t>(done_) ? kErrChangedWhileRead : 0;
    ::close(fd_);
    fd_ = -1;
    return finished_;
}

}  // namespace tev

namespace tev {

std::string WalkErrorText(int error)
{
    if (error == kErrChangedWhileRead) return "the file changed while it was read";
    return FileErrorText(error);
}

}  // namespace tev
