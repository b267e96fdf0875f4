// The program as a whole: command-line manners, exit codes, and settings
// written back at the end of a run.
#include <gtest/gtest.h>

#include <sstream>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/SettingsCodec.h"
#include "app/SettingsStore.h"
#include "app/Startup.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "tests/documents/DocumentsTestSupport.h"

namespace tev::test {
namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(run(args), kExitAbandoned);
    EXPECT_NE(err.str().find("More than 10 files supplied on commandline"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));
    EXPECT_FALSE(std::filesystem::exists(dir / "work/f0"));
}

TEST_F(StartupTest, ARunLoadsTheFilesAndWritesTheSettingsBack)
{
    WriteFile(dir / "work/a.txt", "one\ntwo\n");
    EXPECT_EQ(run({"a.txt", "+2"}), kExitOk);
    EXPECT_NE(out.str().find((dir / "work/a.txt") + ": 8 bytes, 3 lines"), std::string::npos);
    ProfileFile p;
    ASSERT_EQ(p.read(dir / "home/TEV.INI"), 0);
    ASSERT_NE(p.find("YAX", "Settings"), nullptr);
    // The file went into the recent-file list, its autosave file is gone.
    ASSERT_NE(p.find("YAX", "FileList"), nullptr);
    EXPECT_EQ(DecodeText(*p.find("YAX", "FileList")), dir / "work/a.txt");
    EXPECT_EQ(FileNames(dir / "home"), std::vector<std::string>{"TEV.INI"});
}

TEST_F(StartupTest, NoFilesGiveOneNewDocument)
{
    EXPECT_EQ(run({}), kExitOk);
    EXPECT_NE(out.str().find("<New file>: 0 bytes, 1 lines"), std::string::npos);
}

TEST_F(StartupTest, ProfileOptionNamesAFileInTheConfigurationFolder)
{
    EXPECT_EQ(run({"-ifoo.ini"}), kExitOk);
    EXPECT_TRUE(std::filesystem::exists(dir / "home/foo.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "home/TEV.INI"));

    // What the profile holds is what the next run starts with.
    ProfileFile p;
    ASSERT_EQ(p.read(dir / "home/foo.ini"), 0);
    Settings s;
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

}  // namespace
}  // namespace tev::test
