/*
 * Supports the table-driven command tests. In the marked notation, | is the cursor and [ and ] are
 * the block corners, each standing at the byte offset where it sits in the text. Prepare resets
 * the program state, applies option words to the settings and the buffer, loads the text and
 * places the cursor and block. RunNamed turns a command string into a request for ExecuteCommand.
 * RunFixture prepares a buffer, runs all commands and compares the result with the expected marked
 * text, reporting the first difference with both texts shown on one line.
 */
#include "tests/commands/CommandRunner.h"

#include <sstream>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/BlockMarking.h"
#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "commands/HexCommands.h"
#include "tests/support/BufferCheck.h"
#include "platform/ProgramReset.h"

namespace tev::test {

namespace {

// Splits on any whitespace, so repeated or trailing blanks yield no empty words.
std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// In a UTF-8 text a character is a valid sequence of one or two columns.
Column columnInText(const std::string& text, Pos pos, bool utf8)
{
    Pos start = pos;
    while (start > 0 && text[static_cast<std::size_t>(start - 1)] != '\n') --start;
    Column col = 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (Pos p = start; p < pos;) {
        char32_t code = 0;
        const int n = utf8 ? Utf8SequenceAt(bytes + p, text.size() - static_cast<std::size_t>(p), &code) : 0;
        if (n > 1) {
            col += CharColumns(code);
            p += n;
            continue;
        }
        col = text[static_cast<std::size_t>(p)] == '\t' ? NextTabColumn(col) : col + 1;
        ++p;
    }
    return std::min(col, kMaxColumn);
}

// Control characters shown as escapes, so that a text reads on one line.
std::string visible(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

LineNo lineInText(const std::string& text, Pos pos)
{
    LineNo line = 1;
    for (Pos p = 0; p < pos; ++p) line += text[static_cast<std::size_t>(p)] == '\n';
    return line;
}

// Writes position, line and column of one block corner, with the column counted as the buffer's
// utf8 flag says.
void setCorner(EditBuffer& b, const std::string& text, Pos pos, bool begin)
{
    (begin ? b.block.begin.pos : b.block.end.pos) = pos;
    (begin ? b.block.begin.line : b.block.end.line) = lineInText(text, pos);
    (begin ? b.block.begin.column : b.block.end.column) = columnInText(text, pos, b.utf8);
}

}  // namespace

// Prints only the case name, so that parameter lists with long texts stay short in gtest's output.
void PrintTo(const CommandFixture& f, std::ostream* os)
{
    *os << f.name;
}

// Markers are not copied into the text; each records the length of the text built so far, so in
// "a[b" the block begins at 1. A marker that does not appear keeps MarkedText's default value.
MarkedText ParseMarked(const std::string& marked)
{
    MarkedText m;
    for (const char c : marked) {
        const auto here = static_cast<Pos>(m.text.size());
        if (c == '|') m.cursor = here;
        else if (c == '[') m.blockBegin = here;
        else if (c == ']') m.blockEnd = here;
        else m.text += c;
    }
    return m;
}

// The inverse of ParseMarked. At one position the markers are written in the order [, ], |, the
// same order the fixtures use, as in "[ab]|". The loop runs one past the last byte so that markers
// at the very end are printed. Block markers appear only when both corners are set.
std::string Marked(EditBuffer& b)
{
    const std::string text = TextOf(b);
    const bool block = b.block.begin.pos >= 0 && b.block.end.pos >= 0;
    std::string out;
    for (Pos p = 0; p <= static_cast<Pos>(text.size()); ++p) {
        if (block && p == b.block.begin.pos) out += '[';
        if (block && p == b.block.end.pos) out += ']';
        if (p == b.cursor.pos) out += '|';
        if (p < static_cast<Pos>(text.size())) out += text[static_cast<std::size_t>(p)];
    }
    return out;
}

// Options apply in the given order after the reset, and an unknown word fails the test but still
// lets it go on.
void Prepare(EditBuffer& b, const std::string& options, const std::string& marked, Column startColumn)
{
    ResetProgramState();
    bool hex = false;
    bool digits = false;
    bool full = false;
    bool utf8 = false;
    for (const std::string& o : words(options)) {
        if (o == "ro") gProgram.ReadOnlyMode = 1;
        else if (o == "printing") b.busy.printing = 1;
        else if (o == "viewer") b.slot = kViewerSlot;
        else if (o == "hex") hex = true;
        else if (o == "digits") digits = true;
        else if (o == "overwrite") gSettings.InsertMode = 0;
        else if (o == "noindent") gSettings.AutoIndent = 0;
        else if (o == "spaces") gSettings.UseTabChar = 0;
        else if (o == "nofill") gSettings.OptimalFill = 0;
        else if (o == "persistent") gSettings.PersistentBlocks = 1;
        else if (o == "columns") gSettings.ColumnBlocks = 1;
        else if (o == "crlf") gSettings.EndOfLine = kEolCrLf;
        else if (o == "utf8") utf8 = true;
        else if (o == "highsep") gProfile.WordSeparators.assign(gProfile.WordSeparators.str() + "\xAB\xBB");
        else if (o == "full") full = true;
        else if (o == "noafter") gSettings.CursorAfterBlock = 0;
        else if (o.rfind("indent=", 0) == 0) gSettings.IndentSteps = std::stoi(o.substr(7));
        else if (o.rfind("style=", 0) == 0) gSettings.FrameDrawStyle = static_cast<std::int8_t>(std::stoi(o.substr(6)));
        else if (o == "wrap") gSettings.WordWrap = 1, gSettings.WrapCurrentLineOnly = 0;
        else if (o == "wrapline") gSettings.WordWrap = 1, gSettings.WrapCurrentLineOnly = 1;
        else if (o.rfind("margin=", 0) == 0) gSettings.RightMargin = std::stoi(o.substr(7));
        else if (o.rfind("tab=", 0) == 0) gSettings.TabSize = std::stoi(o.substr(4));
        else if (o.rfind("rows=", 0) == 0) b.view.rows = b.hex.rows = std::stoi(o.substr(5));
        else if (o.rfind("cols=", 0) == 0) b.view.columns = std::stoi(o.substr(5));
        else ADD_FAILURE() << "unknown option " << o;
    }
    const MarkedText m = ParseMarked(marked);
    // Slot, printing flag, view and hex rows set by the options are saved here and written back
    // after LoadText, so they hold whatever loading does to those fields.
    const std::int32_t slot = b.slot;
    const std::int32_t printing = b.busy.printing;
    const ViewState view = b.view;
    const std::int32_t hexRows = b.hex.rows;
    // As for a document: the setting when the text has no line feed.
    b.lineEnd = gSettings.EndOfLine;
    LoadText(b, m.text);
    b.slot = slot;
    b.busy.printing = printing;
    b.view = view;
    b.hex.rows = hexRows;
    b.utf8 = utf8;
    GotoPosition(b, m.cursor, true, true);
    // A start column given explicitly may lie past the end of the line, which the text offset
    // alone cannot express.
    if (startColumn > 0) b.cursor.column = startColumn;
    if (m.blockBegin >= 0) setCorner(b, m.text, m.blockBegin, true);
    if (m.blockEnd >= 0) setCorner(b, m.text, m.blockEnd, false);
    if (hex) {
        ToggleHexMode(b);
        b.repaint.whole = false;
        if (digits) b.hex.caretPart = 1;
    }
    // full sets the buffer's recorded length to the maximum, so commands see a full buffer;
    // RunFixture puts the true length back before comparing.
    if (full) b.chunks.setLength(kMaxTextLength);
}

CommandStatus RunNamed(EditBuffer& b, const std::string& command)
{
    // Words starting with ! change program or buffer state without running a command, and any such
    // word, known or not, returns Done.
    if (command == "!ro") gProgram.ReadOnlyMode = 1;
    else if (command == "!rw") gProgram.ReadOnlyMode = 0;
    else if (command == "!printing") b.busy.printing = 1;
    else if (command == "!insert") gSettings.InsertMode = 1;
    else if (command == "!overwrite") gSettings.InsertMode = 0;
    if (command[0] == '!') return CommandStatus::Done;

    if (command.rfind("Type:", 0) == 0) {
        CommandStatus s = CommandStatus::Done;
        // In a UTF-8 text each character goes as one typed character.
        const std::string typed = command.substr(5);
        const auto* bytes = reinterpret_cast<const unsigned char*>(typed.data());
        for (std::size_t i = 0; i < typed.size();) {
            char32_t code = bytes[i];
            // Without utf8, or on an invalid sequence, the step is one byte and the code is that
            // byte's value. Only the status of the last typed character is returned.
            const int n = b.utf8 ? Utf8SequenceAt(bytes + i, typed.size() - i, &code) : 0;
            i += static_cast<std::size_t>(std::max(n, 1));
            s = ExecuteCommand(b, TypedCharacterRequest(static_cast<std::int32_t>(code)));
        }
        return s;
    }
    std::string name = command;
    std::int32_t count = 0;
    std::optional<CommandArgs> block;
    // Name=text passes the text as one text item, Name#n passes n as an int32 item, and Name:n
    // sets the repeat count; = is looked for first, so a text after it may contain # or colon.
    if (const auto eq = command.find('='); eq != std::string::npos) {
        name = command.substr(0, eq);
        block = CommandArgs().addText(command.substr(eq + 1));
    } else if (const auto hash = command.find('#'); hash != std::string::npos) {
        name = command.substr(0, hash);
        block = CommandArgs().addInt32(std::stoi(command.substr(hash + 1)));
    } else if (const auto colon = command.find(':'); colon != std::string::npos) {
        name = command.substr(0, colon);
        count = std::stoi(command.substr(colon + 1));
    }
    const CommandInfo* info = FindCommandByName(name);
    if (!info) {
        ADD_FAILURE() << "no command named " << name;
        return CommandStatus::Unknown;
    }
    // The argument block is a local that lives until ExecuteCommand returns.
    return ExecuteCommand(b, CommandRequest{info->id, count, RequestArgs{0, 0, block ? &*block : nullptr}});
}

::testing::AssertionResult RunFixture(const CommandFixture& f)
{
    EditBuffer b;
    Prepare(b, f.options, f.before, f.startColumn);
    CommandStatus last = CommandStatus::Done;
    for (const std::string& c : f.commands) last = RunNamed(b, c);

    const MarkedText want = ParseMarked(f.after);
    // The true length again, after "full": the sum of the chunks.
    Pos trueLength = 0;
    // Adds up the chunk lengths along the chain to undo the inflated length set by the full
    // option.
    for (std::int32_t c = b.chunks.head(); c >= 0; c = b.chunks[c].next) trueLength += b.chunks[c].length;
    b.chunks.setLength(trueLength);
    const std::string text = TextOf(b);
    auto fail = [&]() {
        return ::testing::AssertionFailure() << "\n  got  \"" << visible(Marked(b)) << "\" column " << b.cursor.column
                                             << "\n  want \"" << visible(f.after) << "\"\n  ";
    };
    if (text != want.text) return fail() << "text differs";
    if (b.cursor.pos != want.cursor) return fail() << "cursor position differs";
    if (b.cursor.line != lineInText(want.text, want.cursor)) return fail() << "cursor line " << b.cursor.line;
    if (!b.hexMode) {
        // The column is checked only outside hex mode, and an explicit column in the case
        // overrides the one computed from the expected text.
        const Column column = f.column > 0 ? f.column : columnInText(want.text, want.cursor, b.utf8);
        if (b.cursor.column != column) return fail() << "column " << b.cursor.column << ", expected " << column;
    }
    // A block is compared only when the expected text marks one; otherwise any remaining block is
    // a failure.
    if (want.blockBegin >= 0 || want.blockEnd >= 0) {
        if (b.block.begin.pos != want.blockBegin || b.block.end.pos != want.blockEnd) return fail() << "block differs";
    } else if (HasBlock(b)) {
        return fail() << "unexpected block";
    }
    // An empty expected status skips the status check.
    if (*f.status && std::string(StatusText(last)) != f.status)
        return fail() << "status \"" << StatusText(last) << "\", expected \"" << f.status << "\"";
    // Last come the checks of the chunk chain and of the stored positions against the final text.
    if (auto sound = ChainIsSound(b); !sound) return sound;
    if (auto sound = PositionsAreSound(b, text); !sound) return sound;
    return ::testing::AssertionSuccess();
}

}  // namespace tev::test
