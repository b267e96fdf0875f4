// Commands run by name on small texts; each row gives the text before with
// its cursor (and block), the commands, and the text, cursor and block
// after. See CommandRunner.h for the notation.
#include <gtest/gtest.h>

#include "tests/commands/CommandRunner.h"

namespace tev::test {
namespace {

using V = std::vector<std::string>;

// Value-parameterized suite: each instantiation below feeds it one table of CommandFixture rows,
// and its single test, Runs, checks one row at a time.
class CommandTable : public ::testing::TestWithParam<CommandFixture> {
protected:
    // Prepare applies each row's options (settings, program state, buffer state), and strings such
    // as "!ro" or "!printing" change state between commands. Resetting after every row keeps a
    // row's read-only, printing or hexadecimal setting from carrying into whichever row gtest runs
    // next.
    void TearDown() override { ResetProgramState(); }
};

// The whole check is in RunFixture. It prepares the buffer from the options and the marked text,
// runs every command string in order, then compares the text, cursor, block, column and status
// with the row.
TEST_P(CommandTable, Runs)
{
    // RunFixture returns an AssertionResult, so a failing row reports the message it built. EXPECT
    // rather than ASSERT still lets TearDown run.
    EXPECT_TRUE(RunFixture(GetParam()));
}

// Names each generated test after its row, giving names like
// Gating/CommandTable.Runs/ReadOnlyRefusesDelete.
std::string fixtureName(const ::testing::TestParamInfo<CommandFixture>& info)
{
    // gtest requires these names to be unique within one instantiation and made of letters, digits
    // and underscores only. The same name may recur across tables (DocEnd is in both Hex and
    // Editing) because the instantiation prefix tells them apart.
    return info.param.name;
}

// Status texts compared with the status of a row's last command only; a row that keeps the default
// "" accepts any status. kDone is reported by a command that ran.
constexpr const char* kDone = "done";
// Each refusal text names the gate that stopped the command. Every row expecting one also expects
// the text, cursor and block it started with.
constexpr const char* kReadOnly = "refused: read-only";
constexpr const char* kPrinting = "refused: printing";
constexpr const char* kViewer = "refused: viewer";
constexpr const char* kHexMode = "refused: hexadecimal mode";
// Differs from the refusals: the command passed the gates but the store could not take the change,
// as the FullText rows show.
constexpr const char* kFailed = "failed";

// Who may change the text: read-only mode refuses every text change and
// allows motion; printing refuses the bulk changes and allows typing; the viewer runs only motion; hexadecimal mode
// refuses the commands of text mode.
const CommandFixture kGatingCommandTableCases[] = {
        CommandFixture{"ReadOnlyRefusesDelete", "ro", "ab|c", V{"Delete"}, "ab|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesTyping", "ro", "ab|c", V{"Type:x"}, "ab|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesNewLine", "ro", "ab|c", V{"NewLine"}, "ab|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyMovesTheCursor", "ro", "a|b\ncd", V{"CursorDown"}, "ab\nc|d", 0, kDone},
        CommandFixture{"ReadOnlyRefusesClearBlock", "ro persistent", "[ab]|c", V{"ClearBlock"}, "[ab]|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesIndentBlock", "ro persistent", "[ab]|c", V{"IndentBlock"}, "[ab]|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesUnindentBlock", "ro persistent", "[ab]|c", V{"UnindentBlock"}, "[ab]|c", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesInsertString", "ro", "a|b", V{"InsertString=xy"}, "a|b", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesUndo", "", "ab|", V{"Type:x", "!ro", "Undo"}, "abx|", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesRedo", "", "ab|", V{"Type:x", "Undo", "!ro", "Redo"}, "ab|", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesMultiReplace", "ro", "a|b", V{"MultiReplaceText"}, "a|b", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesConvertCodepage", "ro", "a|b", V{"ConvertCodepage"}, "a|b", 0, kReadOnly},
        CommandFixture{"ReadOnlyRefusesLoadInSameWindow", "ro", "a|b", V{"LoadFileInSameBuffer"}, "a|b", 0, kReadOnly},
        CommandFixture{"ReadOnlyDoesNotRefuseFind", "ro", "a|b", V{"FindText"}, "a|b", 0, "not available"},
        CommandFixture{"PrintingKeepsTyping", "printing", "ab|", V{"Type:x"}, "abx|", 0, kDone},
        CommandFixture{"PrintingRefusesPaste", "printing", "ab|", V{"PasteBlockFromClipbrd"}, "ab|", 0, kPrinting},
        CommandFixture{"PrintingKeepsUndo", "", "ab|", V{"Type:x", "!printing", "Undo"}, "ab|", 0, kDone},
        CommandFixture{"PrintingKeepsBackSpace", "printing", "ab|", V{"BackSpace"}, "a|", 0, kDone},
        CommandFixture{"PrintingRefusesClearBlock", "printing persistent", "[ab]|c", V{"ClearBlock"}, "[ab]|c", 0, kPrinting},
        CommandFixture{"PrintingRefusesConvertCodepage", "printing", "a|b", V{"ConvertCodepage"}, "a|b", 0, kPrinting},
        CommandFixture{"PrintingMovesTheCursor", "printing", "a|b", V{"CursorRight"}, "ab|", 0, kDone},
        CommandFixture{"ViewerRefusesDelete", "viewer", "a|b", V{"Delete"}, "a|b", 0, kViewer},
        CommandFixture{"ViewerMovesDown", "viewer", "a|b\ncd", V{"CursorDown"}, "ab\nc|d", 0, kDone},
        CommandFixture{"ViewerRefusesMarking", "viewer", "a|b", V{"MarkRight"}, "a|b", 0, kViewer},
        CommandFixture{"ViewerRefusesWordMotion", "viewer", "a|b c", V{"CursorWordRight"}, "a|b c", 0, kViewer},
        CommandFixture{"HexRefusesNewLine", "hex", "a|b", V{"NewLine"}, "a|b", 0, kHexMode},
        CommandFixture{"HexRefusesDeleteLine", "hex", "a|b", V{"DeleteLine"}, "a|b", 0, kHexMode},
        CommandFixture{"HexRefusesInsertString", "hex", "a|b", V{"InsertString=xy"}, "a|b", 0, kHexMode},
        CommandFixture{"HexRefusesInsertStringWithLineBreak", "hex", "a|b", V{"InsertString=x\ny"}, "a|b", 0, kHexMode},
        CommandFixture{"HexReadOnlyTabSwitchesColumns", "hex ro", "a|b", V{"Tab"}, "a|b", 0, kDone},
        CommandFixture{"HexReadOnlyRefusesTyping", "hex ro", "a|b", V{"Type:x"}, "a|b", 0, kReadOnly},
        CommandFixture{"HexPrintingKeepsDelete", "hex printing", "a|b", V{"Delete"}, "a|", 0, kDone}};
// ReadOnlyRefusesUndo and ReadOnlyRefusesRedo type while the buffer is writable and switch with
// "!ro" just before Undo or Redo, so the gate is tested on a real undo step.
// ReadOnlyDoesNotRefuseFind expects "not available" rather than kReadOnly: the gate lets the
// search through and the command reports its own status. HexReadOnlyTabSwitchesColumns shows Tab
// passing the read-only gate in hex mode with the text unchanged, while HexPrintingKeepsDelete
// shows a deletion passing the printing gate there.
INSTANTIATE_TEST_SUITE_P(
    Gating, CommandTable,
    ::testing::ValuesIn(kGatingCommandTableCases),
    fixtureName);

// A change that would take the text past what it can hold is refused by the store: the
// command fails, and nothing of it is left half done.
const CommandFixture kFullTextCommandTableCases[] = {
        CommandFixture{"TypingFails", "full", "ab|c", V{"Type:x"}, "ab|c", 0, kFailed},
        CommandFixture{"InsertStringFails", "full", "ab|c", V{"InsertString=xy"}, "ab|c", 0, kFailed},
        CommandFixture{"NewLineFailsWhereItStands", "full", "ab|c\nd", V{"NewLine"}, "ab|c\nd", 0, kFailed},
        CommandFixture{"InsertNewLineStaysOnItsLine", "full", "a\nab|c\nd", V{"InsertNewLine"}, "a\nab|c\nd", 0, kFailed},
        CommandFixture{"FillFailsInItsVirtualColumn", "full", "ab|\ncd", V{"Type:x"}, "ab|\ncd", 10, kFailed, 10},
        CommandFixture{"TabFillFailsInItsVirtualColumn", "full spaces", "ab|\ncd", V{"Tab"}, "ab|\ncd", 5, kFailed, 5},
        CommandFixture{"HexByteFailsAndTheCursorStays", "hex full", "a|b", V{"Type:x"}, "a|b", 0, kFailed},
        CommandFixture{"RepeatedTypingFails", "full", "ab|c", V{"RepeatNextCommand#3", "Type:x"}, "ab|c", 0, kFailed},
        CommandFixture{"DeletingStillWorks", "full", "ab|cd", V{"Delete"}, "ab|d", 0, kDone}};
// "full" makes the store hold the text as one of the largest it can take, so any growth fails. In
// FillFailsInItsVirtualColumn the cursor starts at virtual column 10 and stays there, because
// neither the fill nor the x is written. RepeatedTypingFails leaves none of its three repeats, and
// DeletingStillWorks shows that shrinking the text is still allowed.
INSTANTIATE_TEST_SUITE_P(
    FullText, CommandTable,
    ::testing::ValuesIn(kFullTextCommandTableCases),
    fixtureName);

// Auto-indent gives the new line the indent of the current one. In IndentOfEmptyNewLineIsVirtual,
// "    abc" has four blanks, so the new empty line has its cursor at column 5 with no bytes
// written. TypingFillsTheVirtualIndent shows the first typed character then writing those four
// blanks before itself. With a tab as the indent the cursor lands on column 9, written as a tab,
// or as eight blanks with nofill.
const CommandFixture kAutoIndentCommandTableCases[] = {
        CommandFixture{"IndentBeforeFollowingText", "", "    ab|c", V{"NewLine"}, "    ab\n    |c"},
        CommandFixture{"IndentOfEmptyNewLineIsVirtual", "", "    abc|", V{"NewLine"}, "    abc\n|", 5},
        CommandFixture{"TypingFillsTheVirtualIndent", "", "    abc|", V{"NewLine", "Type:x"}, "    abc\n    x|"},
        CommandFixture{"EmptyLineKeepsItsVirtualColumn", "", "|", V{"NewLine"}, "\n|", 9, kDone, 9},
        CommandFixture{"AutoIndentOff", "noindent", "    ab|c", V{"NewLine"}, "    ab\n|c"},
        CommandFixture{"AutoIndentToggledOff", "", "    ab|c", V{"AutoIndent", "NewLine"}, "    ab\n|c"},
        CommandFixture{"TabIndentWithOptimalFill", "", "\tab|c", V{"NewLine"}, "\tab\n\t|c", 9},
        CommandFixture{"TabIndentWithBlanksOnly", "nofill", "\tab|c", V{"NewLine"}, "\tab\n        |c", 9},
        CommandFixture{"NewLineWritesCrLf", "crlf", "ab|c", V{"NewLine"}, "ab\r\n|c"},
        CommandFixture{"NewLineIsOneUndoStep", "", "    ab|c", V{"NewLine", "Undo"}, "    ab|c"},
        CommandFixture{"InsertNewLineKeepsTheCursor", "", "ab|cd", V{"InsertNewLine"}, "ab|\ncd"}};
// NewLineIsOneUndoStep shows one Undo taking back both the line break and the copied indent.
// InsertNewLine splits the line but leaves the cursor before the break.
INSTANTIATE_TEST_SUITE_P(
    AutoIndent, CommandTable,
    ::testing::ValuesIn(kAutoIndentCommandTableCases),
    fixtureName);

// A CR LF line end is one unit: deleting at either side of it joins the lines in one step.
const CommandFixture kCrLfCommandTableCases[] = {
        CommandFixture{"DeleteJoins", "", "ab|\r\ncd", V{"Delete"}, "ab|cd"},
        CommandFixture{"DeleteJoinUndoneInOneStep", "", "ab|\r\ncd", V{"Delete", "Undo"}, "ab\r\n|cd"},
        CommandFixture{"BackSpaceJoins", "", "ab\r\n|cd", V{"BackSpace"}, "ab|cd"},
        CommandFixture{"BackSpaceJoinsLf", "", "ab\n|cd", V{"BackSpace"}, "ab|cd"},
        CommandFixture{"BackSpaceJoinsEmptyLine", "", "ab\r\n\r\n|cd", V{"BackSpace"}, "ab\r\n|cd"},
        CommandFixture{"DeleteWordTakesBreakAndEmptyLines", "", "ab|\r\n\r\n\r\ncd", V{"DeleteWord"}, "ab|cd"},
        CommandFixture{"DeleteWordTakesLfAndEmptyLines", "", "ab|\n\n\ncd", V{"DeleteWord"}, "ab|cd"},
        CommandFixture{"DeleteToEolStopsBeforeCr", "", "a|bc\r\nd", V{"DeleteToEOL"}, "a|\r\nd"},
        CommandFixture{"EndOfLineStopsOnCr", "", "a|bc\r\nd", V{"CursorEndOfLine"}, "abc|\r\nd"},
        CommandFixture{"DownKeepsColumnBeforeCr", "", "abcdef|\r\nab\r\nx", V{"CursorDown"}, "abcdef\r\nab|\r\nx", 7},
        CommandFixture{"DeleteLineTakesCrLf", "", "ab\r\nc|d\r\nef", V{"DeleteLine"}, "ab\r\n|ef"}};
// DownKeepsColumnBeforeCr moves from column 7 of "abcdef" to the line "ab". The marker sits before
// its CR, yet the cursor keeps virtual column 7 rather than stepping onto the CR or LF. DeleteWord
// at a line end takes the break together with any empty lines after it, whether breaks are LF or
// CR LF.
INSTANTIATE_TEST_SUITE_P(
    CrLf, CommandTable,
    ::testing::ValuesIn(kCrLfCommandTableCases),
    fixtureName);

// The free cursor: typing in a virtual column first fills the gap, and
// the whole of it is one undo step.
const CommandFixture kFreeCursorCommandTableCases[] = {
        CommandFixture{"FillWithTabAndBlank", "", "ab|\ncd", V{"Type:x"}, "ab\t x|\ncd", 11, kDone, 10},
        CommandFixture{"FillUndoneInOneStep", "", "ab|\ncd", V{"Type:x", "Undo"}, "ab|\ncd", 3, kDone, 10},
        CommandFixture{"FillWithBlanksOnly", "nofill", "ab|\ncd", V{"Type:x"}, "ab       x|\ncd", 11, kDone, 10},
        CommandFixture{"EmptyLineColumnTen", "", "|", V{"Type:x"}, "\t x|", 11, kDone, 10},
        CommandFixture{"EmptyLineColumnTenUndo", "", "|", V{"Type:x", "Undo"}, "|", 1, kDone, 10},
        CommandFixture{"TabTypesBlanksToTheStop", "spaces", "ab|", V{"Tab"}, "ab      |", 9},
        CommandFixture{"TabBlanksAcrossVirtualGap", "spaces", "ab|", V{"Tab"}, "ab              |", 17, kDone, 12},
        CommandFixture{"TabTypesTabCharacter", "", "a|b", V{"Tab"}, "a\t|b", 9},
        CommandFixture{"TabSizeFour", "spaces tab=4", "a|b", V{"Tab"}, "a   |b", 5},
        CommandFixture{"BackSpaceInVirtualColumnOnlyMoves", "", "ab|", V{"BackSpace"}, "ab|", 5, kDone, 6},
        CommandFixture{"BackSpaceNextToLineEndDoesNotJoin", "", "ab|\ncd", V{"BackSpace"}, "ab|\ncd", 3, kDone, 4},
        CommandFixture{"BackSpaceOnEmptyFirstLineMoves", "", "|", V{"BackSpace"}, "|", 4, kDone, 5},
        CommandFixture{"DeleteInVirtualColumnDoesNothing", "", "ab|\ncd", V{"Delete"}, "ab|\ncd", 5, kDone, 5},
        CommandFixture{"DeleteToEolInVirtualColumn", "", "ab|\ncd", V{"DeleteToEOL"}, "ab|\ncd", 5, kDone, 5},
        CommandFixture{"NewLineInVirtualColumnAddsNoBlanks", "", "  ab|", V{"NewLine"}, "  ab\n|", 3, kDone, 9}};
// These rows assume tab stops every eight columns (TabTypesTabCharacter lands on column 9). In
// FillWithTabAndBlank the line "ab" ends at column 3 and the cursor starts at virtual column 10. A
// tab fills to column 9 and one blank to column 10, the x goes there, and the cursor ends at 11.
// With nofill the same gap takes seven blanks. BackSpace in a virtual column only moves one column
// left, and Delete there changes nothing.
INSTANTIATE_TEST_SUITE_P(
    FreeCursor, CommandTable,
    ::testing::ValuesIn(kFreeCursorCommandTableCases),
    fixtureName);

// Overwrite replaces the bytes of the line, never its line end.
const CommandFixture kOverwriteCommandTableCases[] = {
        CommandFixture{"TypingAppendsAtLineEnd", "overwrite", "ab|c\nde", V{"Type:xyz"}, "abxyz|\nde"},
        CommandFixture{"StringStopsAtLineEnd", "overwrite", "a|bc\nde", V{"InsertString=xyz"}, "axyz|\nde"},
        CommandFixture{"StringAtLineEndKeepsBreak", "overwrite", "ab|\nde", V{"InsertString=xy"}, "abxy|\nde"},
        CommandFixture{"KeepsCrLf", "overwrite", "ab|\r\ncd", V{"Type:x"}, "abx|\r\ncd"},
        CommandFixture{"ReplacesInTheLine", "overwrite", "a|bcd", V{"Type:xy"}, "axy|d"},
        CommandFixture{"UndoneInOneStep", "overwrite", "a|bc", V{"Type:x", "Undo"}, "ab|c"},
        CommandFixture{"ToggleInsertOverwrites", "", "a|bc", V{"ToggleInsert", "Type:x"}, "ax|c"}};
// In TypingAppendsAtLineEnd, typing xyz at the c of "abc" replaces c with x. y and z then meet the
// line end and are inserted before it, so the following line is untouched. ToggleInsert switches a
// default row into overwrite.
INSTANTIATE_TEST_SUITE_P(
    Overwrite, CommandTable,
    ::testing::ValuesIn(kOverwriteCommandTableCases),
    fixtureName);

// CursorWordRight stops at the start of the next word after blanks, separators or line breaks, or
// at the text end if no word follows. CursorWordLeft stops at the start of the current or previous
// word, crossing line starts and CR LF. From a virtual column, right goes to the next line's
// start, and left goes to the start of the previous line's word, as RightFromVirtualColumn and
// LeftFromVirtualColumnGoesUp show.
const CommandFixture kWordMotionCommandTableCases[] = {
        CommandFixture{"RightAtEndOfText", "", "abc def|", V{"CursorWordRight"}, "abc def|"},
        CommandFixture{"RightInLastWordGoesToEnd", "", "abc d|ef", V{"CursorWordRight"}, "abc def|"},
        CommandFixture{"RightToNextWord", "", "a|bc def", V{"CursorWordRight"}, "abc |def"},
        CommandFixture{"RightOverSeparatorRun", "", "ab|c.;d", V{"CursorWordRight"}, "abc.;|d"},
        CommandFixture{"RightAcrossEmptyLines", "", "ab|c\n\n  def", V{"CursorWordRight"}, "abc\n\n  |def"},
        CommandFixture{"RightFromVirtualColumn", "", "ab|\ncd", V{"CursorWordRight"}, "ab\n|cd", 0, kDone, 8},
        CommandFixture{"LeftInsideFirstWord", "", "ab|c", V{"CursorWordLeft"}, "|abc"},
        CommandFixture{"LeftAtStartOfText", "", "|abc", V{"CursorWordLeft"}, "|abc"},
        CommandFixture{"LeftAfterLeadingBlanks", "", "  a|b", V{"CursorWordLeft"}, "  |ab"},
        CommandFixture{"LeftFromLeadingBlanks", "", "  |ab", V{"CursorWordLeft"}, "|  ab"},
        CommandFixture{"LeftToPreviousWord", "", "abc |def", V{"CursorWordLeft"}, "|abc def"},
        CommandFixture{"LeftWithinWord", "", "abc de|f", V{"CursorWordLeft"}, "abc |def"},
        CommandFixture{"LeftAcrossLineStart", "", "abc\n|xy", V{"CursorWordLeft"}, "|abc\nxy"},
        CommandFixture{"LeftFromVirtualColumnGoesUp", "", "abc\nxy|", V{"CursorWordLeft"}, "|abc\nxy", 0, kDone, 10},
        CommandFixture{"LeftOverCrLf", "", "ab cd\r\n|xy", V{"CursorWordLeft"}, "ab |cd\r\nxy"},
        CommandFixture{"MarkWordRight", "", "|abc def", V{"MarkWordRight"}, "[abc ]|def"},
        CommandFixture{"MarkWordLeftToStart", "", "ab|c", V{"MarkWordLeft"}, "|[ab]c"}};
// MarkWordRight and MarkWordLeft move as their cursor commands do and mark the span crossed. "[abc
// ]" therefore includes the blank before the next word.
INSTANTIATE_TEST_SUITE_P(
    WordMotion, CommandTable,
    ::testing::ValuesIn(kWordMotionCommandTableCases),
    fixtureName);

// "digits" puts the cursor on the hexadecimal digits, where each typed digit sets one nibble;
// otherwise a typed character is one byte. In DigitsReplaceBothNibbles on 'A' (0x41), 6 sets the
// high nibble, giving 0x61 'a' with the cursor still on that byte. 2 then sets the low nibble,
// giving 0x62 'b', and moves on. DigitUndoneOneAtATime shows one Undo returning to 'a'. Characters
// that are not hexadecimal digits are dropped, and at the text end a digit pair appends a byte.
const CommandFixture kHexCommandTableCases[] = {
        CommandFixture{"DigitsReplaceBothNibbles", "hex digits", "|AB", V{"Type:62"}, "b|B"},
        CommandFixture{"FirstDigitStaysOnTheByte", "hex digits", "|AB", V{"Type:7"}, "|qB"},
        CommandFixture{"UpperCaseDigits", "hex digits", "|AB", V{"Type:6A"}, "j|B"},
        CommandFixture{"DigitsIgnoreOtherCharacters", "hex digits", "|AB", V{"Type:zg "}, "|AB"},
        CommandFixture{"DigitsAtEndAppend", "hex digits", "AB|", V{"Type:41"}, "ABA|"},
        CommandFixture{"DigitsOverwriteInInsertMode", "hex digits", "|AB", V{"Type:4142"}, "AB|"},
        CommandFixture{"DigitUndoneOneAtATime", "hex digits", "|AB", V{"Type:62", "Undo"}, "a|B"},
        CommandFixture{"CharacterInserts", "hex", "|AB", V{"Type:x"}, "x|AB"},
        CommandFixture{"CharacterOverwrites", "hex overwrite", "|AB", V{"Type:x"}, "x|B"},
        CommandFixture{"SpaceTypesABlank", "hex", "A|B", V{"Space"}, "A |B"},
        CommandFixture{"BackSpaceAtFirstByte", "hex", "|AB", V{"BackSpace"}, "|AB"},
        CommandFixture{"BackSpace", "hex", "A|B", V{"BackSpace"}, "|B"},
        CommandFixture{"Delete", "hex", "A|BC", V{"Delete"}, "A|C"},
        CommandFixture{"DeleteSplitsCrLf", "hex", "a|\r\nb", V{"CursorRight", "Delete"}, "a\r|b"},
        CommandFixture{"FirstRightGoesToSecondDigit", "hex digits", "|AB", V{"CursorRight"}, "|AB"},
        CommandFixture{"SecondRightGoesToNextByte", "hex digits", "|AB", V{"CursorRight", "CursorRight"}, "A|B"},
        CommandFixture{"LeftFromSecondDigit", "hex digits", "|AB", V{"CursorRight", "CursorLeft", "CursorLeft"}, "|AB"},
        CommandFixture{"CharacterColumnMovesByByte", "hex", "|AB", V{"CursorRight"}, "A|B"},
        CommandFixture{"DownNeedsARowOfBytes", "hex", "|0123456789", V{"CursorDown"}, "|0123456789"},
        CommandFixture{"DownOneRow", "hex", "|0123456789abcdefXYZ", V{"CursorDown"}, "0123456789abcdef|XYZ"},
        CommandFixture{"DownCountsLines", "hex", "|012\n456\n89abcdefXYZ", V{"CursorDown"}, "012\n456\n89abcdef|XYZ"},
        CommandFixture{"MergedRowsDown", "hex", "|0123456789abcdef0123456789abcdef0123456789abcdef", V{"CursorDown:1"},
                       "0123456789abcdef0123456789abcdef|0123456789abcdef"},
        CommandFixture{"WordMotionDoesNothing", "hex", "a|b cd", V{"CursorWordRight"}, "a|b cd"},
        CommandFixture{"DocEnd", "hex", "|ab\ncd", V{"CursorDocEnd"}, "ab\ncd|"},
        CommandFixture{"LeavingStepsOffCrLf", "hex", "ab|\r\ncd", V{"CursorRight", "HexEdit"}, "ab|\r\ncd"}};
// A hex row is 16 bytes, and line breaks count among them: in DownCountsLines, "012\n", "456\n"
// and "89abcdef" make 16. CursorDown does nothing when fewer than 16 bytes follow, and
// MergedRowsDown moves two rows for a count of 1. In LeavingStepsOffCrLf the cursor is left
// between CR and LF, and HexEdit moves it back before the CR on leaving hex mode.
INSTANTIATE_TEST_SUITE_P(
    Hex, CommandTable,
    ::testing::ValuesIn(kHexCommandTableCases),
    fixtureName);

// In MarkCrossesOver, three MarkRight from position 10 mark 10 to 13. Five MarkLeft then take the
// cursor to 8, past the anchor at 10, so the block becomes 8 to 10 with the cursor at its begin.
// MergedMarkDown marks three lines for a count of 2. In ColumnBlockDeletedWhenTyping the block
// covers columns 2 and 3 of both lines, so "bc" and "ef" go and Z is typed where the block began.
// Without persistent, motion empties the block and typing replaces it in one undo step.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CommandTable,
    ::testing::Values(
        CommandFixture{"MarkRightThrice", "", "0123456789|abcdefgh", V{"MarkRight", "MarkRight", "MarkRight"},
                       "0123456789[abc]|defgh"},
        CommandFixture{"MarkCrossesOver", "", "0123456789|abcdefgh",
                       V{"MarkRight", "MarkRight", "MarkRight", "MarkLeft", "MarkLeft", "MarkLeft", "MarkLeft", "MarkLeft"},
                       "01234567|[89]abcdefgh"},
        CommandFixture{"MarkOffCornerStartsNewBlock", "", "[ab]c|d\nefgh", V{"MarkDown"}, "abc[d\nefg]|h"},
        CommandFixture{"MergedMarkDown", "", "|a\nb\nc\nd", V{"MarkDown:2"}, "[a\nb\nc\n]|d"},
        CommandFixture{"MotionCollapsesBlock", "", "[ab]|cd", V{"CursorRight"}, "[]abc|d"},
        CommandFixture{"PersistentBlockStays", "persistent", "[ab]|cd", V{"CursorRight"}, "[ab]c|d"},
        CommandFixture{"BlockCommandKeepsBlock", "", "[ab]|cd", V{"HideBlock"}, "[ab]|cd"},
        CommandFixture{"TypingReplacesBlock", "", "[abc]|def", V{"Type:x"}, "x|def"},
        CommandFixture{"TypingOverBlockIsOneUndoStep", "", "[abc]|def", V{"Type:x", "Undo"}, "abc|def"},
        CommandFixture{"NewLineReplacesBlockInOneStep", "", "a[bc]|d", V{"NewLine", "Undo"}, "abc|d"},
        CommandFixture{"PersistentBlockKeptWhenTyping", "persistent", "[abc]|def", V{"Type:x"}, "[abc]x|def"},
        // Typing over a block leaves an empty block after the typed byte; a
        // mark that moves nothing at the text's start must not make that
        // byte a block the next key deletes.
        CommandFixture{"TypedByteSurvivesMarkAtTextStart", "", "line |one",
                       V{"CursorDocStart", "MarkRight", "Type:X", "CursorLeft", "MarkLeft", "Type:>"}, ">[]|Xine one"},
        CommandFixture{"TypingAtEmptyBlockKeepsItEmpty", "", "ab[]|cd", V{"Type:x"}, "abx[]|cd"},
        CommandFixture{"DeleteRemovesBlock", "", "a[bc]d|e", V{"Delete"}, "a|de"},
        CommandFixture{"ClearBlock", "persistent", "[ab]c|d", V{"ClearBlock"}, "c[]|d"},
        CommandFixture{"BeginAfterEndEmptiesBlock", "persistent", "[ab]c|d", V{"BeginBlock"}, "abc[]|d"},
        CommandFixture{"BeginAndEnd", "persistent", "|abcd", V{"BeginBlock", "CursorRight", "CursorRight", "EndBlock"},
                       "[ab]|cd"},
        CommandFixture{"ColumnBlockDeletedWhenTyping", "columns", "a[bcx\ndef]|y", V{"Type:Z"}, "aZ|x\ndy"}),
    fixtureName);

const CommandFixture kEditingCommandTableCases[] = {
        CommandFixture{"DeleteWordRestOfWord", "", "a|bc def", V{"DeleteWord"}, "a| def"},
        CommandFixture{"DeleteWordRunOfBlanks", "", "abc|   def", V{"DeleteWord"}, "abc|def"},
        CommandFixture{"DeleteWordAtEndOfText", "", "abc|", V{"DeleteWord"}, "abc|"},
        CommandFixture{"DeleteLine", "", "ab\nc|d\nef", V{"DeleteLine"}, "ab\n|ef"},
        CommandFixture{"DeleteLastLineKeepsBreak", "", "ab\nc|d", V{"DeleteLine"}, "ab\n|"},
        CommandFixture{"DeleteToEol", "", "a|bc\nd", V{"DeleteToEOL"}, "a|\nd"},
        CommandFixture{"InsertStringWithLineBreaks", "", "a|b", V{"InsertString=x\ny\nzz"}, "ax\ny\nzz|b"},
        CommandFixture{"InsertStringWithoutArgument", "", "a|b", V{"InsertString"}, "a|b", 0, "refused: no argument"},
        CommandFixture{"BackSpaceAtTextStart", "", "|ab", V{"BackSpace"}, "|ab"},
        CommandFixture{"BackSpaceDeletesTab", "", "a\t|b", V{"BackSpace"}, "a|b"},
        CommandFixture{"DeleteAtEndOfText", "", "ab|", V{"Delete"}, "ab|"},
        CommandFixture{"RepeatTyping", "", "|", V{"RepeatNextCommand#3", "Type:x"}, "xxx|"},
        CommandFixture{"RepeatedTypingIsOneUndoStep", "", "|", V{"RepeatNextCommand#3", "Type:x", "Undo"}, "|"},
        CommandFixture{"RepeatCountIsUsedOnce", "", "|", V{"RepeatNextCommand#3", "Type:x", "Type:y"}, "xxxy|"},
        CommandFixture{"ACountBeforeRepeatNextCommandGivesWay", "", "|",
                       V{"RepeatNextCommand#2", "RepeatNextCommand#3", "Type:x", "Type:y"}, "xxxy|", 0, kDone},
        CommandFixture{"RepeatedMotion", "", "|a\nb\nc\nd\ne", V{"RepeatNextCommand#3", "CursorDown"}, "a\nb\nc\n|d\ne"},
        CommandFixture{"MergedRepeatsMoveLines", "", "|a\nb\nc\nd\ne", V{"CursorDown:3"}, "a\nb\nc\nd\n|e"},
        CommandFixture{"MergedRepeatsUp", "", "a\nb\nc\n|d\ne", V{"CursorUp:9"}, "|a\nb\nc\nd\ne"},
        CommandFixture{"DownKeepsColumnAcrossShortLine", "", "abcdefghijklmnopqrs|tuvwxyz\nabcde\nabcdefghijklmnopqrstuvwxyz",
                       V{"CursorDown"}, "abcdefghijklmnopqrstuvwxyz\nabcde|\nabcdefghijklmnopqrstuvwxyz", 20},
        CommandFixture{"DownReturnsToColumn", "", "abcdefghijklmnopqrs|tuvwxyz\nabcde\nabcdefghijklmnopqrstuvwxyz",
                       V{"CursorDown", "CursorDown"}, "abcdefghijklmnopqrstuvwxyz\nabcde\nabcdefghijklmnopqrs|tuvwxyz"},
        CommandFixture{"DownOnLastLine", "", "ab\nc|d", V{"CursorDown"}, "ab\nc|d"},
        CommandFixture{"PageDown", "rows=3", "|a\nb\nc\nd\ne", V{"CursorPageDown"}, "a\nb\nc\n|d\ne"},
        CommandFixture{"PageDownOnLastPage", "rows=3", "|a\nb\nc\nd\ne", V{"CursorPageDown", "CursorPageDown"},
                       "a\nb\nc\nd\n|e"},
        CommandFixture{"PageUp", "rows=3", "a\nb\nc\nd\n|e", V{"CursorPageUp"}, "a\n|b\nc\nd\ne"},
        CommandFixture{"DocEnd", "", "a|b\ncd", V{"CursorDocEnd"}, "ab\ncd|"},
        CommandFixture{"DocStart", "", "ab\nc|d", V{"CursorDocStart"}, "|ab\ncd"},
        CommandFixture{"LeftIntoTab", "", "a\t|b", V{"CursorLeft"}, "a|\tb"},
        CommandFixture{"RightBeyondLineEnd", "", "a|", V{"CursorRight", "CursorRight"}, "a|", 4},
        CommandFixture{"StartOfLine", "", "ab|c", V{"CursorStartOfLine"}, "|abc"}};
// In DownKeepsColumnAcrossShortLine the cursor leaves column 20 and lands at the end of "abcde",
// keeping column 20 as its column. The next CursorDown returns to column 20 of the third line.
// With rows=3, PageDown moves three lines and stops at the last line on the last page.
// RightBeyondLineEnd takes two CursorRight from column 2 to column 4, past the end of "a", without
// adding bytes.
INSTANTIATE_TEST_SUITE_P(
    Editing, CommandTable,
    ::testing::ValuesIn(kEditingCommandTableCases),
    fixtureName);

}  // namespace
}  // namespace tev::test
