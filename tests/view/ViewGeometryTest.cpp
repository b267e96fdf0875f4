#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "tests/support/BufferCheck.h"
#include "view/CodePage.h"
#include "view/ViewGeometry.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

class ViewGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    EditBuffer b;
    CellMetrics m{16, 4, 8};
};

TEST_F(ViewGeometryTest, TinyWindowKeepsOneRowAndColumn)
{
    EXPECT_EQ(RowsThatFit(5, m), 1);
    EXPECT_EQ(ColumnsThatFit(3, m), 1);
    // The inset is taken off before the rows and columns.
    EXPECT_EQ(RowsThatFit(404, m), 25);
    EXPECT_EQ(RowsThatFit(403, m), 24);
    EXPECT_EQ(ColumnsThatFit(652, m), 81);
    EXPECT_EQ(ColumnsThatFit(651, m), 80);
}

TEST_F(ViewGeometryTest, TheInsetLiesBeforeTheFirstColumnAndRow)
{
    struct Case {
        int x, y;
        int row, column;
    } cases[] = {
        {0, 0, 0, 0},      // in the inset: the first cell
        {3, 3, 0, 0},
        {4, 4, 0, 0},      // the first cell's corner
        {11, 19, 0, 0},    // its far corner
        {12, 20, 1, 1},
        {21, 37, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellAt(c.x, c.y, m).row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(CellAt(c.x, c.y, m).column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(PointerCell(c.x, c.y, m).row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(PointerCell(c.x, c.y, m).column, c.column) << c.x << "," << c.y;
    }
    // The pointer beyond the window: less than a cell out is the edge's
    // cell, further out the one beyond.
    EXPECT_EQ(PointerCell(-3, -11, m).column, 0);
    EXPECT_EQ(PointerCell(-3, -11, m).row, 0);
    EXPECT_EQ(PointerCell(-5, -13, m).column, -1);
    EXPECT_EQ(PointerCell(-5, -13, m).row, -1);
    EXPECT_EQ(CellLeft(0, m), 4);
    EXPECT_EQ(CellTop(2, m), 36);

    // The caret in the first cell stands at the inset.
    test::LoadText(b, "abc\n");
    EXPECT_EQ(CaretGeometry(b, m, true, 50, 100).x, 4);
    EXPECT_EQ(CaretGeometry(b, m, true, 50, 50).y, 4 + 8);
}

TEST_F(ViewGeometryTest, CaretShapeAndPlace)
{
    test::LoadText(b, "abc\ndef\n");
    GotoPosition(b, 6, false, true);  // line 2, column 3
    CaretRect r = CaretGeometry(b, m, true, 50, 100);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 16);
    EXPECT_EQ(r.x, 4 + 16);
    EXPECT_EQ(r.y, 4 + 16);
    r = CaretGeometry(b, m, false, 100, 100);
    EXPECT_EQ(r.width, 8);
    b.hexMode = 1;
    b.hex.caretPart = 1;
    b.hex.nibble = 1;
    r = CaretGeometry(b, m, true, 50, 100);
    EXPECT_EQ(r.x, 4 + (6 * 3 + 1 + 8) * 8);
}

TEST_F(ViewGeometryTest, CaretFarOutOfTheWindowStaysJustOutside)
{
    test::LoadText(b, "x");
    b.view.columns = 80;
    b.cursor.column = kMaxColumn;
    EXPECT_EQ(CaretGeometry(b, m, true, 50, 100).x, 4 + 81 * 8);
    b.view.leftColumn = kMaxColumn - 1;
    b.cursor.column = 1;
    EXPECT_EQ(CaretGeometry(b, m, true, 50, 100).x, 4 - 8);
}

TEST_F(ViewGeometryTest, HorizontalExtentReachesTheWidestLineInTheWindow)
{
    // The widest of the window's lines counts, not those below it; a tab
    // counts as a whole tab stop.
    test::LoadText(b, "short\n" + std::string(250000, 'w') + "\n\t\tmid\n" + std::string(900000, 'h'));
    b.view.rows = 3;
    b.view.columns = 80;
    EXPECT_EQ(HorizontalExtent(b), 250001);
    ScrollLines(b, 2, false);
    EXPECT_EQ(HorizontalExtent(b), 900001);
    ScrollLines(b, 1, false);
    // The cursor's column and the left column count too.
    b.cursor.column = 1000000;
    EXPECT_EQ(HorizontalExtent(b), 1000000);
    b.view.leftColumn = kMaxColumn - 10;
    EXPECT_EQ(HorizontalExtent(b), kMaxColumn);
}

TEST_F(ViewGeometryTest, ScrollPositionsAndThumb)
{
    test::LoadText(b, "one line");
    EXPECT_EQ(VerticalScrollPosition(b), 0);
    EXPECT_EQ(VerticalThumb(b), 10000);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "x\n";
    test::LoadText(b, text);
    b.view.rows = 20;
    ScrollLines(b, 500, false);
    EXPECT_EQ(VerticalScrollPosition(b), 5000);
    EXPECT_EQ(VerticalThumb(b), 20 * 10000 / 1001);
    EXPECT_EQ(SliderTrackDelta(b, 10000), 1000 - 501 + 1);
}

TEST_F(ViewGeometryTest, StatusTexts)
{
    test::LoadText(b, std::string(40, 'q'));
    EXPECT_EQ(PositionText(b), "    1:     1");
    b.cursor.column = 1234567890;
    EXPECT_EQ(PositionText(b), "1234567890:     1");
    b.cursor.column = 1;
    b.hexMode = 1;
    GotoPosition(b, 16, false, false);
    EXPECT_EQ(PositionText(b), "        16");
    EXPECT_EQ(ModifiedText(b, true), "R");
    EXPECT_EQ(ModifiedText(b, false), "");
    b.modified = 1;
    EXPECT_EQ(ModifiedText(b, false), "*");
    EXPECT_EQ(StatusMessageText(std::string(150, 'm')).size(), 99u);
}

TEST_F(ViewGeometryTest, HexReadoutIsLittleEndian)
{
    test::LoadText(b, std::string("\x01\x02\x03\x04\x05", 5));
    GotoPosition(b, 1, false, false);
    const HexReadout r = ReadoutAt(b);
    EXPECT_EQ(r.uchar, 2u);
    EXPECT_EQ(r.ushort, 0x0302u);
    EXPECT_EQ(r.ulong, 0x05040302u);
}

TEST(CodePageTest, TablesMapBothWays)
{
    const CodePageTable& cp850 = CodePageTable::For(850);
    EXPECT_EQ(cp850.toUnicode(0x41), U'A');
    EXPECT_EQ(cp850.toUnicode(0xC4), U'\u2500');  // box drawing, used by the Draw commands
    EXPECT_EQ(cp850.toUnicode(0x82), U'\u00E9');
    EXPECT_EQ(cp850.fromUnicode(U'\u00E9'), 0x82);
    EXPECT_FALSE(cp850.fromUnicode(U'\u4E2D'));
    EXPECT_EQ(CodePageTable::For(437).toUnicode(0xE1), U'\u00DF');
    EXPECT_EQ(ResolveCodePage(437), 437);
    EXPECT_NE(ResolveCodePage(-1), -1);
}

// Control bytes are drawn as the PC character set's pictures; the bytes
// themselves stay what they are, and typing a picture never makes one.
TEST(CodePageTest, ControlBytesShowAsPictures)
{
    for (int page : kSingleByteCodePages) {
        const CodePageTable& cp = CodePageTable::For(page);
        for (unsigned b : {0x00u, 0x01u, 0x07u, 0x1Bu, 0x1Fu, 0x7Fu}) {
            EXPECT_GE(cp.glyph(static_cast<unsigned char>(b)), 0xA0u) << page << " byte " << b;
            EXPECT_EQ(cp.toUnicode(static_cast<unsigned char>(b)), b) << page << " byte " << b;
        }
        EXPECT_EQ(cp.glyph(0x41), U'A');
    }
    const CodePageTable& cp850 = CodePageTable::For(850);
    EXPECT_EQ(cp850.glyph(0x01), U'\u263A');
    EXPECT_EQ(cp850.glyph(0x1A), U'\u2192');
    EXPECT_EQ(cp850.glyph(0x7F), U'\u2302');
    EXPECT_FALSE(cp850.fromUnicode(U'\u263A'));
}

}  // namespace
}  // namespace tev
