// The store and the journal leave their news in the buffer; the window
// hears of it from the main thread's catch-up and the dispatcher's
// follow-up, never from the edit itself.
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RecordingWatcher.h"

namespace tev {
namespace {

using test::LoadText;

class WindowCatchUpTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
};

// The watchers hear of the mark at once; the window hears on the main
// thread's catch-up, as it does after every command.
TEST_F(WindowCatchUpTest, ModifiedFlagTellsTheWindowListOnlyOnChange)
{
    EditBuffer b;
    test::RecordingHost host;
    auto watcher = std::make_shared<test::RecordingWatcher>();
    AddWatcher(b, watcher);
    b.host = &host;
    InsertText(b, 0, "a", 1, 1);
    CatchUpWindow(b, CatchUp::Painted);
    InsertText(b, 0, "b", 1, 1);
    CatchUpWindow(b, CatchUp::Painted);
    EXPECT_EQ(host.count("windowListChanged"), 1);
    EXPECT_EQ(watcher->count("modifiedChanged"), 1);
    ClearModified(b);
    CatchUpWindow(b, CatchUp::Painted);
    EXPECT_EQ(host.count("windowListChanged"), 2);
    EXPECT_EQ(watcher->count("modifiedChanged 0"), 1);
    b.host = nullptr;
}

TEST_F(WindowCatchUpTest, TextReachingTwoGigabytesIsRefused)
{
    EditBuffer b;
    test::RecordingHost host;
    b.host = &host;
    InsertText(b, 0, "abc", 3, 1);
    // The size check comes before any byte is read, so a huge count is safe.
    EXPECT_EQ(InsertText(b, 0, "x", kMaxTextLength - 2, 1), 0);
    EXPECT_EQ(b.length(), 3);
    // The store leaves the refusal for the window's catch-up on the main thread.
    EXPECT_EQ(host.count("reportError"), 0);
    CatchUpWindow(b, CatchUp::Painted);
    EXPECT_EQ(host.count("reportError"), 1);
    b.host = nullptr;
}

TEST_F(WindowCatchUpTest, SingleUndoRepaintsOnlyTheChangeWhenTheViewStays)
{
    EditBuffer b;
    test::RecordingHost host;
    LoadText(b, "one\ntwo\nthree\n");
    b.host = &host;
    InsertText(b, 4, "x\n", 2, 2);
    host.clear();
    // The journal leaves the repaint to the command's follow-up.
    RunCommand(b, CommandRequest{cmd::Undo});
    EXPECT_EQ(host.count("repaintChange 2 4 -1"), 1);
    EXPECT_EQ(host.count("repaintAll"), 0);
    b.host = nullptr;
}

}  // namespace
}  // namespace tev
