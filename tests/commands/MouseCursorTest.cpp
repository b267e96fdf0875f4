// The mouse as the engine sees it: which action a button event performs,
// and where a pointer cell puts the cursor in text and hexadecimal mode.
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/BlockMarking.h"
#include "commands/HexCommands.h"
#include "commands/MouseCursor.h"
#include "tests/commands/CommandRunner.h"

namespace tev::test {
namespace {

class MouseCursorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(MouseCursorTest, TheLastMatchingRecordWinsAndModifiersMustBeExact)
{
    EXPECT_EQ(MouseActionFor(1, 0, kMouseDoubleClick), MouseAction::MarkWord);
    EXPECT_EQ(MouseActionFor(1, kMouseButtonCtrl, kMouseDoubleClick), MouseAction::MarkLine);
    EXPECT_EQ(MouseActionFor(1, kMouseButtonCtrl | kMouseButtonShift, kMouseDoubleClick), MouseAction::None);
    EXPECT_EQ(MouseActionFor(1, kMouseButtonShift, kMousePress), MouseAction::MarkColumnBlock);
    EXPECT_EQ(MouseActionFor(2, 0, kMouseSingleClick), MouseAction::LocalMenu);
    EXPECT_FALSE(MouseButtonBound(3));
    gProfile.mouseFunctions[5] = MouseFunction{1, 0, kMouseDoubleClick, "Local menu"};
    EXPECT_EQ(MouseActionFor(1, 0, kMouseDoubleClick), MouseAction::LocalMenu);
}

TEST_F(MouseCursorTest, TextCellsPutTheCursorInFreeColumnsAndOnTheLastLine)
{
    EditBuffer b;
    Prepare(b, "rows=3 cols=20", "[ab]\ncd\nef\ngh\nij|", 0);
    GotoPosition(b, 0, true, true);
    // Below the last line: the last line, in the column under the pointer.
    MouseToCursor(b, 9, 4, MouseMode::Menu);
    EXPECT_EQ(b.cursor.line, 5);
    EXPECT_EQ(b.cursor.pos, 14);
    EXPECT_EQ(b.cursor.column, 5);
    EXPECT_EQ(b.view.topLine, 3);
    EXPECT_TRUE(HasBlock(b));  // the menu leaves the block
    // Above the window: the view scrolls towards the pointer.
    MouseToCursor(b, -1, 0, MouseMode::Click);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.view.topLine, 2);
    EXPECT_EQ(b.block.begin.pos, -1);  // a click removes it
    MouseToCursor(b, 1, 1, MouseMode::Drag);
    EXPECT_EQ(b.cursor.pos, 7);
    EXPECT_EQ(b.block.begin.pos, 7);  // a drag without a block starts one here
    EXPECT_EQ(b.block.anchor.pos, 7);
}

TEST_F(MouseCursorTest, HexCellsPickDigitsAndCharacters)
{
    EditBuffer b;
    Prepare(b, "hex rows=4", "|0123456789abcdef0123456789abcdef0123456789", 0);
    struct Case {
        int row, column;
        Pos pos;
        int part, nibble;
    };
    for (const Case c : {Case{0, 2, 0, 1, 0},     // the offset label: the first byte's high digit
                         Case{0, 13, 1, 1, 1},    // the blank after byte 1's digits: its low digit
                         Case{0, 56, 0, 0, 0},    // between digits and characters: the first character
                         Case{0, 90, 15, 0, 0},   // right of the characters: the last one
                         Case{1, 59, 16, 0, 0}}) {
        MouseToCursor(b, c.row, c.column, MouseMode::Click);
        EXPECT_EQ(b.cursor.pos, c.pos) << c.row << "," << c.column;
        EXPECT_EQ(b.hex.caretPart, c.part) << c.row << "," << c.column;
        EXPECT_EQ(b.hex.nibble, c.nibble) << c.row << "," << c.column;
    }
}

TEST_F(MouseCursorTest, InsideTheBlockLeftOfAColumnBlockIsOutside)
{
    EditBuffer b;
    Prepare(b, "columns", "a[bc\nde]f", 0);
    GotoPosition(b, 4, false, true);  // line 2, column 1: between the corners' positions, left of the columns
    EXPECT_FALSE(CursorInBlock(b));
    GotoPosition(b, 5, false, true);
    EXPECT_TRUE(CursorInBlock(b));
}

}  // namespace
}  // namespace tev::test
