// The batch mode run in this process, where a test can give a command a
// change that the text cannot hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BatchMode.h"
#include "tests/app/BatchFolderTest.h"
#include "text/TextStore.h"
#include "commands/CommandTable.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

class BatchRunTest : public test::BatchFolderTest {
protected:
    void TearDown() override
    {
        SetCommandHandler(cmd::CenterLine, centerLine);
        BatchFolderTest::TearDown();
    }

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
    EXPECT_NE(err.str().find("f.txt: CenterLine: The text would grow beyond"), std::string::npos) << err.str();
    EXPECT_EQ(read(file), "original\n");
}

}  // namespace
}  // namespace tev
