// Commands on UTF-8 texts: a character is one valid sequence of 2, 3 or 4
// bytes ("é", "→", "😀"), wide ones ("中", "😀") take two columns, and a byte
// outside any valid sequence ("\xFF", a cut "\xC3") is one character of
// its own.
#include <gtest/gtest.h>

#include "tests/commands/CommandRunner.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Value-parameterized fixture: each CommandFixture listed below becomes one case of the single
// test. GoogleTest runs TearDown even after a failed expectation, so every case ends with a
// program reset, whatever the case changed.
class Utf8Commands : public ::testing::TestWithParam<CommandFixture> {
protected:
    void TearDown() override { ResetProgramState(); }
};

// One test body serves every case. GoogleTest names each run prefix/suite.test/parameter, for
// example Motion/Utf8Commands.Runs/RightOverTwoBytes, so a failure points at its fixture.
TEST_P(Utf8Commands, Runs)
{
    EXPECT_TRUE(RunFixture(GetParam()));
}

// GoogleTest accepts parameter names of letters, digits and underscores only, and they must be
// unique within one instantiation. The CamelCase case names meet both rules, and a duplicate name
// is reported as an error when the cases are registered.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    return info.param.name;
}

// A hex escape swallows every hex digit after it, so "\xC3\xA9b" would read \xA9b as one escape.
// Splitting it into "\xC3\xA9" "b" keeps the b a character of its own. A following x or z is not a
// hex digit, so no split is needed there. Where a number follows the expected text, it agrees with
// the display column the cursor ends in. In RightThenLeftAcrossMixed there is a two-byte character
// of one column, then a three-byte wide one of two columns, then \xFF. Three steps right reach
// column 5, and one step left backs over \xFF to column 4. In DownIntoWideGoesAfterIt, column 2
// falls inside the first wide character, so the cursor lands after it, in column 3.
INSTANTIATE_TEST_SUITE_P(
    Motion, Utf8Commands,
    ::testing::Values(
        CommandFixture{"RightOverTwoBytes", "utf8", "a|\xC3\xA9" "b", V{"CursorRight"}, "a\xC3\xA9|b"},
        CommandFixture{"RightOverThreeBytes", "utf8", "|\xE2\x86\x92" "b", V{"CursorRight"}, "\xE2\x86\x92|b", 2},
        CommandFixture{"RightOverWideFourBytes", "utf8", "|\xF0\x9F\x98\x80x", V{"CursorRight"}, "\xF0\x9F\x98\x80|x", 3},
        CommandFixture{"RightOverInvalidByte", "utf8", "|\xFF\xC3\xA9", V{"CursorRight"}, "\xFF|\xC3\xA9", 2},
        CommandFixture{"RightOverCutSequence", "utf8", "|\xC3x", V{"CursorRight"}, "\xC3|x", 2},
        CommandFixture{"LeftOverWide", "utf8", "\xE4\xB8\xAD|x", V{"CursorLeft"}, "|\xE4\xB8\xADx", 1},
        CommandFixture{"LeftOverThreeBytes", "utf8", "a\xE2\x86\x92|", V{"CursorLeft"}, "a|\xE2\x86\x92"},
        CommandFixture{"RightThenLeftAcrossMixed", "utf8", "|\xD0\x9F\xE4\xB8\xAD\xFFz",
                       V{"CursorRight", "CursorRight", "CursorRight", "CursorLeft"}, "\xD0\x9F\xE4\xB8\xAD|\xFFz", 4},
        CommandFixture{"EndOfLineBeforeCrLf", "utf8", "|\xC3\xA9\xE4\xB8\xAD\r\nd", V{"CursorEndOfLine"},
                       "\xC3\xA9\xE4\xB8\xAD|\r\nd", 4},
        CommandFixture{"DownKeepsTheColumn", "utf8", "ab|c\n\xE4\xB8\xAD\xE4\xB8\xAD", V{"CursorDown"},
                       "abc\n\xE4\xB8\xAD|\xE4\xB8\xAD", 3},
        CommandFixture{"DownIntoWideGoesAfterIt", "utf8", "a|bc\n\xE4\xB8\xAD\xE4\xB8\xAD", V{"CursorDown"},
                       "abc\n\xE4\xB8\xAD|\xE4\xB8\xAD", 3},
        CommandFixture{"UpOverCyrillic", "utf8", "\xD0\x9F\xD1\x80\xD0\xB8\nabc|", V{"CursorUp"},
                       "\xD0\x9F\xD1\x80\xD0\xB8|\nabc", 4},
        CommandFixture{"WordRightOverAccents", "utf8", "|na\xC3\xAFve word", V{"CursorWordRight"},
                       "na\xC3\xAFve |word"},
        CommandFixture{"WordLeftOverCyrillic", "utf8", "x \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 |y",
                       V{"CursorWordLeft"}, "x |\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 y"},
        CommandFixture{"WordLeftFromInsideCjk", "utf8", "a \xE4\xB8\xAD\xE6\x96\x87|", V{"CursorWordLeft"},
                       "a |\xE4\xB8\xAD\xE6\x96\x87"},
        // Bytes of 0x80 and above are word bytes in a UTF-8 text, whatever
        // the separators of a single-byte code page say.
        CommandFixture{"WordRightOverHighSeparatorBytes", "utf8 highsep", "|ab\xC2\xAB" "cd ef", V{"CursorWordRight"},
                       "ab\xC2\xAB" "cd |ef"},
        CommandFixture{"WordLeftOverHighSeparatorBytes", "utf8 highsep", "ab\xC2\xBB" "cd |ef", V{"CursorWordLeft"},
                       "|ab\xC2\xBB" "cd ef"}),
    fixtureName);

// In DeleteCutSequenceAlone, \xE2 starts a three-byte sequence, but x breaks it after \x86. \xE2
// therefore goes alone, and \x86 stays as a character of its own. In TypeIntoVirtualColumn, the
// line ends at column 3 after a wide character, while the cursor sits at column 5. Typing first
// fills the gap with two spaces, and the cursor ends in column 6. In WrapMovesTheWordDown, the
// typed wide character brings the line to 2+2+1+2+2 = 9 columns, past a margin of 6. The last word
// moves down and the cursor ends at 1+2+2 = 5. WrapCountsCharacters holds 19 bytes but only 10
// columns.
INSTANTIATE_TEST_SUITE_P(
    Editing, Utf8Commands,
    ::testing::Values(
        CommandFixture{"BackSpaceThreeBytes", "utf8", "a\xE2\x86\x92|b", V{"BackSpace"}, "a|b"},
        CommandFixture{"BackSpaceWideFourBytes", "utf8", "\xF0\x9F\x98\x80|", V{"BackSpace"}, "|"},
        CommandFixture{"BackSpaceInvalidByteAlone", "utf8", "\xC3\xA9\xFF|", V{"BackSpace"}, "\xC3\xA9|"},
        CommandFixture{"BackSpaceUndone", "utf8", "a\xE2\x86\x92|b", V{"BackSpace", "Undo"}, "a\xE2\x86\x92|b"},
        CommandFixture{"DeleteTwoBytes", "utf8", "|\xC3\xA9x", V{"Delete"}, "|x"},
        CommandFixture{"DeleteInvalidByteAlone", "utf8", "|\xFF\xC3\xA9", V{"Delete"}, "|\xC3\xA9"},
        CommandFixture{"DeleteCutSequenceAlone", "utf8", "|\xE2\x86x", V{"Delete"}, "|\x86x"},
        CommandFixture{"DeleteBeforeCrLfJoins", "utf8", "\xC3\xA9|\r\nx", V{"Delete"}, "\xC3\xA9|x"},
        CommandFixture{"TypeTwoBytes", "utf8", "a|b", V{"Type:\xC3\xA9"}, "a\xC3\xA9|b"},
        CommandFixture{"TypeWide", "utf8", "a|b", V{"Type:\xE4\xB8\xAD"}, "a\xE4\xB8\xAD|b", 4},
        CommandFixture{"TypeUndoneWhole", "utf8", "a|b", V{"Type:\xE2\x86\x92", "Undo"}, "a|b"},
        CommandFixture{"TypeIntoVirtualColumn", "utf8", "\xE4\xB8\xAD|\nx", V{"Type:\xC3\xA9"}, "\xE4\xB8\xAD  \xC3\xA9|\nx",
                       6, "", 5},
        CommandFixture{"OverwriteWideByAscii", "utf8 overwrite", "a|\xE4\xB8\xAD" "b", V{"Type:x"}, "ax|b"},
        CommandFixture{"OverwriteAsciiByWide", "utf8 overwrite", "a|xb", V{"Type:\xF0\x9F\x98\x80"},
                       "a\xF0\x9F\x98\x80|b", 4},
        CommandFixture{"OverwriteTwoByThree", "utf8 overwrite", "|\xC3\xA9\xC3\xA9", V{"Type:\xE2\x86\x92"},
                       "\xE2\x86\x92|\xC3\xA9"},
        CommandFixture{"OverwriteInvalidByte", "utf8 overwrite", "|\xFF" "b", V{"Type:\xC3\xA9"}, "\xC3\xA9|b"},
        CommandFixture{"OverwriteStopsAtCrLf", "utf8 overwrite", "|\r\nb", V{"Type:\xC3\xA9"}, "\xC3\xA9|\r\nb"},
        // Word wrap counts columns, not bytes: ten two-byte characters fit.
        CommandFixture{"WrapCountsCharacters", "utf8 margin=10 wrapline", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9|",
                       V{"Type:\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
                       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9|"},
        CommandFixture{"WrapMovesTheWordDown", "utf8 margin=6 wrapline", "\xE4\xB8\xAD\xE4\xB8\xAD \xE4\xB8\xAD|",
                       V{"Type:\xE4\xB8\xAD"}, "\xE4\xB8\xAD\xE4\xB8\xAD\n\xE4\xB8\xAD\xE4\xB8\xAD|", 5},
        CommandFixture{"DeleteWordOverHighSeparatorBytes", "utf8 highsep", "|\xD0\xAB\xC2\xBB x", V{"DeleteWord"},
                       "| x"}),
    fixtureName);

// In ColumnMarkOverWide, column 2 of the second line lies inside a wide character, so MarkRight
// moves the cursor to column 3 and the block takes the character whole. In the first ClearBlock
// case, the block spans columns 2 to 4. The first wide character starts at column 1 and stays,
// while the second, in columns 3 to 4, goes. In the second case, the block spans columns 1 to 2.
// The wide character in columns 2 to 3 starts inside the block, so it goes, leaving "y".
INSTANTIATE_TEST_SUITE_P(
    Blocks, Utf8Commands,
    ::testing::Values(
        CommandFixture{"MarkRightTakesACharacter", "utf8", "|\xE2\x86\x92x", V{"MarkRight"}, "[\xE2\x86\x92]|x"},
        CommandFixture{"MarkLeftTakesAWideCharacter", "utf8", "x\xE4\xB8\xAD|", V{"MarkLeft"}, "x|[\xE4\xB8\xAD]"},
        CommandFixture{"MarkWordCyrillic", "utf8", "x \xD0\x9F|\xD1\x80\xD0\xB8 y", V{"MarkWord"},
                       "x [\xD0\x9F|\xD1\x80\xD0\xB8] y"},
        // A wide character belongs to a column block when its first column
        // does: the cursor steps over it whole.
        CommandFixture{"ColumnMarkOverWide", "utf8 columns", "|ab\n\xE4\xB8\xAD" "cd", V{"MarkDown", "MarkRight"},
                       "[ab\n\xE4\xB8\xAD]|cd", 3},
        CommandFixture{"ClearColumnBlockLeavesWideCutOnTheLeft", "utf8 columns persistent",
                       "a[bc\n\xE4\xB8\xAD\xE4\xB8\xAD]x|", V{"ClearBlock"}, "a\n\xE4\xB8\xAD" "x[]|"},
        CommandFixture{"ClearColumnBlockTakesWideCutOnTheRight", "utf8 columns persistent",
                       "[x\na\xE4\xB8\xADy\nab]c|", V{"ClearBlock"}, "\ny\nc[]|"},
        CommandFixture{"ClearColumnBlockOfCharacters", "utf8 columns persistent",
                       "a[\xC3\xA9\xE2\x86\x92" "c\nxyz]w|", V{"ClearBlock"}, "ac\nxw[]|"},
        CommandFixture{"CopyColumnBlockOfCharacters", "utf8 columns persistent", "[\xC3\xA9\xE4\xB8\xAD\nabc]d\n|",
                       V{"CopyBlock"}, "\xC3\xA9\xE4\xB8\xAD\nabcd\n[\xC3\xA9\xE4\xB8\xAD\nabc]|"}),
    fixtureName);

}  // namespace
}  // namespace tev::test
