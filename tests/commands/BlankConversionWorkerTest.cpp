// A large block's blank conversion runs as a worker of its document: the
// document stays busy until it has ended, the whole conversion is one undo
// step, and a stop leaves every line whole.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BlockTransforms.h"
#include "commands/BufferJobs.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/QueueShell.h"

namespace tev {
namespace {

class BlankConversionWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // With a tab size of 8, each line's eight leading spaces become one tab.
        gSettings.TabSize = 8;
        gSettings.UndoBufferSize = 4 * 1024 * 1024;
        // 30000 lines of ten bytes give 300000 bytes. That is more than kBlankConversionInline, as
        // the first test asserts, so the conversion goes to a worker.
        for (int i = 0; i < kLines; ++i) original += "        x\n";
        b = std::make_shared<EditBuffer>();
        test::LoadText(*b, original);
        // The block runs from the first byte to the end, past the last line break, at line
        // kLines+1, column 1.
        b->block.begin.pos = 0;
        b->block.begin.line = 1;
        b->block.begin.column = 1;
        b->block.end.pos = b->length();
        b->block.end.line = kLines + 1;
        b->block.end.column = 1;
    }
    void TearDown() override
    {
        // Jobs are finished before the program state is reset.
        FinishBufferJobs(nullptr);
        ResetProgramState();
    }
    void waitUntilIdle()
    {
        // Runs queued shell work until the document is no longer busy, checking under its lock
        // each time.
        shell_.queue.runUntil([&] {
            std::lock_guard lock(b->lock);
            return !IsBufferBusy(*b);
        });
    }

    static constexpr int kLines = 30000;
    std::string original;
    std::shared_ptr<EditBuffer> b;
    test::QueueShell shell_;
    ShellScope scope_{shell_};
};

TEST_F(BlankConversionWorkerTest, ConvertsTheBlockAsOneUndoStepWhileTheDocumentIsBusy)
{
    ASSERT_GT(b->length(), kBlankConversionInline);
    {
        std::lock_guard lock(b->lock);
        ASSERT_EQ(ExecuteCommand(*b, cmd::BlockTabFix), CommandStatus::Done);
        EXPECT_TRUE(IsBufferBusy(*b));
        // One conversion at a time.
        EXPECT_EQ(ConvertBlockBlanks(*b, true), 0);
    }
    waitUntilIdle();
    std::string converted;
    for (int i = 0; i < kLines; ++i) converted += "\tx\n";
    std::lock_guard lock(b->lock);
    EXPECT_EQ(TextOf(*b), converted);
    // The block end moves with the shorter text, and one Undo restores every line.
    EXPECT_EQ(b->block.end.pos, b->length());
    EXPECT_EQ(b->busy.blockTransform, 0);
    Undo(*b);
    EXPECT_EQ(TextOf(*b), original);
}

TEST_F(BlankConversionWorkerTest, AStopLeavesEveryLineWhole)
{
    {
        std::lock_guard lock(b->lock);
        ASSERT_EQ(ConvertBlockBlanks(*b, true), 1);
    }
    // Stopping right after the start must leave each line either converted or untouched, never
    // half done. The line count stays unchanged and the undo grouping is closed.
    StopBufferJobs(b.get());
    waitUntilIdle();
    std::lock_guard lock(b->lock);
    const std::string text = TextOf(*b);
    std::size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::string line = text.substr(start, lf - start);
        EXPECT_TRUE(line == "\tx" || line == "        x") << line;
        start = lf + 1;
        ++lines;
    }
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(b->journal.groupDepth, 0);
}

}  // namespace
}  // namespace tev
