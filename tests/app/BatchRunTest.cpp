// The batch mode run in this process, where a test can give a command a
// change that the text cannot hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchMode.h"
#include "core/CommandTable.h"
#include "core/TextStore.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        dir = fs::temp_directory_path() / ("tev-batch-run-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        if (const char* home = std::getenv("TEV_HOME")) savedHome = home;
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override
    {
        SetCommandHandler(cmd::CenterLine, centerLine);
        if (savedHome.empty()) ::unsetenv("TEV_HOME");
        else ::setenv("TEV_HOME", savedHome.c_str(), 1);
        fs::remove_all(dir);
        ResetProgramState();
    }
    std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::string savedHome;
    // The engine's own handler, put back after a test borrowed the row.
    const CommandHandler centerLine = CommandRowOf(cmd::CenterLine)->handler;
};

TEST_F(BatchRunTest, RefusedChangeEndsTheRunWithItsReason)
{
    const fs::path file = dir / "f.txt";
    std::ofstream(file, std::ios::binary) << "original\n";
    SetCommandHandler(cmd::CenterLine, [](EditBuffer& b, const CommandCall&) {
        // More than the text can hold; the store refuses before it reads a byte.
        InsertText(b, 0, "x", kMaxTextLength, 1);
        return CommandStatus::Done;
    });
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBatchMode(BatchRequest{{"\"typed \" CenterLine SaveText"}, {file.string()}}, out, err);
    EXPECT_EQ(status, kBatchFailed);
    EXPECT_NE(err.str().find("f.txt: CenterLine: The text would reach 2 GB"), std::string::npos) << err.str();
    EXPECT_EQ(read(file), "original\n");
}

}  // namespace
}  // namespace tev
