// The document's line end: what the editor inserts, and ConvertLineEnds.
#include <gtest/gtest.h>

#include "tests/commands/CommandRunner.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Runs each CommandFixture as its own test case.
class LineEnds : public ::testing::TestWithParam<CommandFixture> {
protected:
    // Resetting after each case keeps one fixture's settings from reaching the next.
    void TearDown() override { ResetProgramState(); }
};

TEST_P(LineEnds, Runs)
{
    // RunFixture reports whether the steps turned the start text into the expected result; false
    // fails the case.
    EXPECT_TRUE(RunFixture(GetParam()));
}

std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    // gtest names each case after this; the names must be unique and contain only letters, digits
    // and underscores, as every fixture name here does.
    return info.param.name;
}

// The status text of a command that ran; cases that expect a refusal give the refusal's text
// instead.
constexpr const char* kDone = "done";

// The first line's line end is the document's; a text without a line feed
// takes the setting ("crlf": CR LF, none: LF).
const CommandFixture kInsertedLineEndsCases[] = {
        CommandFixture{"EnterInCrLfText", "", "ab\r\ncd|", V{"NewLine"}, "ab\r\ncd\r\n|"},
        CommandFixture{"EnterInLfTextDespiteSetting", "crlf", "ab\ncd|", V{"NewLine"}, "ab\ncd\n|"},
        CommandFixture{"AutoIndentInCrLfText", "", "  ab|\r\ncd", V{"NewLine", "Type:x"}, "  ab\r\n  x|\r\ncd"},
        CommandFixture{"InsertNewLineInCrLfText", "", "ab|cd\r\n", V{"InsertNewLine"}, "ab|\r\ncd\r\n"},
        CommandFixture{"FirstLineDecidesLf", "crlf", "a\nb\r\nc|", V{"NewLine"}, "a\nb\r\nc\n|"},
        CommandFixture{"FirstLineDecidesCrLf", "", "a\r\nb\nc|", V{"NewLine"}, "a\r\nb\nc\r\n|"},
        CommandFixture{"OneLineTakesCrLfSetting", "crlf", "ab|", V{"NewLine"}, "ab\r\n|"},
        CommandFixture{"OneLineTakesLfSetting", "", "ab|", V{"NewLine"}, "ab\n|"},
        CommandFixture{"EmptyTextTakesCrLfSetting", "crlf", "|", V{"NewLine"}, "\r\n|"},
        CommandFixture{"EmptyTextTakesLfSetting", "", "|", V{"NewLine"}, "\n|"},
        CommandFixture{"PastedCrLfLeftAsPasted", "", "a\nb|", V{"InsertString=x\r\ny", "NewLine"}, "a\nbx\r\ny\n|"}};
// The line end that NewLine, auto indent and InsertNewLine write follows the first line's break,
// and falls back to the crlf setting only when the text has no line feed. A pasted CR LF is left
// as it was pasted.
INSTANTIATE_TEST_SUITE_P(
    Inserted, LineEnds,
    ::testing::ValuesIn(kInsertedLineEndsCases),
    fixtureName);

// Every line end either way in one undo step; the cursor and the block stay
// on their characters (one on a line end stays at the end of its line).
const CommandFixture kConvertedLineEndsCases[] = {
        CommandFixture{"CrLfToLf", "", "a|b\r\ncd\r\n", V{"ConvertLineEnds"}, "a|b\ncd\n", 0, kDone},
        CommandFixture{"LfToCrLf", "", "ab\n|cd\n", V{"ConvertLineEnds"}, "ab\r\n|cd\r\n", 0, kDone},
        CommandFixture{"MixedToCrLf", "", "a\nb\r\nc|", V{"ConvertLineEnds=CRLF"}, "a\r\nb\r\nc|", 0, kDone},
        CommandFixture{"MixedToLf", "", "a\r\nb\nc\r\r\n|", V{"ConvertLineEnds=lf"}, "a\nb\nc\r\n|", 0, kDone},
        CommandFixture{"NamedKindAlreadyThere", "", "a\nb|", V{"ConvertLineEnds=LF"}, "a\nb|", 0, kDone},
        CommandFixture{"BadKindRefused", "", "a\nb|", V{"ConvertLineEnds=CR"}, "a\nb|", 0, "refused: bad argument"},
        CommandFixture{"CursorOnCrStaysAtLineEnd", "", "ab|\r\ncd", V{"ConvertLineEnds"}, "ab|\ncd", 3},
        CommandFixture{"CursorOnLfStaysAtLineEnd", "", "ab|\ncd", V{"ConvertLineEnds"}, "ab|\r\ncd", 3},
        CommandFixture{"BlockKeepsItsLines", "persistent", "x\r\n[ab\r\ncd]\r\ne|", V{"ConvertLineEnds"}, "x\n[ab\ncd]\ne|"},
        CommandFixture{"BlockKeepsItsLinesToCrLf", "persistent", "x\n[ab\n]cd\ne|", V{"ConvertLineEnds"}, "x\r\n[ab\r\n]cd\r\ne|"},
        CommandFixture{"UndoneInOneStep", "", "a\r\nb\r\nc|", V{"ConvertLineEnds", "Undo"}, "a\r\nb\r\nc|", 0, kDone},
        CommandFixture{"UndoneToCrLfInOneStep", "", "a\nb\nc|", V{"ConvertLineEnds", "Undo"}, "a\nb\nc|", 0, kDone},
        CommandFixture{"Redone", "", "a\r\nb\r\nc|", V{"ConvertLineEnds", "Undo", "Redo"}, "a\nb\nc|", 0, kDone},
        CommandFixture{"LineEndFollowsConversion", "", "a\r\nb|", V{"ConvertLineEnds", "NewLine"}, "a\nb\n|"},
        CommandFixture{"LineEndFollowsUndo", "", "a\r\nb|", V{"ConvertLineEnds", "Undo", "CursorDocEnd", "NewLine"}, "a\r\nb\r\n|"},
        CommandFixture{"LineEndFollowsRedo", "", "a\r\nb|", V{"ConvertLineEnds", "Undo", "Redo", "CursorDocEnd", "NewLine"}, "a\nb\n|"},
        CommandFixture{"LineEndFollowsAnOlderConversionsUndo", "", "a\r\nb|",
                       V{"ConvertLineEnds", "ConvertLineEnds", "Undo", "Undo", "CursorDocEnd", "NewLine"}, "a\r\nb\r\n|"},
        CommandFixture{"AConversionWithNothingToChangeIsUndone", "", "ab|", V{"ConvertLineEnds", "Undo", "NewLine"}, "ab\n|"},
        CommandFixture{"OneLineSwitchesKind", "", "ab|", V{"ConvertLineEnds", "NewLine"}, "ab\r\n|"},
        CommandFixture{"ReadOnlyRefuses", "ro", "a\r\nb|", V{"ConvertLineEnds"}, "a\r\nb|", 0, "refused: read-only"},
        CommandFixture{"PrintingRefuses", "printing", "a\r\nb|", V{"ConvertLineEnds"}, "a\r\nb|", 0, "refused: printing"}};
// With no argument ConvertLineEnds switches to the other kind from the first line's; LF or CRLF in
// any letter case names the kind, and CR is refused. In MixedToLf the lone CR before the last CR
// LF stays. Even a text without line ends switches the kind NewLine writes, and Undo and Redo
// switch it back and forth with the text.
INSTANTIATE_TEST_SUITE_P(
    Converted, LineEnds,
    ::testing::ValuesIn(kConvertedLineEndsCases),
    fixtureName);

}  // namespace
}  // namespace tev::test
