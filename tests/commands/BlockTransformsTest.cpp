// Indent, unindent, case and blank conversion of blocks, and line drawing,
// on small texts (see CommandRunner.h for the notation).
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/TextStore.h"
#include "commands/BlockTransforms.h"
#include "commands/LineDrawing.h"
#include "tests/commands/CommandRunner.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Runs each CommandFixture through RunFixture; Prepare writes the options into the global
// settings, so TearDown resets them to keep one case's indent, tab or style setting from reaching
// the next case.
class TransformTable : public ::testing::TestWithParam<CommandFixture> {
protected:
    void TearDown() override { ResetProgramState(); }
};

TEST_P(TransformTable, Runs)
{
    // RunFixture returns an AssertionResult carrying the got and wanted marked texts, so a failing
    // case shows both in the message.
    EXPECT_TRUE(RunFixture(GetParam()));
}

// Names each generated test after the fixture's own name, so every name within one instantiation
// must be unique and made of letters, digits or underscores.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    return info.param.name;
}

// Each case gives a name, the options, the marked text before, the commands, and the marked text
// after. In IndentWithOptimalFill the six spaces put y at column 7; indenting by 4 moves it to
// column 11, and with tab=8 that is one tab to column 9 plus two spaces. IndentLeavesBlankLines
// shows that both an empty line and a line of blanks only are left as they are. In the column
// cases two blanks go in at the block's left column on every line, which moves the block's start
// two bytes to the right.
const CommandFixture kIndentTransformTableCases[] = {
        CommandFixture{"IndentLines", "persistent indent=4 nofill", "[a\n  b\n        c\n]|", V{"IndentBlock"},
                       "[    a\n      b\n            c\n]|"},
        CommandFixture{"IndentWithOptimalFill", "persistent indent=4 tab=8", "x\n[      y\n]|", V{"IndentBlock"},
                       "x\n[\t  y\n]|"},
        CommandFixture{"IndentLeavesBlankLines", "persistent indent=2 nofill", "[a\n\n  \nb]|", V{"IndentBlock"},
                       "[  a\n\n  \n  b]|"},
        CommandFixture{"IndentIsOneUndoStep", "persistent indent=2 nofill", "[a\nb]|", V{"IndentBlock", "Undo"},
                       "|a\nb"},
        CommandFixture{"IndentWithoutBlock", "indent=4", "  |a\nb", V{"IndentBlock"}, "  |a\nb"},
        CommandFixture{"UnindentWithoutBlock", "indent=4", "  |a\nb", V{"UnindentBlock"}, "  |a\nb"},
        CommandFixture{"Unindent", "persistent indent=4 nofill", "[  a\n      b\nc\n]|", V{"UnindentBlock"},
                       "[a\n  b\nc\n]|"},
        CommandFixture{"IndentColumnBlock", "persistent columns indent=2 nofill", "a[bc\nde]f", V{"IndentBlock"},
                       "|a  [bc\nd  e]f"},
        CommandFixture{"UnindentColumnBlock", "persistent columns indent=2 nofill", "a    [bc\nd    e]f",
                       V{"UnindentBlock"}, "|a  [bc\nd  e]f"}};
INSTANTIATE_TEST_SUITE_P(
    Indent, TransformTable,
    ::testing::ValuesIn(kIndentTransformTableCases),
    fixtureName);

// Case changes touch ASCII letters only: digits stay, and bytes above 0x7F are unchanged in
// NonAsciiStays. In the column cases the rectangle runs from the smaller corner column up to, but
// not including, the larger one, whichever corner comes first. In ColumnBlock the corners are at
// columns 3 and 2, so only column 2 of each line is upper-cased; in ColumnBlockRightToLeft they
// are at 4 and 2, so columns 2 and 3 are.
const CommandFixture kCaseTransformTableCases[] = {
        CommandFixture{"Upper", "persistent", "x[ab1C]|d", V{"BlockToUpper"}, "x[AB1C]|d"},
        CommandFixture{"Lower", "persistent", "x[AB1c]|D", V{"BlockToLower"}, "x[ab1c]|D"},
        CommandFixture{"Toggle", "persistent", "[aB1]|", V{"BlockToggle"}, "[Ab1]|"},
        CommandFixture{"NonAsciiStays", "persistent", "[a\xE4\xC4]|", V{"BlockToUpper"}, "[A\xE4\xC4]|"},
        CommandFixture{"CaseIsOneUndoStep", "persistent", "[ab\ncd]|", V{"BlockToUpper", "Undo"}, "ab\ncd|"},
        CommandFixture{"CaseWithoutBlock", "", "ab|c", V{"BlockToUpper"}, "ab|c"},
        CommandFixture{"ColumnBlock", "persistent columns", "|ab[c\nd]ef", V{"BlockToUpper"}, "|aB[c\nd]Ef"},
        CommandFixture{"ColumnBlockRightToLeft", "persistent columns", "|abc[d\ne]fgh", V{"BlockToUpper"},
                       "|aBC[d\ne]FGh"}};
INSTANTIATE_TEST_SUITE_P(
    Case, TransformTable,
    ::testing::ValuesIn(kCaseTransformTableCases),
    fixtureName);

const CommandFixture kBlanksTransformTableCases[] = {
        CommandFixture{"TabFix", "persistent tab=8", "[                x]|", V{"BlockTabFix"}, "[\t\tx]|"},
        CommandFixture{"SpaceFix", "persistent tab=8", "[\t\tx]|", V{"BlockSpaceFix"}, "[                x]|"},
        CommandFixture{"TabFixKeepsWidth", "persistent tab=4", "[ab    c  d\n   e]|", V{"BlockTabFix"},
                       "[ab\t  c\t d\n   e]|"},
        CommandFixture{"TabFixOnlyInsideTheBlock", "persistent tab=4", "        [a  ]|        b", V{"BlockTabFix"},
                       "        [a  ]|        b"},
        CommandFixture{"TabFixColumnBlock", "persistent columns tab=4", "a[       b\nc    ]   d", V{"BlockTabFix"},
                       "|a[\t    b\nc\t ]   d"},
        CommandFixture{"BlankFixIsOneUndoStep", "persistent tab=8", "[\tx\n\ty]|", V{"BlockSpaceFix", "Undo"},
                       "\tx\n\ty|"},
        CommandFixture{"BlankFixWithoutBlock", "tab=8", "\t|x", V{"BlockSpaceFix"}, "\t|x"}};
INSTANTIATE_TEST_SUITE_P(
    Blanks, TransformTable,
    ::testing::ValuesIn(kBlanksTransformTableCases),
    fixtureName);

// Drawing writes a line character into the cursor cell and then moves the cursor, as Asterisks
// shows: c becomes the asterisk and the cursor steps left. The sixth field, when given, is the
// expected cursor column, needed where the cursor ends past the end of its line. In
// FreeColumnFilledWithSpaces the eighth field starts the cursor at column 10 of an empty line, and
// the empty string as the status skips the status check. Without utf8 a line is written as one
// byte, the same byte that stands before it in CodePageBytesStayBytes.
const CommandFixture kDrawingTransformTableCases[] = {
        CommandFixture{"RightThreeTimesThenDown", "style=1", "|",
                       V{"DrawRight", "DrawRight", "DrawRight", "DrawDown"}, "\xC4\xC4\xC4\xBF\n|", 4},
        CommandFixture{"CrossingMakesACross", "style=1", " \xB3\n\xC4|\n \xB3", V{"DrawRight"},
                       " \xB3\n\xC4\xC5|\n \xB3"},
        CommandFixture{"UpOnFirstLineOpensALineAndDrawsBelowIt", "style=2", "a|b", V{"DrawUp"}, "|\na\xBA", 2},
        CommandFixture{"FreeColumnFilledWithSpaces", "style=1", "|", V{"DrawRight"}, "         \xC4|", 0, "", 10},
        CommandFixture{"AsciiCrossing", "style=3", "a\n-|--", V{"DrawDown"}, "a\n-+-\n|", 2},
        CommandFixture{"Asterisks", "style=4", "ab|cd", V{"DrawLeft"}, "a|b*d"},
        CommandFixture{"FrameWithoutBlock", "style=1", "ab|", V{"FrameBlock"}, "ab|"},
        // A UTF-8 document holds the lines as box-drawing characters and
        // reads them back as neighbours.
        CommandFixture{"Utf8RightThreeTimesThenDown", "style=1 utf8", "|",
                       V{"DrawRight", "DrawRight", "DrawRight", "DrawDown"}, "\u2500\u2500\u2500\u2510\n|", 4},
        CommandFixture{"Utf8CrossingMakesACross", "style=1 utf8", " \u2502\n\u2500|\n \u2502", V{"DrawRight"},
                       " \u2502\n\u2500\u253C|\n \u2502"},
        CommandFixture{"Utf8UpOnFirstLineOpensALineAndDrawsBelowIt", "style=2 utf8", "a|b", V{"DrawUp"},
                       "|\na\u2551", 2},
        CommandFixture{"Utf8RightJoinsTheLineAbove", "style=1 utf8", "\u00E9\u2502\n\u00E9|", V{"DrawRight"},
                       "\u00E9\u2502\n\u00E9\u2514|"},
        CommandFixture{"Utf8AsciiCrossing", "style=3 utf8", "a\n-|--", V{"DrawDown"}, "a\n-+-\n|", 2},
        CommandFixture{"Utf8OverwritesAWholeCharacter", "style=2 utf8", "|\u00E9\u4E2Dx", V{"DrawRight", "DrawRight"},
                       "\u2550\u2550|x"},
        CommandFixture{"Utf8StrayByteIsNoLine", "style=1 utf8", "\xC4|", V{"DrawRight"}, "\xC4\u2500|"},
        CommandFixture{"CodePageBytesStayBytes", "style=1", "\xC4|", V{"DrawRight"}, "\xC4\xC4|"}};
INSTANTIATE_TEST_SUITE_P(
    Drawing, TransformTable,
    ::testing::ValuesIn(kDrawingTransformTableCases),
    fixtureName);

// Fixture for the tests that set buffer fields or settings by hand between Prepare and the
// command.
class Transforms : public ::testing::Test {
protected:
    void TearDown() override { ResetProgramState(); }
};

// The block's right corner is moved from column 4 to column 3. Unindenting by 4 can only take the
// two leading blanks, and 3 minus 4 would fall below column 1, so both corners must stay at column
// 1 or more.
TEST_F(Transforms, UnindentNeverTakesTheCornersBelowColumnOne)
{
    EditBuffer b;
    Prepare(b, "persistent columns indent=4", "[  a\n  b]", 0);
    b.block.end.column = 3;
    ASSERT_EQ(RunNamed(b, "UnindentBlock"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "a\nb");
    EXPECT_GE(b.block.begin.column, 1);
    EXPECT_GE(b.block.end.column, 1);
}

TEST_F(Transforms, DrawingLeavesInsertAndFillSettingsAlone)
{
    EditBuffer b;
    Prepare(b, "style=1", "|", 0);
    b.cursor.column = 10;
    gSettings.OptimalFill = 1;
    gSettings.InsertMode = 1;
    int seenInsert = -1;
    // Nothing reads the settings flipped meanwhile: they hold before and after.
    ASSERT_EQ(RunNamed(b, "DrawRight"), CommandStatus::Done);
    seenInsert = gSettings.InsertMode;
    EXPECT_EQ(seenInsert, 1);
    EXPECT_EQ(gSettings.OptimalFill, 1);
    // The cursor at column 10 of an empty line is reached with nine plain spaces even though
    // OptimalFill is 1, and the drawn line byte follows them.
    EXPECT_EQ(TextOf(b), std::string(9, ' ') + "\xC4");
}

// The corners of a frame around a 4 by 3 column block in each style, the
// block marked from either corner.
struct FrameCase {
    int style;
    // Expected byte at each corner and edge for one style; unsigned so that it compares equal to
    // the unsigned char read back from the text, whatever the signedness of char.
    unsigned char topLeft, topRight, bottomRight, bottomLeft, horizontal, vertical;
};

class FrameCorners : public ::testing::TestWithParam<FrameCase> {
protected:
    void TearDown() override { ResetProgramState(); }
};

// Runs twice: once with the block marked from top-left to bottom-right, and once mirrored, with
// the begin corner at the top right and the end corner at the bottom left. Every corner must land
// in the same cell either way.
TEST_P(FrameCorners, DrawsTheRectangle)
{
    const FrameCase c = GetParam();
    for (const bool backwards : {false, true}) {
        EditBuffer b;
        // Corners (1,2)-(3,6): columns 2..5 of lines 1..3.
        Prepare(b, "persistent columns style=" + std::to_string(c.style),
                backwards ? "xxxx[xxx\nxxxxxxx\nx]xxxxxx" : "x[xxxxxx\nxxxxxxx\nxxxxx]xx", 0);
        // The corner columns are set by hand to 6 and 2, the mirror of the forward block's 2 and
        // 6.
        if (backwards) {
            b.block.begin.column = 6;
            b.block.end.column = 2;
        }
        ASSERT_EQ(RunNamed(b, "FrameBlock"), CommandStatus::Done);
        const std::string t = TextOf(b);
        const auto at = [&](int line, int column) { return static_cast<unsigned char>(t[static_cast<std::size_t>((line - 1) * 8 + column - 1)]); };
        // Three lines of seven bytes plus two line feeds make 23, so the frame only overwrites
        // cells and inserts nothing.
        ASSERT_EQ(t.size(), 23u) << t;
        EXPECT_EQ(at(1, 2), c.topLeft) << backwards;
        EXPECT_EQ(at(1, 5), c.topRight) << backwards;
        EXPECT_EQ(at(3, 5), c.bottomRight) << backwards;
        EXPECT_EQ(at(3, 2), c.bottomLeft) << backwards;
        EXPECT_EQ(at(1, 3), c.horizontal);
        EXPECT_EQ(at(3, 4), c.horizontal);
        EXPECT_EQ(at(2, 2), c.vertical);
        EXPECT_EQ(at(2, 5), c.vertical);
        // A cell inside the frame and cells left and right of it keep their x.
        EXPECT_EQ(at(2, 3), 'x');
        EXPECT_EQ(at(1, 1), 'x');
        EXPECT_EQ(at(1, 6), 'x');
    }
}

// One case per draw style; the bytes each style draws are given as they stand.
INSTANTIATE_TEST_SUITE_P(Styles, FrameCorners,
                         ::testing::Values(FrameCase{kDrawSingle, 0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3},
                                           FrameCase{kDrawDouble, 0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA},
                                           FrameCase{kDrawAscii, '+', '+', '+', '+', '-', '|'},
                                           FrameCase{kDrawAsterisk, '*', '*', '*', '*', '*', '*'}));

// A column block framed in double lines in a UTF-8 document: the corners
// and edges as box-drawing characters.
TEST_F(Transforms, Utf8FrameHasBoxDrawingCorners)
{
    EditBuffer b;
    const std::string row(12, 'x');
    Prepare(b, "persistent columns style=2 utf8", "x[" + row.substr(1) + "\n" + row + "\n" + row + "\n" +
                                                     row.substr(0, 10) + "]" + row.substr(10), 0);
    ASSERT_EQ(RunNamed(b, "FrameBlock"), CommandStatus::Done);
    // The block covers columns 2 to 10 of the four lines, so the frame has corners at columns 2
    // and 10, seven edge characters between them, and two x left over on each line. Every
    // multi-byte character replaces exactly one x.
    const std::string edge = "\u2550\u2550\u2550\u2550\u2550\u2550\u2550";
    EXPECT_EQ(TextOf(b), "x\u2554" + edge + "\u2557xx\n"
                         "x\u2551xxxxxxx\u2551xx\n"
                         "x\u2551xxxxxxx\u2551xx\n"
                         "x\u255A" + edge + "\u255Dxx");
}

TEST_F(Transforms, BlankFillUsesTabsOnlyWhereAWholeTabFits)
{
    // With tab=8 the stops are at 1, 9, 17. So 1 to 17 is two tabs; 7 to 11 is a tab to 9 and then
    // two spaces; 10 to 12 reaches no stop and is spaces only; without tabs, 1 to 17 is sixteen
    // spaces.
    gSettings.TabSize = 8;
    EXPECT_EQ(BlankFill(1, 17, true), "\t\t");
    EXPECT_EQ(BlankFill(1, 17, false), std::string(16, ' '));
    EXPECT_EQ(BlankFill(7, 11, true), "\t  ");
    EXPECT_EQ(BlankFill(10, 12, true), "  ");
}

}  // namespace
}  // namespace tev::test
