// Word wrap and paragraph formatting, as marked-text cases: the text
// before, the commands, the text after (see CommandRunner.h).
#include <gtest/gtest.h>

#include "text/TextStore.h"
#include "settings/Settings.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingWatcher.h"
#include "text/BufferWatcher.h"
#include "text/Geometry.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Each case is a CommandFixture: a name, an option string, the text before with '|' at the cursor
// and brackets around a block, the commands, and the text expected after. The program state is
// reset after each case, so margin, wrap and block options set by one case do not carry into the
// next.
class Paragraphs : public ::testing::TestWithParam<CommandFixture> {
protected:
    void TearDown() override { ResetProgramState(); }
};

// The whole check lives in RunFixture; this test only expects it to report success for the current
// parameter.
TEST_P(Paragraphs, Format)
{
    EXPECT_TRUE(RunFixture(GetParam()));
}

// Test names come straight from each fixture's name, so a name must be unique within its
// instantiation and use only characters that gtest accepts. Names may repeat across
// instantiations, as IsOneUndoStep does.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    return info.param.name;
}

// The margin is inclusive: "abcd efgh" is 9 columns, so it joins at margin=9 and stays split at
// margin=8. With margin=10, "aaaa bbbb" is 9 columns and adding " cccc" would make 14, so the
// break goes at the second blank. With tab=8, "\tab" reaches column 10 and " cd" would pass the
// margin. After Undo the cursor sits where the break was made.
INSTANTIATE_TEST_SUITE_P(
    FormatParagraph, Paragraphs,
    ::testing::Values(
        CommandFixture{"BreaksAtTheLastBlankBeforeTheMargin", "margin=10", "|aaaa bbbb cccc", V{"FormatParagraph"},
                       "aaaa bbbb\ncccc|"},
        CommandFixture{"JoinsShortLinesWithOneSpace", "margin=20", "|aa\nbb\ncc", V{"FormatParagraph"}, "aa bb cc|"},
        CommandFixture{"AFullStopAsksForASpace", "margin=20", "|end.\nNext", V{"FormatParagraph"}, "end. Next|"},
        CommandFixture{"AHyphenJoinsWithoutSpace", "margin=20", "|well-\nknown", V{"FormatParagraph"},
                       "well-known|"},
        CommandFixture{"ALongWordStaysWholeAndTheRestBreaksAfterIt", "margin=5", "|abcdefgh ij kl",
                       V{"FormatParagraph"}, "abcdefgh\nij kl|"},
        CommandFixture{"BreaksAfterASeparator", "margin=6", "|aa,bbbb", V{"FormatParagraph"}, "aa,\nbbbb|"},
        CommandFixture{"StopsAtTheEmptyLineAndMovesToTheNextParagraph", "margin=20", "|aa\nbb\n\ncc\ndd",
                       V{"FormatParagraph"}, "aa bb\n\n|cc\ndd"},
        CommandFixture{"RepeatedUseFormatsOneParagraphAfterAnother", "margin=20", "|aa\nbb\n\ncc\ndd",
                       V{"FormatParagraph", "FormatParagraph"}, "aa bb\n\ncc dd|"},
        // An empty line is a paragraph separator, never joined away.
        CommandFixture{"AnEmptyLineOnlyMovesOn", "margin=20", "aa\n|\nbb\ncc", V{"FormatParagraph"},
                       "aa\n\n|bb\ncc"},
        // A joined line never passes the margin: "abcd efgh" is 9 columns.
        CommandFixture{"AJoinThatWouldPassTheMarginIsNotMade", "margin=8", "|abcd\nefgh", V{"FormatParagraph"},
                       "abcd\nefgh|"},
        CommandFixture{"AJoinThatJustFitsIsMade", "margin=9", "|abcd\nefgh", V{"FormatParagraph"}, "abcd efgh|"},
        CommandFixture{"CrLfLinesJoinWithoutLeavingACarriageReturn", "margin=20 crlf", "|aa\r\nbb\r\n\r\ncc",
                       V{"FormatParagraph"}, "aa bb\r\n\r\n|cc"},
        CommandFixture{"TabsCountToTheirStop", "margin=10 tab=8", "|\tab cd", V{"FormatParagraph"}, "\tab\ncd|"},
        CommandFixture{"IsOneUndoStep", "margin=10", "|aaaa bbbb cccc", V{"FormatParagraph", "Undo"},
                       "aaaa bbbb| cccc"}),
    fixtureName);

// Wrap happens as text is typed or deleted. In ParagraphWrapReflowsWhileTyping, "bbbbbx cc" is 9
// columns and fits margin 10, but adding " dd" would make 12, so "dd" stays on its own line.
// InsertString wraps at each 9-column pair and joins the following "zz".
const CommandFixture kWordWrapParagraphsCases[] = {
        CommandFixture{"TypingPastTheMarginMovesTheWordDown", "margin=10 wrapline", "aaaa bbbb|",
                       V{"Type:cc"}, "aaaa\nbbbbcc|"},
        CommandFixture{"TheWrappedLineJoinsTheNextWhenBothFit", "margin=10 wrapline", "aaaa bbbbb|\ncc",
                       V{"Type:x"}, "aaaa\nbbbbbx| cc"},
        // Text that arrives at once wraps as often as it passes the margin.
        CommandFixture{"AStringTypedAtOnceWrapsEveryLine", "margin=10 wrapline", "|\nzz",
                       V{"InsertString=aaaa bbbb cccc dddd eeee ffff gg"}, "aaaa bbbb\ncccc dddd\neeee ffff\ngg| zz"},
        CommandFixture{"TypingWithinTheMarginChangesNothingElse", "margin=10 wrapline", "aa|\nbb",
                       V{"Type:x"}, "aax|\nbb"},
        CommandFixture{"ParagraphWrapReflowsWhileTyping", "margin=10 wrap", "aaaa bbbbb|\ncc dd",
                       V{"Type:x"}, "aaaa\nbbbbbx| cc\ndd"},
        CommandFixture{"DeletingJoinsTheNextLineUp", "margin=10 wrap", "aaaa b|b\ncc", V{"Delete"},
                       "aaaa b| cc"},
        CommandFixture{"BackSpaceJoinsAsDeleting", "margin=10 wrap", "aaaa bb|\ncc", V{"BackSpace"},
                       "aaaa b| cc"},
        CommandFixture{"TypingThenUndoIsOneStep", "margin=10 wrapline", "aaaa bbbb|", V{"Type:c", "Undo"},
                       "aaaa bbbb|"},
        CommandFixture{"ToggleWordWrapSwitchesItOn", "margin=10", "aaaa bbbbb|", V{"ToggleWordWrap", "Type:c"},
                       "aaaa\nbbbbbc|"}};
// The word-wrap cases come from the array by ValuesIn and run through the same Format test.
INSTANTIATE_TEST_SUITE_P(
    WordWrap, Paragraphs,
    ::testing::ValuesIn(kWordWrapParagraphsCases),
    fixtureName);

// The block covers two paragraphs. Each is formatted once, and the cursor ends at the first
// paragraph after the block. A single Undo restores both paragraphs, with no block marks left in
// the expected text.
INSTANTIATE_TEST_SUITE_P(
    InBlock, Paragraphs,
    ::testing::Values(CommandFixture{"FormatsEachParagraphTheBlockTouchesOnce", "margin=20 persistent",
                                     "[aa\nbb\n\ncc\ndd]\n\nee\nff|", V{"FormatParagraphsInBlock"},
                                     "[aa bb\n\ncc dd]\n\n|ee\nff"},
                      CommandFixture{"IsOneUndoStep", "margin=20 persistent", "[aa\nbb\n\ncc\ndd]|",
                                     V{"FormatParagraphsInBlock", "Undo"}, "aa\n|bb\n\ncc\ndd"}),
    fixtureName);

// A deletion in an already formatted paragraph changes nothing but the
// deleted byte: the reflow makes no join that it breaks again.
TEST(ParagraphUndo, ADeletionInAFormattedParagraphChangesOnlyThatByte)
{
    // A plain TEST has no fixture, so it resets the program state itself at both ends.
    ResetProgramState();
    EditBuffer b;
    Prepare(b, "margin=10 wrap", "aaaa bbbb\ncccc dddd\neeee|", 0);
    // The cursor moves to byte 2, between the first "aa" and the second, so Delete removes one
    // 'a'.
    GotoPosition(b, 2, true, true);
    auto watcher = std::make_shared<RecordingWatcher>();
    AddWatcher(b, watcher);
    ASSERT_EQ(RunNamed(b, "Delete"), CommandStatus::Done);
    // "aaa bbbb" is 8 columns, and adding " cccc" would make 13, past margin 10, so no join
    // happens and the lines stay as they were.
    EXPECT_EQ(TextOf(b), "aaa bbbb\ncccc dddd\neeee");
    // Exactly one textChanged shows that the reflow made no change of its own on top of the
    // deletion.
    EXPECT_EQ(watcher->count("textChanged"), 1);
    // The watcher is removed before Undo, so its count covers the Delete alone.
    RemoveWatcher(b, watcher.get());
    ASSERT_EQ(RunNamed(b, "Undo"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), "aaaa bbbb\ncccc dddd\neeee");
    ResetProgramState();
}

}  // namespace
}  // namespace tev::test

namespace tev::test {
namespace {

// A formatting larger than the undo journal holds is never undone by half:
// Undo gives the whole text before it or changes nothing.
TEST(ParagraphUndo, AFormattingLargerThanTheJournalIsNeverUndoneByHalf)
{
    ResetProgramState();
    // The smallest undo journal, filled by a text of 200 paragraphs of 25 bytes each, 5000 bytes
    // in all.
    gSettings.UndoBufferSize = kMinUndoBufferSize;
    // With persistent blocks on, the block set by MarkEndOfDoc is still there for
    // FormatParagraphsInBlock.
    gSettings.PersistentBlocks = 1;
    std::string text;
    for (int p = 0; p < 200; ++p) text += "aa bb\ncc dd\nee ff\ngg hh\n\n";
    EditBuffer b;
    LoadText(b, text);
    RunNamed(b, "MarkEndOfDoc");
    ASSERT_EQ(RunNamed(b, "FormatParagraphsInBlock"), CommandStatus::Done);
    const std::string formatted = TextOf(b);
    // The formatting must change the text, or the Undo check below would prove nothing.
    ASSERT_NE(formatted, text);
    RunNamed(b, "Undo");
    const std::string after = TextOf(b);
    // Both outcomes are accepted: the full original text, or the formatted text left untouched.
    EXPECT_TRUE(after == text || after == formatted) << "half undone";
    ResetProgramState();
}

}  // namespace
}  // namespace tev::test
