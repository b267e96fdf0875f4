// Markers, the saved-position stack, bracket matching, jumps, error lines,
// line alignment and the date language.
#include <gtest/gtest.h>

#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/DateFormat.h"
#include "settings/Settings.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingHost.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// The same setup as the paragraph cases: each case is one CommandFixture, and the program state is
// reset after each.
class Positions : public ::testing::TestWithParam<CommandFixture> {
protected:
    void TearDown() override { ResetProgramState(); }
};

TEST_P(Positions, Run)
{
    EXPECT_TRUE(RunFixture(GetParam()));
}

// It has the same name as the helper in the other test file, but each sits in its own anonymous
// namespace, so the two do not collide.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Markers, Positions,
    ::testing::Values(
        CommandFixture{"MarkerReturnsToItsText", "", "a|bc\ndef", V{"SetMarker3", "CursorDown", "MoveToMarker3"},
                       "a|bc\ndef"},
        CommandFixture{"MarkerFollowsTextInsertedAbove", "", "abc\nd|ef",
                       V{"SetMarker1", "CursorDocStart", "Type:xy", "MoveToMarker1"}, "xyabc\nd|ef"},
        CommandFixture{"MarkerFollowsLinesDeletedAbove", "", "abc\nxyz\nd|ef",
                       V{"SetMarker0", "CursorDocStart", "DeleteLine", "MoveToMarker0"}, "xyz\nd|ef"},
        CommandFixture{"AnUnsetMarkerDoesNothing", "", "ab|c", V{"MoveToMarker5"}, "ab|c"},
        CommandFixture{"APushOverwritesMarkerOne", "", "a|bc\ndef",
                       V{"SetMarker1", "CursorDown", "SavePos", "CursorDocStart", "MoveToMarker1"}, "abc\nd|ef"},
        // Three pushes: next visits slots 1, 2, 0; previous from 0 goes to 2.
        CommandFixture{"NextPositionWrapsRound", "", "|a\nb\nc\nd",
                       V{"SavePos", "CursorDown", "SavePos", "CursorDown", "SavePos", "CursorDown", "MoveToNextPos",
                         "MoveToNextPos", "MoveToNextPos"},
                       "|a\nb\nc\nd"},
        CommandFixture{"PreviousPositionFromTheFirstGoesToTheLast", "", "|a\nb\nc\nd",
                       V{"SavePos", "CursorDown", "SavePos", "CursorDown", "SavePos", "CursorDocEnd", "MoveToPrevPos"},
                       "a\nb\n|c\nd"}),
    fixtureName);

// Matching counts only brackets of the same kind, so the '(' in "{a(b}" is skipped. An unmatched
// opening bracket goes to the end of the text, and an unmatched closing one goes to the start.
const CommandFixture kBracketsPositionsCases[] = {
        CommandFixture{"OpeningFindsItsNestedPartner", "", "a|(b(c)d)e", V{"BracketMatch"}, "a(b(c)d|)e"},
        CommandFixture{"ClosingFindsItsPartnerBackwards", "", "a(b(c)d|)e", V{"BracketMatch"}, "a|(b(c)d)e"},
        CommandFixture{"OtherBracketsDoNotCount", "", "|{a(b}", V{"BracketMatch"}, "{a(b|}"},
        CommandFixture{"UnmatchedOpeningGoesToTheEnd", "", "|{ab", V{"BracketMatch"}, "{ab|"},
        CommandFixture{"UnmatchedClosingGoesToTheStart", "", "ab|)", V{"BracketMatch"}, "|ab)"},
        CommandFixture{"NoBracketNoMove", "", "a|bc", V{"BracketMatch"}, "a|bc"}};
INSTANTIATE_TEST_SUITE_P(
    Brackets, Positions,
    ::testing::ValuesIn(kBracketsPositionsCases),
    fixtureName);

// Lines count from 1. Positions are 0-based byte offsets that count the newline, so in "abc\ndef"
// position 5 falls before 'e'. -1 is taken as a cancel with no argument; other negative values are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Jumps, Positions,
    ::testing::Values(CommandFixture{"JumpToLine", "", "|a\nb\nc", V{"JumpToLine#3"}, "a\nb\n|c"},
                      CommandFixture{"JumpToPos", "", "|abc\ndef", V{"JumpToPos#5"}, "abc\nd|ef"},
                      CommandFixture{"MinusOneIsACancel", "", "a|bc", V{"JumpToLine#-1"}, "a|bc", 0,
                                     "refused: no argument"},
                      CommandFixture{"OtherNegativesAreRefused", "", "a|bc", V{"JumpToPos#-7"}, "a|bc", 0,
                                     "refused: bad argument"}),
    fixtureName);

// Right margin 80: a right-adjusted line ends in column 80, a centred one
// gets (80 - w) / 2 blanks before it.
const std::string kRightAdjusted = std::string(77, ' ') + "|abc";
// "abcd" is 4 wide, so it gets (80 - 4) / 2 = 38 blanks. In the line above, 77 blanks plus "abc"
// end at column 80.
const std::string kCentred = std::string(38, ' ') + "|abcd";
// The alignment commands drop the trailing blanks and tabs, and the cursor lands on the first
// character of the word. LeftAdjust changes only the cursor line. Undo restores the blanks, with
// the cursor on the first non-blank.
INSTANTIATE_TEST_SUITE_P(
    Alignment, Positions,
    ::testing::Values(
        CommandFixture{"RightAdjust", "nofill", "   ab|c\t\t",
                       V{"RightAdjustLine"}, kRightAdjusted.c_str()},
        CommandFixture{"Centre", "nofill", "  abcd|  ", V{"CenterLine"}, kCentred.c_str()},
        CommandFixture{"LeftAdjust", "", "   abc| \nx", V{"LeftAdjustLine"}, "|abc\nx"},
        CommandFixture{"AlignmentIsOneUndoStep", "", "   abc| \nx", V{"LeftAdjustLine", "Undo"}, "   |abc \nx"}),
    fixtureName);

TEST(ErrorLines, NextAndPreviousErrorWalkTheMarksInOrder)
{
    ResetProgramState();
    EditBuffer b;
    LoadText(b, "1\n2\n3\n4\n5\n6");
    b.errorMarks = {{2, "e2"}, {5, "e5"}};
    ASSERT_EQ(RunNamed(b, "NextError"), CommandStatus::Done);
    EXPECT_EQ(b.cursor.line, 2);
    RunNamed(b, "NextError");
    EXPECT_EQ(b.cursor.line, 5);
    RunNamed(b, "NextError");
    EXPECT_EQ(b.cursor.line, 5);
    RunNamed(b, "PrevError");
    EXPECT_EQ(b.cursor.line, 2);
    ResetProgramState();
}

TEST(SavedPositions, TheSixteenthPushIsRefusedInTheStatusLine)
{
    ResetProgramState();
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "abc");
    // The stack holds 15 positions. The sixteenth push is refused with a status message, and the
    // count stays at 15.
    b.host = &host;
    for (int i = 0; i < 15; ++i) RunNamed(b, "SavePos");
    EXPECT_EQ(host.count("showStatusMessage Can't push more!"), 0);
    RunNamed(b, "SavePos");
    EXPECT_EQ(host.count("showStatusMessage Can't push more!"), 1);
    EXPECT_EQ(b.savedPositionCount, 15);
    // host is declared after b and so destroyed first, so clearing the pointer keeps b from
    // holding a dangling one.
    b.host = nullptr;
    ResetProgramState();
}

struct DateCase {
    const char* format;
    const char* expected;
};

// Thursday, 5 March 1998.
TEST(DateFormat, EveryCodeOfTheLanguage)
{
    // Day, month, year, then a weekday field that the formatter shows as Thu or Thursday.
    const CalendarDate day{5, 3, 1998, 4};
    // Upper-case codes are runs of one letter: D and M alone give no padding, two or more give two
    // digits, YY gives 2 year digits, YYY gives 3, and Y or six Ys give 4. Lower-case letters and
    // other characters are copied as they are. W and V give the short and full weekday, A and F
    // the short and full month.
    const DateCase cases[] = {
        {"DD.MM.YYYY", "05.03.1998"}, {"D/M/YY", "5/3/98"},      {"YYY", "998"},   {"DDD", "05"},
        {"W, D. F Y", "Thu, 5. Mars 1998"}, {"d-m-y", "d-m-y"},   {"", ""},         {"V A", "Thursday Mar"},
        {"YYYYYY", "1998"},           {"MMMMM", "03"},       {"M", "3"},       {"Y", "1998"},
    };
    for (const DateCase& c : cases) EXPECT_EQ(FormatDate(c.format, day), c.expected) << c.format;
    EXPECT_EQ(FormatDate("A", CalendarDate{1, 10, 2000, 0}), "Oct");
    EXPECT_EQ(FormatDate("A", CalendarDate{1, 12, 2000, 0}), "Dec");
    // The output grows: 48 full month names are far past any fixed field.
    const std::string many(48, 'F');
    // The full name of month 9 is 9 characters, so 48 copies give 432 characters.
    EXPECT_EQ(FormatDate(many, CalendarDate{1, 9, 2000, 0}).size(), 48u * 9u);
}

TEST(DateFormat, InsertDateTypesTheFormattedDate)
{
    ResetProgramState();
    EditBuffer b;
    LoadText(b, "ab");
    GotoPosition(b, 1, true, true);
    // The '<' and '>' pass through unchanged, and the result is inserted at byte 1, between 'a'
    // and 'b'.
    ASSERT_EQ(RunNamed(b, "InsertDate=<YYYY>"), CommandStatus::Done);
    const std::string year = FormatDate("YYYY", Today());
    EXPECT_EQ(TextOf(b), "a<" + year + ">b");
    ResetProgramState();
}

}  // namespace
}  // namespace tev::test
