// Block commands on small texts: marking words and lines, copying, moving
// and deleting normal and column blocks, and the clipboard through a fake
// shell. See CommandRunner.h for the notation.
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/BlockCommands.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/RecordingShell.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Each table case is a CommandFixture run through RunFixture. Its options string may change global
// settings, so the state is reset after every case.
class BlockTable : public ::testing::TestWithParam<CommandFixture> {
protected:
    void TearDown() override { ResetProgramState(); }
};

TEST_P(BlockTable, Runs)
{
    EXPECT_TRUE(RunFixture(GetParam()));
}

// Names each instance after its fixture so that a failure shows the case. gtest needs the names to
// be unique and made of letters, digits and underscores.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    return info.param.name;
}

// In the notation, | is the cursor and the brackets mark the block. In the first case, three
// MarkRight from column 10 mark "abc". Five MarkLeft then go two places before the start, so the
// block crosses over to "[89]" with the cursor at its left end.
const CommandFixture kMarkingBlockTableCases[] = {
        CommandFixture{"MarkRightThenLeftCrossesOver", "", "0123456789|abcdefgh",
                       V{"MarkRight", "MarkRight", "MarkRight", "MarkLeft", "MarkLeft", "MarkLeft", "MarkLeft", "MarkLeft"},
                       "01234567|[89]abcdefgh"},
        CommandFixture{"ColumnMarkDownRight", "columns", "a|bcd\nefgh\nijkl", V{"MarkDown", "MarkRight", "MarkRight"},
                       "a[bcd\nefg]|h\nijkl"},
        CommandFixture{"ColumnMarkUpLeft", "columns", "abcd\nefg|h", V{"MarkUp", "MarkLeft", "MarkLeft"},
                       "a|[bcd\nefg]h"},
        CommandFixture{"MarkWordInWord", "", "x ab|c def", V{"MarkWord"}, "x [ab|c] def"},
        CommandFixture{"MarkWordOnSeparatorAfterWord", "", "abc| def", V{"MarkWord"}, "[abc]| def"},
        CommandFixture{"MarkWordAtTextEnd", "", "x abc|", V{"MarkWord"}, "x [abc]|"},
        CommandFixture{"MarkWordAtTextStart", "", "|abc x", V{"MarkWord"}, "[|abc] x"},
        CommandFixture{"MarkWordWholeText", "", "ab|c", V{"MarkWord"}, "[ab|c]"},
        CommandFixture{"MarkWordEmptyText", "", "|", V{"MarkWord"}, "[]|"},
        CommandFixture{"MarkWordStopsAtLineEnd", "", "ab\n|cd", V{"MarkWord"}, "ab\n[|cd]"},
        CommandFixture{"MarkLine", "", "ab\nc|d\nef", V{"MarkLine"}, "ab\n[c|d\n]ef"},
        CommandFixture{"MarkLastLine", "", "ab\nc|d", V{"MarkLine"}, "ab\n[c|d]"},
        CommandFixture{"MarkLineKeepsVirtualColumn", "", "ab|", V{"MarkLine"}, "[ab]|", 6, "", 6},
        CommandFixture{"SetColumnBlockThenMark", "", "a|bc\ndef", V{"SetColumnBlock", "MarkDown"}, "a[bc\nd]|ef"}};
// Each entry above runs as its own test under the prefix Marking, sharing the one BlockTable test
// body.
INSTANTIATE_TEST_SUITE_P(
    Marking, BlockTable,
    ::testing::ValuesIn(kMarkingBlockTableCases),
    fixtureName);

// MoveBlockForward removes the block "ab" from before the cursor and inserts it at the cursor,
// giving "c[ab]|d". Moving a block into itself or to its own end leaves the text as it was, and
// each copy or move undoes in one step.
const CommandFixture kCopyMoveDeleteBlockTableCases[] = {
        CommandFixture{"CopyBlock", "persistent", "[ab]c|d", V{"CopyBlock"}, "abc[ab]|d"},
        CommandFixture{"CopyBlockCursorStays", "persistent noafter", "[ab]c|d", V{"CopyBlock"}, "abc|[ab]d"},
        CommandFixture{"CopyBlockIntoVirtualColumn", "persistent", "[ab]\n|", V{"CopyBlock"}, "ab\n  [ab]|", 0, "", 3},
        CommandFixture{"CopyBlockIsOneUndoStep", "persistent", "[ab]\n|", V{"CopyBlock", "Undo"}, "ab\n|", 0, "", 3},
        CommandFixture{"CopyWithoutBlock", "", "ab|c", V{"CopyBlock"}, "ab|c"},
        CommandFixture{"MoveBlockForward", "persistent", "[ab]c|d", V{"MoveBlock"}, "c[ab]|d"},
        CommandFixture{"MoveBlockBackward", "persistent", "a|b[cd]e", V{"MoveBlock"}, "a[cd]|be"},
        CommandFixture{"MoveBlockIntoItself", "persistent", "x[a|bc]d", V{"MoveBlock"}, "x[a|bc]d"},
        CommandFixture{"MoveBlockToItsEnd", "persistent", "x[abc]|d", V{"MoveBlock"}, "x[abc]|d"},
        CommandFixture{"ClearColumnBlock", "columns persistent", "a[bcd\nefgh\nijk]l|", V{"ClearBlock"},
                       "ad\neh\nil[]|"},
        CommandFixture{"ClearColumnBlockShortLine", "columns persistent", "a[bcd\ne\nijk]l|", V{"ClearBlock"},
                       "ad\ne\nil[]|"},
        CommandFixture{"ClearColumnBlockRightToLeft", "columns persistent", "abc[d\ne]fgh|", V{"ClearBlock"},
                       "ad\neh[]|"},
        CommandFixture{"ClearColumnBlockCrLf", "columns persistent", "a[bc\r\ndef]|", V{"ClearBlock"},
                       "a\r\nd[]|"},
        CommandFixture{"CopyColumnBlockBelowLastLine", "columns persistent", "[abc\nde]f\n|", V{"CopyBlock"},
                       "abc\ndef\n[ab\nde]|"},
        CommandFixture{"CopyColumnBlockRightToLeft", "columns persistent", "ab[c\nd]ef\n|", V{"CopyBlock"},
                       "abc\ndef\n[b\ne]|"},
        CommandFixture{"MoveColumnBlock", "columns persistent", "[abc\nde]f\n|", V{"MoveBlock"},
                       "c\nf\n[ab\nde]|"},
        CommandFixture{"MoveColumnBlockIntoItself", "columns persistent", "[a|bc\nde]f", V{"MoveBlock"},
                       "[a|bc\nde]f"},
        CommandFixture{"MoveColumnBlockIsOneUndoStep", "columns persistent", "[abc\nde]f\n|", V{"MoveBlock", "Undo"},
                       "ab|c\ndef\n"},
        CommandFixture{"MoveToBlockEnd", "persistent", "|a[bc]d", V{"MoveToBlockEnd"}, "a[bc]|d"},
        CommandFixture{"MoveToBlock", "persistent", "a[bc]d|", V{"MoveToBlock"}, "a|[bc]d"}};
// Clearing a column block removes the same columns from each line: columns 2 and 3 of "abcd",
// "efgh" and "ijkl" leave "ad", "eh" and "il". A line too short to reach them, such as "e", stays
// whole, and CRLF line ends are kept.
INSTANTIATE_TEST_SUITE_P(
    CopyMoveDelete, BlockTable,
    ::testing::ValuesIn(kCopyMoveDeleteBlockTableCases),
    fixtureName);

// The clipboard through a fake: what it holds before, the commands, what
// it holds after; a refusing clipboard takes nothing.
class FakeClipboard : public RecordingShell {
public:
    // A refusing clipboard returns false and keeps what it held.
    bool refuse = false;
    bool column = false;
    bool putBlock(std::string bytes, bool isColumn) override
    {
        if (refuse) return false;
        clipboard = std::move(bytes);
        column = isColumn;
        return true;
    }
    // Gives back what putBlock stored, and the last flag is set only when the stored bytes are not
    // empty.
    ClipboardBlock takeBlock() override { return ClipboardBlock{clipboard, column, !clipboard.empty()}; }
};

// One clipboard case: the clipboard's bytes and column flag before and after, whether the
// clipboard refuses, and the text before and after in the table notation.
struct ClipboardCase {
    const char* name;
    const char* options;
    const char* before;
    std::string clipboardBefore;
    bool columnBefore;
    bool refuse;
    V commands;
    const char* after;
    std::string clipboardAfter;
    bool columnAfter;
};

// gtest prints a parameter through a PrintTo found beside its type, so failures name the case
// instead of dumping its fields.
void PrintTo(const ClipboardCase& c, std::ostream* os)
{
    *os << c.name;
}

class Clipboard : public ::testing::TestWithParam<ClipboardCase> {
protected:
    void TearDown() override { ResetProgramState(); }
};

// The fake is the shell for the case's scope. A refused transfer must beep exactly once, and every
// other case not at all.
TEST_P(Clipboard, Runs)
{
    const ClipboardCase& c = GetParam();
    FakeClipboard fake;
    fake.clipboard = c.clipboardBefore;
    fake.column = c.columnBefore;
    fake.refuse = c.refuse;
    ScopedShell scope(fake);
    // Only the first five fixture fields are given, so the rest keep their defaults.
    EXPECT_TRUE(RunFixture(CommandFixture{c.name, c.options, c.before, c.commands, c.after}));
    EXPECT_EQ(fake.clipboard, c.clipboardAfter);
    EXPECT_EQ(fake.column, c.columnAfter);
    EXPECT_EQ(fake.beeps, c.refuse ? 1 : 0);
}

// A column block goes out with "\r\n" after each line: "x[ab\nyc]d" covers column 2 of both lines
// and gives "a\r\nc\r\n". Appending columns to "old" first adds "\r\n", but "old\n" needs none. A
// pasted column block longer than the text adds lines with the text's own line end, even under
// "crlf".
INSTANTIATE_TEST_SUITE_P(
    Transfers, Clipboard,
    ::testing::Values(
        ClipboardCase{"Copy", "", "x[ab]|c", "old", false, false, V{"CopyBlockToClipbrd"}, "x[ab]|c", "ab", false},
        ClipboardCase{"CopyWithoutBlock", "", "x|c", "old", false, false, V{"CopyBlockToClipbrd"}, "x|c", "old", false},
        ClipboardCase{"CopyColumnBlock", "columns", "x[ab\nyc]d", "", false, false, V{"CopyBlockToClipbrd"},
                      "x[ab\nyc]d", "a\r\nc\r\n", true},
        ClipboardCase{"AppendNormal", "", "x[ab]|c", "old", false, false, V{"AddBlockToClipbrd"}, "x[ab]|c", "oldab",
                      false},
        ClipboardCase{"AppendColumnStartsALine", "columns", "[ab\nc]d", "old", false, false, V{"AddBlockToClipbrd"},
                      "[ab\nc]d", "old\r\na\r\nc\r\n", true},
        ClipboardCase{"AppendColumnAfterLineBreak", "columns", "[ab\nc]d", "old\n", false, false,
                      V{"AddBlockToClipbrd"}, "[ab\nc]d", "old\na\r\nc\r\n", true},
        ClipboardCase{"Cut", "", "x[ab]|c", "", false, false, V{"CutBlockToClipbrd"}, "x[]|c", "ab", false},
        ClipboardCase{"CutIsOneUndoStep", "", "x[ab]|c", "", false, false, V{"CutBlockToClipbrd", "Undo"}, "xab|c",
                      "ab", false},
        ClipboardCase{"CutRefusedLeavesText", "", "x[ab]|c", "old", false, true, V{"CutBlockToClipbrd"}, "x[ab]|c",
                      "old", false},
        ClipboardCase{"CutAndAddRefusedLeavesText", "columns", "[ab\nc]d|", "old", false, true,
                      V{"CutAndAddBlockToClipbrd"}, "[ab\nc]d|", "old", false},
        ClipboardCase{"CutColumnBlock", "columns", "a[bc\nde]f|", "", false, false, V{"CutBlockToClipbrd"},
                      "ac\ndf[]|", "b\r\ne\r\n", true},
        ClipboardCase{"Paste", "", "a|b", "xy", false, false, V{"PasteBlockFromClipbrd"}, "a[xy]|b", "xy", false},
        // The block ends after the carriage return, though the cursor never
        // stands between it and the line feed.
        ClipboardCase{"PasteEndingInCarriageReturn", "noafter", "a|\nb", "x\r", false, false,
                      V{"PasteBlockFromClipbrd"}, "a|[x\r]\nb", "x\r", false},
        ClipboardCase{"PasteNothing", "", "a|b", "", false, false, V{"PasteBlockFromClipbrd"}, "a|b", "", false},
        ClipboardCase{"PasteColumnTextWithoutExtraLine", "columns", "|ab", "x\r\ny\r\n", true, false,
                      V{"PasteBlockFromClipbrd"}, "[xab\ny]|", "x\r\ny\r\n", true},
        // Lines a column block adds at the end of the text get the text's own line end.
        ClipboardCase{"PasteColumnsAddsCrLfLines", "columns", "|ab\r\ncd", "x\r\ny\r\nz\r\n", true, false,
                      V{"PasteBlockFromClipbrd"}, "[xab\r\nycd\r\nz]|", "x\r\ny\r\nz\r\n", true},
        ClipboardCase{"PasteColumnsAddsLfLinesDespiteSetting", "columns crlf", "|ab\ncd", "x\r\ny\r\nz\r\n", true,
                      false, V{"PasteBlockFromClipbrd"}, "[xab\nycd\nz]|", "x\r\ny\r\nz\r\n", true},
        ClipboardCase{"PasteLineFeedTextAsColumns", "columns", "|ab\ncd", "x\ny", false, false,
                      V{"PasteBlockFromClipbrd"}, "[xab\ny]|cd", "x\ny", false},
        ClipboardCase{"PasteOneLineAsColumns", "columns", "a|b", "xy", false, false, V{"PasteBlockFromClipbrd"},
                      "a[xy]|b", "xy", false},
        ClipboardCase{"ColumnBlockStaysOneInNormalMode", "", "|ab\ncd", "x\r\ny\r\n", true, false,
                      V{"PasteBlockFromClipbrd"}, "[xab\ny]|cd", "x\r\ny\r\n", true},
        ClipboardCase{"CopyThenPasteColumns", "columns persistent", "[ab\nc]d\n|", "", false, false,
                      V{"CopyBlockToClipbrd", "PasteBlockFromClipbrd"}, "ab\ncd\n[a\nc]|", "a\r\nc\r\n", true}),
    [](const ::testing::TestParamInfo<ClipboardCase>& info) { return std::string(info.param.name); });

class ClipboardBytes : public ::testing::Test {
protected:
    void TearDown() override { ResetProgramState(); }
};

// NUL bytes are bytes like any other on the way out and back in.
TEST_F(ClipboardBytes, NulBytesTravelWhole)
{
    FakeClipboard fake;
    ScopedShell scope(fake);
    EditBuffer b;
    Prepare(b, "persistent", "|", 0);
    // The length is passed so the string keeps its two NULs, where a C string would stop at the
    // first.
    const std::string text("a\0b\0c", 5);
    ASSERT_TRUE(InsertBlockText(b, text));
    EXPECT_EQ(TextOf(b), text);
    ASSERT_EQ(RunNamed(b, "CopyBlockToClipbrd"), CommandStatus::Done);
    EXPECT_EQ(fake.clipboard, text);
    // Pasting back must add all five bytes again, doubling the text.
    ASSERT_EQ(RunNamed(b, "PasteBlockFromClipbrd"), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), text + text);
}

}  // namespace
}  // namespace tev::test
