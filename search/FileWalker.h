// The folder walk of the searches across files: which files a search path,
// a mask list and the subfolder flag name, and reading one of them whole.
//
// The walk is iterative (no recursion depth to run out of), opens each
// folder once with openat and looks at each entry with fstatat, following
// symbolic links but entering no folder twice (a visited set by device and
// inode, so a link loop ends). Only regular files are listed: a FIFO, a
// device or a socket would block or make no sense as text. Names starting
// with a dot (".git", ".profile") are passed over unless a mask names them
// (a mask that matches the name with its leading dot, such as ".*").
// Within a folder the files of each mask come in the order of the masks,
// each mask's in byte order of their names, then the subfolders in byte
// order, so a run is repeatable; each file is listed once, under the
// first mask that matches it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// Masks separated by ";" or ","; blanks before a mask are ignored; empty
// masks are dropped.
std::vector<std::string> SplitMasks(std::string_view masks);

// Whether a file name matches one of the masks (shell patterns compared as
// the file system names files, exactly; a leading dot only by a mask that
// spells it).
bool MatchesMask(const std::vector<std::string>& masks, std::string_view name);

// A file whose size changed while it was read.
constexpr int kErrChangedWhileRead = 10003;

// The message for an error code of the walk or the read.
std::string WalkErrorText(int error);

struct WalkedFile {
    std::string path;  // the folder as given, "/", the name
    dev_t device = 0;
    ino_t inode = 0;
};

struct WalkCallbacks {
    // A listed file; false ends the walk.
    std::function<bool(const WalkedFile&)> file;
    // A folder or entry that could not be looked at, with its errno.
    std::function<void(const std::string& path, int error)> error;
    // Polled between entries; true ends the walk.
    std::function<bool()> stop;
    // A subfolder (device, inode) the walk must not enter: the backup and
    // autosave folders, whose copies a run must not search or change.
    // Asked as each folder is listed (a backup folder may appear midway).
    std::function<bool(dev_t, ino_t)> skipFolder;
};

// Walks `root` ("" is the current folder). Returns false when stopped.
bool WalkFiles(const std::string& root, const std::vector<std::string>& masks, bool subfolders,
               const WalkCallbacks& callbacks);

// Reads a whole regular file into `out` (reused between calls). Returns 0,
// or the errno (kErrNotRegularFile, kErrFileTooLarge of platform/FileIo.h)
// when the file could not be read completely; `out` then holds no text to
// save. `identity` receives the opened file's device and inode.
int ReadWholeFile(const std::string& path, std::string& out, WalkedFile* identity = nullptr);

// A regular file read piece by piece, for a find that never needs it whole
// (and so has no size limit). The test seam below sees its reads too.
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    ~FileReader();

    // Returns 0, or the errno (kErrNotRegularFile for anything but a
    // regular file). `identity` receives the device and inode.
    int open(const std::string& path, WalkedFile* identity = nullptr);
    // Appends up to `count` bytes to `out` (fewer only at the end of the
    // file). Returns 0 or the errno of a failed read.
    int readMore(std::string& out, std::size_t count);
    bool atEnd() const { return atEnd_; }
    // The size the file had when it was opened.
    std::int64_t size() const { return size_; }
    // Once at the end: 0, or kErrChangedWhileRead when the file's size
    // is not what was read. Closes the file; asked again, says the same.
    int finish();

private:
    std::string path_;
    int fd_ = -1;
    std::int64_t done_ = 0;
    std::int64_t size_ = 0;  // at the open
    bool atEnd_ = false;
    int finished_ = 0;
};

// Test seam: called after every read(2) of ReadWholeFile with the path and
// the bytes read so far (a test truncates or removes the file there).
void SetReadWholeFileHook(std::function<void(const std::string& path, std::size_t done)> hook);

}  // namespace tev
