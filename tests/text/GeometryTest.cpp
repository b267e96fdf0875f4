/*
 * Tests the mapping between byte positions and screen columns, and the cursor and view moves built
 * on it. These cover tab expansion, CR and CRLF bytes, virtual columns past a line end, limits on
 * columns and scrolling, line jumps, keeping the cursor visible in text and hex views, and saved
 * cursor slots. Every test starts from ResetProgramState. Most load text with LoadText, move, and
 * compare cursor or view fields with hand-counted numbers. PositionsAreSound checks the buffer's
 * position bookkeeping against the text after a move.
 */
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "tests/support/BufferCheck.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

using test::LoadText;
using test::PositionsAreSound;

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
};

// pos is a byte offset in the line and column the 1-based screen column expected there under
// tabSize.
struct ColumnCase {
    const char* name;
    const char* line;
    Pos pos;
    Column column;
    int tabSize;
};

class ColumnTest : public GeometryTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTest, ColumnOfCursor)
{
    const ColumnCase& c = GetParam();
    gSettings.TabSize = c.tabSize;
    EditBuffer b;
    LoadText(b, c.line);
    GotoPosition(b, c.pos, false, true);
    EXPECT_EQ(b.cursor.column, c.column);
}

// With tab size 8, the tab in "abcdefg\tx" starts at column 8 and x lands on 9; with eight letters
// the tab starts at 9 and runs to 17. Size 0 puts x on column 3, as a size of 2 would; 1000 puts
// it on 17, as 16 would.
INSTANTIATE_TEST_SUITE_P(Tabs, ColumnTest,
                         ::testing::Values(ColumnCase{"TabThenA", "\ta", 1, 9, 8},
                                           ColumnCase{"SevenLettersAndTab", "abcdefg\tx", 8, 9, 8},
                                           ColumnCase{"EightLettersAndTab", "abcdefgh\tx", 9, 17, 8},
                                           ColumnCase{"TabSizeFour", "ab\tx", 3, 5, 4},
                                           ColumnCase{"CrIsOneColumn", "a\rb", 2, 3, 8},
                                           // A damaged profile's tab size is clamped, never divides by zero.
                                           ColumnCase{"TabSizeZeroClamped", "\tx", 1, 3, 0},
                                           ColumnCase{"TabSizeHugeClamped", "\tx", 1, 17, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryTest, CursorToColumnInsideATab)
{
    EditBuffer b;
    LoadText(b, "\tx");
    // The tab covers columns 1 to 8. Asked for column 5 inside it, mode 1 goes past the tab to
    // position 1, column 9, and mode 2 stays before it at position 0, column 1.
    for (auto [mode, pos, column] : {std::tuple{1, 1, 9}, {2, 0, 1}}) {
        b.cursor.column = 5;
        CursorToColumn(b, mode);
        EXPECT_EQ(b.cursor.pos, pos) << mode;
        EXPECT_EQ(b.cursor.column, column) << mode;
    }
}

TEST_F(GeometryTest, CursorToColumnBeyondLineEndIsVirtual)
{
    EditBuffer b;
    LoadText(b, "ab\ncd");
    b.cursor.column = 40;
    // Column 40 lies past the end of "ab": the cursor stops at position 2, the line end, but keeps
    // column 40.
    CursorToColumn(b, 1);
    EXPECT_EQ(b.cursor.pos, 2);
    EXPECT_EQ(b.cursor.column, 40);
}

TEST_F(GeometryTest, NeverBetweenCrAndLf)
{
    EditBuffer b;
    LoadText(b, "ab\r\ncd");
    // The line end of a CRLF line is the CR at position 2, column 3. Neither a far column nor a
    // jump to the LF at position 3 leaves the cursor between the two bytes.
    LineEnd(b);
    EXPECT_EQ(b.cursor.pos, 2);
    EXPECT_EQ(b.cursor.column, 3);
    b.cursor.column = 30;
    CursorToColumn(b, 1);
    EXPECT_EQ(b.cursor.pos, 2);
    GotoPosition(b, 3, false, true);
    EXPECT_EQ(b.cursor.pos, 2);
    EXPECT_EQ(b.cursor.line, 1);
}

TEST_F(GeometryTest, LongLineColumnIsExactAndTheCursorStays)
{
    // Columns of long lines, with tabs on both sides of chunk boundaries.
    std::string line(12000, 'a');
    line[9998] = line[10001] = line[11000] = '\t';
    EditBuffer b;
    LoadText(b, line + "\nx");
    // expected steps one column per byte, or to NextTabColumn on a tab, giving the true column of
    // every position to compare against.
    Column expected = 1;
    for (Pos p = 0; p <= 12000; ++p) {
        // Checked positions are every multiple of 997, each position from 9990 to 10010 around the
        // first two tabs, and both ends.
        if (p == 0 || p % 997 == 0 || (p >= 9990 && p <= 10010) || p == 12000) {
            GotoPosition(b, p, false, true);
            EXPECT_EQ(b.cursor.pos, p);
            EXPECT_EQ(b.cursor.column, expected) << p;
            EXPECT_TRUE(PositionsAreSound(b, line + "\nx"));
        }
        if (p < 12000) expected = line[static_cast<std::size_t>(p)] == '\t' ? NextTabColumn(expected) : expected + 1;
    }
    // Back from the line end to every tested column, and over the tabs.
    for (Column c : {expected, Column{10006}, Column{10001}, Column{10000}, Column{9999}, Column{12}, Column{1}}) {
        LineEnd(b);
        b.cursor.column = c;
        // Mode 2 never lands right of the asked column, and the column it lands on must match a
        // fresh ColumnOfPosition from the line start.
        CursorToColumn(b, 2);
        EXPECT_LE(b.cursor.column, c);
        EXPECT_EQ(ColumnOfPosition(b, 0, b.cursor.pos), b.cursor.column) << c;
        EXPECT_TRUE(PositionsAreSound(b, line + "\nx"));
    }
}

TEST_F(GeometryTest, ColumnAndLeftColumnStayWithinTheLimit)
{
    EditBuffer b;
    // From kMaxColumn - 1, one ColumnRight moves and returns 1; the next returns 0 and the column
    // stays at kMaxColumn.
    b.cursor.column = kMaxColumn - 1;
    EXPECT_EQ(ColumnRight(b), 1);
    EXPECT_EQ(ColumnRight(b), 0);
    EXPECT_EQ(b.cursor.column, kMaxColumn);
    // Scrolling twice by kMaxColumn either way clamps leftColumn to kMaxColumn, then to 0.
    ScrollColumns(b, kMaxColumn, false);
    ScrollColumns(b, kMaxColumn, false);
    EXPECT_EQ(b.view.leftColumn, kMaxColumn);
    ScrollColumns(b, -kMaxColumn, false);
    ScrollColumns(b, -kMaxColumn, false);
    EXPECT_EQ(b.view.leftColumn, 0);
    // ColumnLeft and ColumnHome return 1 when they move; at column 1, ColumnLeft returns 0.
    EXPECT_EQ(ColumnLeft(b), 1);
    EXPECT_EQ(ColumnHome(b), 1);
    EXPECT_EQ(ColumnLeft(b), 0);
}

TEST_F(GeometryTest, NextAndPrevLineAtTheEnds)
{
    EditBuffer b;
    LoadText(b, "a\nb\nc");
    // Moves return 1 when the line changes and 0 at the first or last line. The refused NextLine
    // leaves the cursor at position 4, the start of "c".
    EXPECT_EQ(PrevLine(b), 0);
    EXPECT_EQ(NextLine(b), 1);
    EXPECT_EQ(NextLine(b), 1);
    EXPECT_EQ(b.cursor.pos, 4);
    EXPECT_EQ(NextLine(b), 0);
    EXPECT_EQ(b.cursor.pos, 4);
    EXPECT_EQ(PrevLine(b), 1);
    EXPECT_EQ(b.cursor.pos, 2);
}

TEST_F(GeometryTest, GotoLineKeepsColumnAndStopsAtLastLine)
{
    std::string text;
    for (int i = 1; i <= 40000; ++i) text += "line " + std::to_string(i) + "\n";
    EditBuffer b;
    LoadText(b, text);
    b.cursor.column = 3;
    GotoLine(b, 30000, true);
    EXPECT_EQ(b.cursor.line, 30000);
    EXPECT_EQ(b.cursor.column, 3);
    EXPECT_TRUE(PositionsAreSound(b, text));
    GotoLine(b, 99999, true);
    EXPECT_EQ(b.cursor.line, 40001);
    EXPECT_EQ(b.cursor.pos, static_cast<Pos>(text.size()));
    GotoLine(b, 12, true);
    EXPECT_EQ(b.cursor.line, 12);
    EXPECT_TRUE(PositionsAreSound(b, text));
    GotoLine(b, -4, false);
    EXPECT_EQ(b.cursor.line, 1);
}

TEST_F(GeometryTest, ScrollLinesStopsAtBothEnds)
{
    std::string text;
    for (int i = 0; i < 100; ++i) text += "x\n";
    EditBuffer b;
    LoadText(b, text);
    ScrollLines(b, 1000, false);
    EXPECT_EQ(b.view.topLine, 101);
    EXPECT_EQ(b.view.topPos, 200);
    ScrollLines(b, -5, false);
    EXPECT_EQ(b.view.topLine, 96);
    EXPECT_EQ(b.view.topPos, 190);
    ScrollLines(b, -1000, false);
    EXPECT_EQ(b.view.topLine, 1);
    EXPECT_EQ(b.view.topPos, 0);
}

TEST_F(GeometryTest, EnsureCursorVisibleScrollsTheLeastAmount)
{
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string(200, 'a') + "\n";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 10;
    b.view.columns = 50;
    GotoLine(b, 30, false);
    b.cursor.column = 120;
    CursorToColumn(b, 1);
    EnsureCursorVisible(b, false, false);
    EXPECT_EQ(b.view.topLine, 21);
    EXPECT_EQ(b.view.leftColumn, 70);
    GotoLine(b, 5, false);
    b.cursor.column = 3;
    CursorToColumn(b, 1);
    EnsureCursorVisible(b, false, false);
    EXPECT_EQ(b.view.topLine, 5);
    EXPECT_EQ(b.view.leftColumn, 2);
}

TEST_F(GeometryTest, HexViewFollowsCursor)
{
    EditBuffer b;
    LoadText(b, std::string(1000, 'h'));
    b.hexMode = 1;
    b.hex.rows = 4;
    // The numbers fit 16 bytes a row: position 100 is in row 6, and top 48 (row 3) shows rows 3 to
    // 6 in the 4 rows. Scrolling far down stops at 992, where the last row of 1000 bytes starts.
    GotoPosition(b, 100, false, false);  // row 6
    EnsureCursorVisible(b, false, false);
    EXPECT_EQ(b.hex.top, 48);
    ScrollHexRows(b, 1000, false);
    EXPECT_EQ(b.hex.top, 992);
    ScrollHexRows(b, -1000, false);
    EXPECT_EQ(b.hex.top, 0);
}

TEST_F(GeometryTest, RestoreSlotOfFreeSlotDoesNothing)
{
    EditBuffer b;
    LoadText(b, "abc");
    GotoPosition(b, 2, false, true);
    // Slot 4 was never saved and 99 is out of range; both return 0 and leave the cursor at
    // position 2.
    EXPECT_EQ(RestoreSlot(b, 4, true), 0);
    EXPECT_EQ(b.cursor.pos, 2);
    EXPECT_EQ(RestoreSlot(b, 99, true), 0);
}

TEST_F(GeometryTest, RestoredSlotColumnFollowsShiftedPosition)
{
    // After an indent the slot's position moved but its column did not.
    EditBuffer b;
    LoadText(b, "abcdef\n");
    GotoPosition(b, 3, false, true);
    SaveSlot(b, kGeneralSaveSlot);
    // Four spaces before the saved position 3 move it to 7. Its column follows the new position,
    // 8, not the saved 4.
    InsertText(b, 0, "    ", 4, 1);
    RestoreSlot(b, kGeneralSaveSlot, true);
    EXPECT_EQ(b.cursor.pos, 7);
    EXPECT_EQ(b.cursor.column, 8);
    // A virtual column at the line end survives.
    b.cursor.column = 30;
    CursorToColumn(b, 1);
    SaveSlot(b, 3);
    GotoPosition(b, 0, false, true);
    RestoreSlot(b, 3, false);
    EXPECT_EQ(b.cursor.column, 30);
    EXPECT_EQ(b.cursor.pos, 10);
}

TEST_F(GeometryTest, RestoreSlotBringsBackView)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "row\n";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 10;
    GotoLine(b, 150, true);
    SaveSlot(b, 0);
    const LineNo top = b.view.topLine;
    GotoLine(b, 1, true);
    RestoreSlot(b, 0, true);
    EXPECT_EQ(b.view.topLine, top);
    EXPECT_EQ(b.cursor.line, 150);
    EXPECT_TRUE(PositionsAreSound(b, text));
}

}  // namespace
}  // namespace tev
