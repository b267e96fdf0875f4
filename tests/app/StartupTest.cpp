// The program as a whole: command-line manners, exit codes, and settings
// written back at the end of a run.
#include <gtest/gtest.h>

#include <sstream>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"
#include "settings/SettingsStore.h"
#include "app/Startup.h"
#include "documents/Autosave.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "tests/documents/DocumentsTestSupport.h"

namespace tev::test {
namespace {

// Each test runs in a temporary folder, with TEV_HOME pointing at dir/home and the working folder
// at dir/work. Home is not created, so a test can tell whether a run wrote a profile.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The working folder is process-wide, so it is saved here and restored in TearDown.
        cwd_ = std::filesystem::current_path();
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
        std::filesystem::create_directories(dir / "work");
        std::filesystem::current_path(dir / "work");
    }
    void TearDown() override
    {
        std::filesystem::current_path(cwd_);
        ::unsetenv("TEV_HOME");
    }
    // Clears both captured streams first, so each check sees only that run's output; returns the
    // program's exit code.
    int run(const std::vector<std::string>& args)
    {
        out.str("");
        err.str("");
        return RunProgram(args, out, err);
    }

    TempDir dir;
    std::ostringstream out;
    std::ostringstream err;

private:
    std::filesystem::path cwd_;
};

TEST_F(StartupTest, HelpAndVersionGoToStandardOutput)
{
    EXPECT_EQ(run({"--help"}), kExitOk);
    EXPECT_NE(out.str().find("Usage: tev"), std::string::npos);
    EXPECT_TRUE(err.str().empty());
    EXPECT_EQ(run({"--version"}), kExitOk);
    // rfind with position 0 can match only at the start, so this checks that the version line
    // begins with "tev ".
    EXPECT_EQ(out.str().rfind("tev ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
}

TEST_F(StartupTest, BadOptionIsAUsageError)
{
    EXPECT_EQ(run({"-q", "a.txt"}), kExitUsage);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("unknown option '-q'"), std::string::npos);
    EXPECT_NE(err.str().find("--help"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
}

TEST_F(StartupTest, ElevenFilesAbandonTheStartWithoutWritingAnything)
{
    std::vector<std::string> args;
    for (int i = 0; i < 11; ++i) args.push_back("f" + std::to_string(i));
    // Eleven names exceed the limit of ten, so the start is abandoned before any profile or file
    // is created.
    EXPECT_EQ(run(args), kExitAbandoned);
    EXPECT_NE(err.str().find("More than 10 files supplied on commandline"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
    EXPECT_FALSE(std::filesystem::exists(dir / "work/f0"));
}

TEST_F(StartupTest, ARunLoadsTheFilesAndWritesTheSettingsBack)
{
    WriteFile(dir / "work/a.txt", "one\ntwo\n");
    EXPECT_EQ(run({"a.txt", "+2"}), kExitOk);
    // "one\ntwo\n" is 8 bytes, and it counts as 3 lines because the empty line after the final
    // newline is counted too.
    EXPECT_NE(out.str().find((dir / "work/a.txt") + ": 8 bytes, 3 lines"), std::string::npos);
    ProfileFile p;
    ASSERT_EQ(p.read(dir / "home/TEV.INI"), 0);
    ASSERT_NE(p.find("YAX", "Settings"), nullptr);
    // The file went into the recent-file list, its autosave file is gone.
    ASSERT_NE(p.find("YAX", "FileList"), nullptr);
    EXPECT_EQ(DecodeText(*p.find("YAX", "FileList")), dir / "work/a.txt");
    // Only TEV.INI remains in home, so the autosave file made for a.txt was removed at exit.
    EXPECT_EQ(FileNames(dir / "home"), std::vector<std::string>{"TEV.INI"});
}

TEST_F(StartupTest, NoFilesGiveOneNewDocument)
{
    EXPECT_EQ(run({}), kExitOk);
    // An empty new document is reported as 0 bytes and 1 line.
    EXPECT_NE(out.str().find("<New file>: 0 bytes, 1 lines"), std::string::npos);
}

TEST_F(StartupTest, ProfileOptionNamesAFileInTheConfigurationFolder)
{
    // A relative name after -i is placed in the configuration folder, and the default TEV.INI is
    // then not written.
    EXPECT_EQ(run({"-ifoo.ini"}), kExitOk);
    EXPECT_TRUE(std::filesystem::exists(dir / "home/foo.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));

    // What the profile holds is what the next run starts with.
    ProfileFile p;
    ASSERT_EQ(p.read(dir / "home/foo.ini"), 0);
    Settings s;
    // SaveLocalIni makes the next run also write TevLocal.INI into the working folder, which the
    // last check confirms.
    s.SaveLocalIni = 1;
    s.TabSize = 3;
    p.set("YAX", "Settings", EncodeSettings(s));
    ASSERT_EQ(p.write(dir / "home/foo.ini"), 0);
    EXPECT_EQ(run({"-Ifoo.ini"}), kExitOk);
    EXPECT_EQ(gSettings.TabSize, 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "work/TevLocal.INI"));
}

TEST_F(StartupTest, AnUntrustedLocalProfileIsReportedAndIgnored)
{
    ProfileFile p;
    Settings s;
    s.TabSize = 2;
    p.set("YAX", "Settings", EncodeSettings(s));
    ASSERT_EQ(p.write(dir / "work/TevLocal.INI"), 0);
    ::chmod((dir / "work/TevLocal.INI").c_str(), 0666);
    EXPECT_EQ(run({}), kExitOk);
    EXPECT_NE(err.str().find("ignoring"), std::string::npos);
    EXPECT_EQ(gSettings.TabSize, 8);
}

TEST_F(StartupTest, ProfileSavedOnAnotherSystemIsReadAndWrittenBackInOurForm)
{
    ProfileFile p;
    Settings s;
    s.TabSize = 3;
    p.set("YAX", "Settings", EncodeSettings(s));
    std::string text;
    // Turns each line end into a carriage return plus line feed, and the write below adds a UTF-8
    // byte order mark; the run must still read the file and rewrite it with plain line feeds and
    // no extra file.
    for (char c : p.serialise()) {
        if (c == '\n') text += '\r';
        text += c;
    }
    std::filesystem::create_directories(dir / "home");
    WriteFile(dir / "home/TEV.INI", "\xEF\xBB\xBF" + text);
    EXPECT_EQ(run({}), kExitOk);
    EXPECT_EQ(gSettings.TabSize, 3);
    EXPECT_EQ(err.str().find("cannot be read"), std::string::npos) << err.str();
    EXPECT_EQ(ReadFile(dir / "home/TEV.INI").find('\r'), std::string::npos);
    EXPECT_EQ(FileNames(dir / "home"), std::vector<std::string>{"TEV.INI"});
}

TEST_F(StartupTest, UnreadableProfileIsKeptAsideToldOnceAndReplaced)
{
    // Ten bytes that are not a profile, built with an explicit length so the NUL bytes are kept.
    const std::string garbage("\x89PNG\r\n\x1a\n\0\0", 10);
    std::filesystem::create_directories(dir / "home");
    WriteFile(dir / "home/TEV.INI", garbage);
    EXPECT_EQ(run({}), kExitOk);
    const std::string told = "tev: Settings: " + (dir / "home/TEV.INI") + " cannot be read (it is not a Tev settings file). It has been kept as " +
                             (dir / "home/TEV.INI.unreadable") + "; this run starts without it and writes a new TEV.INI at exit.\n";
    EXPECT_EQ(err.str(), told);
    EXPECT_EQ(ReadFile(dir / "home/TEV.INI.unreadable"), garbage);
    ProfileFile p;
    EXPECT_EQ(p.read(dir / "home/TEV.INI"), 0);
    // The next run reads its own profile and has nothing to tell.
    EXPECT_EQ(run({}), kExitOk);
    EXPECT_EQ(err.str(), "");
}

TEST_F(StartupTest, AbsoluteProfileOptionIsUsedAsItIs)
{
    // With the absolute path as a separate argument after -I, the path is used as given and not
    // joined to the home folder.
    const std::string elsewhere = dir / "elsewhere/my.ini";
    EXPECT_EQ(run({"-I", elsewhere}), kExitOk) << err.str();
    ProfileFile p;
    EXPECT_EQ(p.read(elsewhere), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
    EXPECT_FALSE(std::filesystem::exists(dir / ("home/" + elsewhere)));
}

TEST_F(StartupTest, RelativeTevHomeAndAMissingDFolderAreUsageErrors)
{
    struct Case {
        const char* tevHome;
        std::vector<std::string> args;
        std::string message;
    };
    // A relative TEV_HOME is refused even with no files named; a missing -D folder is refused with
    // the system's error text.
    const Case cases[] = {
        {"home", {}, "tev: TEV_HOME must be an absolute path, not 'home'\n"},
        {"./home", {"a.txt"}, "tev: TEV_HOME must be an absolute path, not './home'\n"},
        {nullptr, {"-D", "missing", "a.txt"},
         "tev: option '-D': missing: No such file or directory\nTry 'tev --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        if (c.tevHome) ::setenv("TEV_HOME", c.tevHome, 1);
        EXPECT_EQ(run(c.args), kExitUsage);
        EXPECT_EQ(err.str(), c.message);
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
        EXPECT_EQ(FileNames(dir / "work"), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
    }
}

// Without TEV_HOME, the XDG variables choose the folders; the autosave folder follows the latest
// run's state folder, and the stored AutosavePath stays empty.
TEST_F(StartupTest, AutosaveFolderFollowsEachRunsStateFolder)
{
    ::unsetenv("TEV_HOME");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state1").c_str(), 1);
    EXPECT_EQ(run({}), kExitOk);
    ::setenv("XDG_STATE_HOME", (dir / "state2").c_str(), 1);
    EXPECT_EQ(run({}), kExitOk);
    EXPECT_EQ(AutosaveDirectory(), dir / "state2/tev");
    ProfileFile p;
    ASSERT_EQ(p.read(dir / "config/tev/TEV.INI"), 0);
    Settings stored;
    DecodeSettings(*p.find("YAX", "Settings"), stored);
    EXPECT_EQ(stored.AutosavePath.str(), "");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tev::test
