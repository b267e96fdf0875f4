// Motion and editing on lines longer than the last display column, and
// hexadecimal details that a marked text does not show.
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "core/CursorCommands.h"
#include "core/Dispatcher.h"
#include "core/Geometry.h"
#include "core/HexCommands.h"
#include "core/TextStore.h"
#include "tests/core/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(MotionTest, ColumnNeverPassesTheLimit)
{
    // A tab that starts in column 9993 ends beyond 9999.
    const std::string tabLine = std::string(9992, 'a') + "\tb";
    const std::string longLine(12000, 'a');
    EditBuffer b;
    LoadText(b, longLine + "\n" + tabLine + "\n" + longLine);

    ExecuteCommand(b, cmd::CursorEndOfLine);
    EXPECT_EQ(b.cursorColumn, kMaxColumn);
    EXPECT_EQ(b.cursorPos, kMaxColumn - 1);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.cursorColumn, kMaxColumn);
    ExecuteCommand(b, cmd::CursorDown);  // column 9999 falls inside the tab
    EXPECT_LE(b.cursorColumn, kMaxColumn);
    EXPECT_EQ(b.cursorPos, b.cursorLineStart + 9992);  // on the tab, not past it
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_LE(b.cursorColumn, kMaxColumn);
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(b.cursorColumn, 9993);

    // Word motion cannot step past the last column: there it goes on at the
    // next line, here through the second line's word and over its tab.
    GotoPosition(b, 0, false, true);
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursorLine, 3);
    EXPECT_EQ(b.cursorColumn, 1);
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursorLine, 3);
    EXPECT_EQ(b.cursorColumn, kMaxColumn);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, FillNeverPassesTheLimit)
{
    gSettings.UseTabChar = 0;
    EditBuffer b;
    LoadText(b, "x");
    GotoPosition(b, 1, false, true);
    b.cursorColumn = 9998;
    ExecuteCommand(b, cmd::Tab);
    EXPECT_LE(b.cursorColumn, kMaxColumn);
    ExecuteCommand(b, cmd::TypedCharacter, 0, 'y', 'y');
    EXPECT_LE(b.cursorColumn, kMaxColumn);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, LineEditsReachTheRealLineEnd)
{
    // The deletions work on bytes, not on display columns: a line beyond the
    // last column goes whole.
    const std::string tail(30000, 'w');
    EditBuffer b;
    LoadText(b, "ab" + tail + "\r\nnext");
    GotoPosition(b, 2, false, true);
    ExecuteCommand(b, cmd::DeleteToEOL);
    EXPECT_EQ(TextOf(b), "ab\r\nnext");

    LoadText(b, "ab" + tail + " end");
    GotoPosition(b, 2, false, true);
    ExecuteCommand(b, cmd::DeleteWord);
    EXPECT_EQ(TextOf(b), "ab end");

    LoadText(b, "first\n" + tail);
    GotoLine(b, 2, false);
    ExecuteCommand(b, cmd::DeleteLine);
    EXPECT_EQ(TextOf(b), "first\n");

    // BackSpace at a line start deletes the line break only, however long
    // the line above is.
    LoadText(b, tail + "\r\nnext");
    GotoLine(b, 2, false);
    ExecuteCommand(b, cmd::BackSpace);
    EXPECT_EQ(TextOf(b), tail + "next");
    EXPECT_EQ(b.cursorLine, 1);
    EXPECT_LE(b.cursorColumn, kMaxColumn);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, VerticalMotionScrollsJustEnough)
{
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line\n";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 5;
    ExecuteCommand(b, cmd::CursorDown, 6);  // 7 lines
    EXPECT_EQ(b.cursorLine, 8);
    EXPECT_EQ(b.topLine, 4);
    ExecuteCommand(b, cmd::CursorUp, 1);
    EXPECT_EQ(b.topLine, 4);
    ExecuteCommand(b, cmd::CursorUp, 3);
    EXPECT_EQ(b.cursorLine, 2);
    EXPECT_EQ(b.topLine, 2);
    // A huge merged count stops at the last line.
    ExecuteCommand(b, cmd::CursorDown, 0x7fffffff);
    EXPECT_EQ(b.cursorLine, 21);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, WordMotionAcrossManyLinesKeepsTheCursorVisible)
{
    std::string text = "a";
    text += std::string(50, '\n');
    text += "b";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 10;
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursorLine, 51);
    EXPECT_EQ(b.topLine, 42);
    ExecuteCommand(b, cmd::CursorWordLeft);
    EXPECT_EQ(b.cursorLine, 1);
    EXPECT_EQ(b.topLine, 1);
}

TEST_F(MotionTest, HexNibbleAndColumnState)
{
    EditBuffer b;
    LoadText(b, "AB");
    ExecuteCommand(b, cmd::HexEdit);
    ExecuteCommand(b, cmd::Tab);
    EXPECT_EQ(b.hex.caretPart, 1);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.hex.nibble, 1);
    ExecuteCommand(b, cmd::Tab);  // to the characters, on the first digit again
    EXPECT_EQ(b.hex.caretPart, 0);
    EXPECT_EQ(b.hex.nibble, 0);
    // The first digit of the text has nothing on its left.
    ExecuteCommand(b, cmd::Tab);
    ExecuteCommand(b, cmd::CursorLeft);
    EXPECT_EQ(b.cursorPos, 0);
    EXPECT_EQ(b.hex.nibble, 0);
    // Past the last byte there is no second digit.
    ExecuteCommand(b, cmd::CursorDocEnd);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.cursorPos, 2);
    EXPECT_EQ(b.hex.nibble, 0);
}

TEST_F(MotionTest, HexRowsFollowTheCursor)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "0123456789abcde\n";
    EditBuffer b;
    LoadText(b, text);
    b.hex.rows = 4;
    ExecuteCommand(b, cmd::HexEdit);
    ExecuteCommand(b, cmd::CursorDown, 5);
    EXPECT_EQ(b.cursorPos, 96);
    EXPECT_EQ(b.cursorLine, 7);
    EXPECT_EQ(b.hex.top, 48);
    ExecuteCommand(b, cmd::CursorPageDown);
    EXPECT_EQ(b.cursorPos, 160);
    EXPECT_EQ(b.hex.top, 112);
    ExecuteCommand(b, cmd::CursorUp);
    EXPECT_EQ(b.cursorLine, 10);
    ExecuteCommand(b, cmd::CursorDocEnd);
    EXPECT_EQ(b.cursorPos, 640);
    EXPECT_EQ(b.cursorLine, 41);
    EXPECT_GE(b.cursorPos, b.hex.top);
    EXPECT_LT(b.cursorPos, b.hex.top + 4 * 16);
    ExecuteCommand(b, cmd::CursorDocStart);
    EXPECT_EQ(b.hex.top, 0);
    EXPECT_EQ(b.cursorLine, 1);
    EXPECT_TRUE(PositionsAreSound(b, text));
}

}  // namespace
}  // namespace tev::test
