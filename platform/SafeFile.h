// Replacing a file's contents so that a failure never leaves a mixed or
// empty file.
//
// The usual route: the new contents go into a fresh temporary file in the
// same directory (mode 0600 while it is written), which then gets the mode
// and owner of the file it replaces, is fsynced, closed and renamed over
// the old name; the directory is fsynced last so that the rename itself
// survives a crash. A failure at any step (open, write, short write,
// fsync, close, rename) removes the temporary file and leaves the old file
// exactly as it was, so the name always holds either the whole old or the
// whole new text.
//
// The temporary file has no name while it is written (O_TMPFILE): a
// process killed meanwhile leaves nothing behind. It gets one,
// ".NAME.tev-PID-XXXXXX", only for the rename. A file system without
// unnamed files gets the named file from the start; a later replacement of
// the same file removes such names whose writer no longer runs.
//
// A rename puts a new file under the name, which is wrong where the file's
// identity matters: a file with more than one hard link (the other names
// would keep the old text), a file whose owner or group the user cannot
// give the new one (a file the user may write but does not own), and a
// file in a folder the user may not write to (no temporary file can be
// made there). Such a file is written in place instead: first a copy of
// it is kept aside and fsynced (the caller's backup, or a temporary copy
// beside it or, when its folder is not writable, in StateDir()), then the
// file is overwritten, cut to its new length and fsynced; when any of that
// fails the old text is written back from the copy. A temporary copy
// (".NAME.tev-old-XXXXXX") is removed afterwards unless it is the only
// place the old text is left; it is never taken for a stale temporary.
// The write in place is never used when the link itself is replaced
// (followSymlinks off): such files are the program's own.
//
// Every function returns 0 or an error code: an errno value, or one of the
// codes of platform/FileIo.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/uio.h>

namespace tev {

// What a replacement did, for the messages of its caller.
struct ReplaceReport {
    enum class Step {
        None,          // nothing failed, or a failure the error code says all about
        CreateInFolder,  // no file could be made in the target's folder
        OpenInPlace,   // the file could not be opened to be written in place
        KeepCopy,      // no copy of the old text could be kept aside
        WriteInPlace,  // writing in place failed (the old text was put back)
        NotPermitted,  // the file's own permission does not let this user write it
    };
    Step failedStep = Step::None;
    // Written in place rather than replaced, and why (a phrase: "it has 2
    // links", "its folder /d may not be written to", "its owner or group
    // cannot be kept").
    bool inPlace = false;
    std::string whyInPlace;
    // The copy a failed write in place restored from, or tried to.
    std::string copyOfOld;
    // Set when the old text could not be put back into the file: it is
    // left in copyOfOld (never removed then).
    bool restoreFailed = false;
};

struct ReplaceOptions {
    // Write to the file a symbolic link points to, keeping the link.
    bool followSymlinks = true;
    // A file that does not exist yet gets mode 0600 instead of 0666 less
    // the umask (profiles, autosave files).
    bool privateNewFile = false;
    // A copy of the file as it stands, already made and fsynced (a
    // backup): a write in place restores from it. Empty: a write in place
    // keeps a temporary copy of its own.
    std::string copyOfOld;
    // Filled in when given.
    ReplaceReport* report = nullptr;
};

// Writes the pieces in order as the file's new contents. An existing
// file written through its name (followSymlinks on) must be writable by
// this process by its own permission: a rename needs only the folder's
// permission, and would otherwise replace a write-protected file.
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

// 0 when the file a save of `path` writes (a link's target) does not
// exist or this process may write it by its permission; EACCES (or the
// error of looking) otherwise. A read-only file system is no refusal
// here: the write itself reports it.
int CheckWritePermission(const std::string& path);

// The process's umask, read without changing it.
mode_t CurrentUmask();

}  // namespace tev
