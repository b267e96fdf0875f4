/*
 * Works out the program's folders from the environment and from where the running program lies,
 * and handles path-name text and directory creation. The folder functions build on envDir and
 * JoinPath, FindDataFile searches DataDirs in order, and FullPathName resolves the existing
 * directories through the file system while keeping the last part as written.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TEV_SHARE_DIR
#define TEV_SHARE_DIR "/usr/local/share/tev"
#endif
#ifndef TEV_SOURCE_DATA_DIR
#define TEV_SOURCE_DATA_DIR ""
#endif
#ifndef TEV_BUILD_DIR
#define TEV_BUILD_DIR ""
#endif

namespace tev {

namespace {

std::string envDir(const char* name)
{
    const char* v = std::getenv(name);
    // Unset or relative values count as unset. Trailing slashes are stripped but a lone "/" stays,
    // so "/home/u//" becomes "/home/u".
    if (!v || v[0] != '/') return {};
    std::string s = v;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string homeDir()
{
    std::string h = envDir("HOME");
    if (!h.empty()) return h;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    // Every branch yields an absolute path: envDir and the password check both require a leading
    // "/", and /tmp is the last resort.
    return "/tmp";
}

std::string xdgDir(const char* variable, const char* fallbackBelowHome)
{
    // TEV_HOME is used as it is, with no "tev" appended, and it wins over the XDG variable for
    // every folder.
    if (std::string home = envDir("TEV_HOME"); !home.empty()) return home;
    std::string base = envDir(variable);
    if (base.empty()) base = JoinPath(homeDir(), fallbackBelowHome);
    return JoinPath(base, "tev");
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ConfigDir()
{
    return xdgDir("XDG_CONFIG_HOME", ".config");
}

std::string StateDir()
{
    return xdgDir("XDG_STATE_HOME", ".local/state");
}

std::string TevHomeProblem()
{
    const char* v = std::getenv("TEV_HOME");
    if (!v || !*v || v[0] == '/') return {};
    return std::string("TEV_HOME must be an absolute path, not '") + v + "'";
}

std::string RunningProgram()
{
    // The program's file does not change while it runs: read it once.
    static const std::string program = [] {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        // readlink does not terminate the text, so the count it returns bounds the string; a
        // failure leaves "".
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }();
    return program;
}

std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs{ConfigDir()};
    const auto add = [&dirs](const std::string& d) {
        if (!d.empty() && std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    };
    const std::string program = RunningProgram();
    // An installed program finds its data beside it (PREFIX/bin/tev and
    // PREFIX/share/tev), wherever the prefix was moved.
    if (!program.empty()) {
        // For "/opt/x/bin/tev", two DirName steps give "/opt/x" and so "/opt/x/share/tev"; it is
        // added only when it exists as a folder.
        const std::string share = JoinPath(DirName(DirName(program)), "share/tev");
        struct stat st {};
        if (::stat(share.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) add(share);
    }
    add(TEV_SHARE_DIR);
    // The source tree's data serves programs that run from the build tree.
    const std::string build = TEV_BUILD_DIR;
    // The build folder must be followed by "/", so a build folder "/b" does not match a program at
    // "/build/tev".
    if (std::string source = TEV_SOURCE_DATA_DIR; !source.empty() && !build.empty() &&
                                                   program.rfind(build + "/", 0) == 0)
        add(source);
    return dirs;
}

std::string FindDataFile(const std::string& name)
{
    // Data names are plain file names; a name that climbs out of the data
    // folders is not one of ours.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    for (const std::string& dir : DataDirs()) {
        std::string candidate = JoinPath(dir, name);
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

int EnsureDirectory(const std::string& path, mode_t mode)
{
    if (path.empty()) return ENOENT;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::string parent = DirName(path);
    // Recursion ends at the root, whose DirName is itself, or at a relative name's ".", which stat
    // finds.
    if (parent != path) {
        if (int e = EnsureDirectory(parent, mode)) return e;
    }
    // EEXIST passes when something else created the name between the stat and mkdir; the stat
    // after it confirms a directory stands there.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
    if (::stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/" rather than "", and "a/b/" gives "a/b" with an empty BaseName.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int FullPathName(const std::string& name, std::string& out)
{
    namespace fs = std::filesystem;
    // Setting out first means it still holds the given name when an error is returned.
    out = name;
    if (name.empty()) return ENOENT;
    if (name.size() > kMaxPathName) return ENAMETOOLONG;
    std::string absolute = name;
    if (name[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return errno;
        absolute = JoinPath(cwd, name);
    }
    std::string base = BaseName(absolute);
    std::string dir = DirName(absolute);
    // For "/x/.." the last part cannot be kept as written, so the whole name goes to realpath and
    // base stays empty.
    if (base.empty() || base == "." || base == "..") {
        // The name is a folder of its own: resolve all of it.
        dir = absolute;
        base.clear();
    }
    out = fs::path(absolute).lexically_normal().string();
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    char resolved[PATH_MAX];
    if (::realpath(dir.c_str(), resolved)) {
        struct stat st {};
        // A kept last part needs a directory before it: "notes.txt/x" resolves its folder to a
        // file and gives ENOTDIR.
        if (!base.empty() && (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))) return ENOTDIR;
        out = base.empty() ? std::string(resolved) : JoinPath(resolved, base);
        if (out.size() > kMaxPathName) return ENAMETOOLONG;
        return 0;
    }
    // A folder that does not exist yet keeps the normalised text.
    return errno == ENOENT ? 0 : errno;
}

}  // namespace tev
