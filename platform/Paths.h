// Where the program's files live, and the path name helpers that go with
// them.
//
// Writable files:
//   ConfigDir()  settings profiles and the macro store
//                $TEV_HOME, else $XDG_CONFIG_HOME/tev, else ~/.config/tev
//   StateDir()   autosave files
//                $TEV_HOME, else $XDG_STATE_HOME/tev, else ~/.local/state/tev
// Read-only data (key binding files, syntax files, help), first match wins:
//   ConfigDir() (the user's own copy), the installed share/tev folder, and
//   the source tree's data/ folder (so that a build tree runs as it is).
// TEV_HOME puts every writable file into one folder; tests set it to a
// temporary folder so that they never touch the user's files. It must be
// an absolute path: a relative one would name another folder after every
// change of the current directory (-D), so start-up refuses it
// (TevHomeProblem) rather than guess. An empty TEV_HOME counts as unset.
// XDG variables that are not absolute paths are ignored, as the XDG rules
// ask. Returned directories have no trailing "/".
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tev {

std::string ConfigDir();
std::string StateDir();
// "" when TEV_HOME is unset, empty or absolute; else the message that
// refuses it.
std::string TevHomeProblem();
// The folders searched for read-only data, in order of precedence: the
// user's configuration folder, PREFIX/share/tev beside the running program,
// the share folder of the configured prefix, and the source tree's data
// folder for a program that runs from its build tree.
std::vector<std::string> DataDirs();
// Full name of the running program ("" when it cannot be told).
std::string RunningProgram();
// Full name of the first regular file called `name` in DataDirs(), or ""
// when there is none.
std::string FindDataFile(const std::string& name);

// Creates a directory and its missing parents (new ones get `mode`).
// Returns 0, or the errno of the step that failed (ENOTDIR when something
// in the way is not a directory).
int EnsureDirectory(const std::string& path, mode_t mode = 0700);

// The absolute form of `name` against the current directory: the existing
// directories of the name are resolved as the file system sees them
// (symbolic links, "." and ".."), the last part is kept as written, so a
// link to a file keeps its own name. Returns 0 (also for a file or folder
// that does not exist yet; `out` is then the name made absolute and
// normalised by its text), or the errno that made the name unusable
// (ENOTDIR, ENAMETOOLONG, ELOOP, EACCES ...).
int FullPathName(const std::string& name, std::string& out);

// The part after the last "/" (the whole name when there is none).
std::string BaseName(const std::string& path);
// The part before the last "/" ("." when there is none, "/" for the root).
std::string DirName(const std::string& path);
// Joins a directory and a name with exactly one "/".
std::string JoinPath(const std::string& dir, const std::string& name);

// Longest path name a document may have (the system's own limit).
constexpr std::size_t kMaxPathName = 4095;

}  // namespace tev
