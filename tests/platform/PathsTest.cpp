// Where files live, and path names made absolute.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "tests/support/TempFiles.h"

namespace tev::test {
namespace {

// Sets environment variables for one test and restores them.
class EnvGuard {
public:
    // Records whether each variable was set and its value, so the destructor can tell unset from
    // empty.
    explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names))
    {
        for (const std::string& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.emplace_back(v != nullptr, v ? v : "");
        }
    }
    // Set variables get their saved value back, and variables that were unset are removed again.
    ~EnvGuard()
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i].first) ::setenv(names_[i].c_str(), saved_[i].second.c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
    }
    // A null value unsets the variable, and any other value overwrites it.
    void set(const std::string& n, const char* v) { v ? ::setenv(n.c_str(), v, 1) : ::unsetenv(n.c_str()); }

private:
    std::vector<std::string> names_;
    // Holds one entry per name, in the same order as names_; first says whether the variable
    // existed.
    std::vector<std::pair<bool, std::string>> saved_;
};

// With only HOME set, the folders fall under ~/.config and ~/.local/state. An absolute
// XDG_CONFIG_HOME replaces the config base without doubling its trailing slash, while a relative
// XDG_STATE_HOME is ignored. Once TEV_HOME is set, it serves as both folders as it stands.
TEST(Paths, FoldersFollowTevHomeThenXdgThenHome)
{
    EnvGuard env({"TEV_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME"});
    env.set("HOME", "/home/u");
    env.set("TEV_HOME", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(ConfigDir(), "/home/u/.config/tev");
    EXPECT_EQ(StateDir(), "/home/u/.local/state/tev");
    env.set("XDG_CONFIG_HOME", "/x/conf/");
    env.set("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(ConfigDir(), "/x/conf/tev");
    EXPECT_EQ(StateDir(), "/home/u/.local/state/tev");
    env.set("TEV_HOME", "/t/home");
    EXPECT_EQ(ConfigDir(), "/t/home");
    EXPECT_EQ(StateDir(), "/t/home");
}

TEST(Paths, RelativeTevHomeIsRefusedWithAMessage)
{
    EnvGuard env({"TEV_HOME"});
    // Unset, empty and absolute values give an empty problem text. Any value not starting with a
    // slash, a tilde included, gives a message that quotes it.
    const struct {
        const char* value;
        const char* problem;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"/abs/home", ""},
        {"rel/home", "TEV_HOME must be an absolute path, not 'rel/home'"},
        {"./here", "TEV_HOME must be an absolute path, not './here'"},
        {"~/tev", "TEV_HOME must be an absolute path, not '~/tev'"},
    };
    for (const auto& c : cases) {
        env.set("TEV_HOME", c.value);
        // A null value prints as (unset) in a failure.
        EXPECT_EQ(TevHomeProblem(), c.problem) << (c.value ? c.value : "(unset)");
    }
}

// TEV_HOME comes first among the data folders, so a user copy wins over the shipped file. A name
// climbing with .. finds nothing.
TEST(Paths, DataFilesPreferTheUsersOwnCopy)
{
    EnvGuard env({"TEV_HOME"});
    TempDir home;
    env.set("TEV_HOME", home.path().c_str());
    const std::vector<std::string> dirs = DataDirs();
    ASSERT_GE(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], home.path());
    EXPECT_EQ(FindDataFile("NO-SUCH.SYN"), "");
    EXPECT_EQ(FindDataFile("../etc/passwd"), "");
    WriteFile(home / "MINE.KBD", "x");
    EXPECT_EQ(FindDataFile("MINE.KBD"), home / "MINE.KBD");
    // The shipped key bindings are found from a build tree.
    const std::string shipped = FindDataFile("STANDARD.KBD");
    EXPECT_FALSE(shipped.empty());
    WriteFile(home / "STANDARD.KBD", "user copy");
    EXPECT_EQ(FindDataFile("STANDARD.KBD"), home / "STANDARD.KBD");
}

// Missing parents are created as well, each with mode 0700. ENOTDIR is returned when the path
// itself or one of its parents is a plain file.
TEST(Paths, EnsureDirectoryMakesParentsAndNeverPassesAFile)
{
    TempDir t;
    EXPECT_EQ(EnsureDirectory(t / "a/b/c"), 0);
    struct stat st {};
    ASSERT_EQ(::stat((t / "a/b").c_str(), &st), 0);
    // An intermediate folder, not only the last one, gets mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WriteFile(t / "file", "x");
    EXPECT_EQ(EnsureDirectory(t / "file"), ENOTDIR);
    EXPECT_EQ(EnsureDirectory(t / "file/sub"), ENOTDIR);
}

TEST(Paths, FullPathNamesResolveFoldersButKeepTheLastName)
{
    TempDir t;
    // canonical resolves any links in the temporary folder's own path, so the expected names match
    // what FullPathName produces.
    const std::string root = std::filesystem::canonical(t.path()).string();
    std::filesystem::create_directories(root + "/real/sub");
    ::symlink("real", (root + "/link").c_str());
    WriteFile(root + "/real/f.txt", "x");
    ::symlink("f.txt", (root + "/real/alias.txt").c_str());
    const auto cwd = std::filesystem::current_path();
    // The relative inputs below resolve against this working folder, which is restored at the end.
    std::filesystem::current_path(root + "/real/sub");
    struct Case {
        std::string in;
        std::string out;
        int error;
    };
    // Folder links are followed, so link/f.txt becomes real/f.txt, but a link in the last place
    // keeps its name. Missing folders are allowed, and .. is applied by name, so missing/dir/..
    // gives missing. A path through a file fails with ENOTDIR, and 5000 characters fail with
    // ENAMETOOLONG.
    const std::vector<Case> cases = {
        {"../f.txt", root + "/real/f.txt", 0},
        {root + "/link/f.txt", root + "/real/f.txt", 0},
        {root + "/real/alias.txt", root + "/real/alias.txt", 0},  // a link to a file keeps its name
        {"new.txt", root + "/real/sub/new.txt", 0},
        {root + "/missing/dir/../x.txt", root + "/missing/x.txt", 0},
        {".", root + "/real/sub", 0},
        {root + "/real/f.txt/x", "", ENOTDIR},
        {std::string(5000, 'n'), "", ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(FullPathName(c.in, out), c.error) << c.in.substr(0, 60);
        // The output is checked only when no error is expected.
        if (!c.error) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
    std::filesystem::current_path(cwd);
}

// DirName gives . for a name with no slash and / for a top-level name. JoinPath adds a slash only
// when the first part lacks one.
TEST(Paths, NameParts)
{
    EXPECT_EQ(BaseName("/a/b.c"), "b.c");
    EXPECT_EQ(BaseName("b.c"), "b.c");
    EXPECT_EQ(DirName("/a/b.c"), "/a");
    EXPECT_EQ(DirName("/b.c"), "/");
    EXPECT_EQ(DirName("b.c"), ".");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

}  // namespace
}  // namespace tev::test
