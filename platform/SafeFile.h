// Replacing a file's contents without ever truncating it in place.
//
// The new contents go into a fresh temporary file in the same directory
// (created exclusively, mode 0600 while it is written), which then gets
// the mode and, where the system allows, the owner of the file it
// replaces, is fsynced, closed and renamed over the old name; the
// directory is fsynced last so that the rename itself survives a crash.
// A failure at any step (open, write, short write, fsync, close, rename)
// removes the temporary file and leaves the old file exactly as it was,
// so the name always holds either the whole old or the whole new text.
//
// Every function returns 0 or an error code: an errno value, or one of the
// codes of platform/FileIo.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/uio.h>

namespace tev {

struct ReplaceOptions {
    // Write to the file a symbolic link points to, keeping the link.
    bool followSymlinks = true;
    // A file that does not exist yet gets mode 0600 instead of 0666 less
    // the umask (profiles, autosave files).
    bool privateNewFile = false;
};

// Writes the pieces in order as the file's new contents.
int ReplaceFile(const std::string& path, const iovec* pieces, std::size_t count, const ReplaceOptions& options = {});
int ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// Copies the regular file `from` over `to` the same safe way; the copy
// gets the mode of `from`. A directory at `to` is an error, never removed.
int CopyFileReplacing(const std::string& from, const std::string& to);

// Follows a chain of symbolic links to the name that is finally written:
// relative link texts count from the link's own directory; a link to a
// file that does not exist yet gives that file's name. ELOOP after 40
// links.
int ResolveSymlinks(const std::string& path, std::string& target);

// The process's umask, read without changing it.
mode_t CurrentUmask();

}  // namespace tev
