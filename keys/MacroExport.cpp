/*
 * Turns a recorded macro into a MACRO ... END block, framed by ScreenOFF and ScreenON, and can
 * write that block to a file. ExportMacroText walks the steps in order. Writer gathers typed
 * characters into quoted runs. Command steps become lines built from the catalogue name and
 * argumentList. A step that cannot be written gets a note in leftOut instead of a line. Writer
 * appends straight into the MacroExport it was given, and flushes any pending run before each full
 * line, so the lines keep the order of the steps.
 */
#include "keys/MacroExport.h"

#include <optional>

#include "commands/CommandTable.h"
#include "keys/KeyBindings.h"
#include "platform/SafeFile.h"

namespace tev {

namespace {

// One limit serves two cases: the largest quoted text of an argument, and the longest run of typed
// characters in one quoted line.
constexpr std::size_t kMaxQuotedText = 198;
constexpr std::size_t kMaxExportedName = 29;
constexpr const char* kLineEnd = "\r\n";

// These are the bytes that end a word for the key binding parser, including every control byte
// below 0x20; exportedName replaces each one with '_'.
bool endsWord(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',' || c == ':' || c == '\0' ||
           c == '(' || c == ')' || c == '"' || static_cast<unsigned char>(c) < 0x20;
}

// A text can stand between quotes only when nothing in it ends the quote or the string early, and
// it is no longer than the limit.
bool quotable(std::string_view text)
{
    return text.size() <= kMaxQuotedText && text.find('"') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

// The catalogue set is built on the first call and then kept, so the returned pointer into it
// stays valid. The search is linear and gives nullptr when no entry has the id.
const std::string* catalogueName(CommandId id)
{
    static const KeyBindingSet names = KeyBindingSet::CatalogueOnly();
    for (const CommandName& n : names.names)
        if (n.id == id) return &n.name;
    return nullptr;
}

// A text item that reads back as the same bytes: exactly the text and its NUL.
std::optional<std::string> exactText(ArgReader& r)
{
    // Example: the item bytes 'a','b',NUL give "ab". An empty item, or one without the trailing
    // NUL, is refused, because quoting it would read back with a NUL added.
    const auto item = r.item();
    if (!item || item->empty() || item->back() != 0) return std::nullopt;
    std::string text(item->begin(), item->end() - 1);
    if (!quotable(text)) return std::nullopt;
    return text;
}

// "( item, item )" for the step's argument, or why it cannot be written.
std::optional<std::string> argumentList(CommandId id, const CommandArgs& argument, std::string& why)
{
    // What the command takes in parentheses comes from its row, as the
    // parser reads it back.
    const ArgumentSchema schema = ArgumentSchemaOf(id);
    // A schema with no items means the command reads nothing in parentheses, so a stored argument
    // has no form it can be written in.
    if (schema.items.empty()) {
        why = "its argument cannot be written for this command";
        return std::nullopt;
    }
    ArgReader r(argument);
    std::string out = "( ";
    bool first = true;
    // Items are read in schema order. A number or int16 that cannot be read ends the loop early,
    // and the check after the loop then decides whether the step is refused.
    for (const ArgItem k : schema.items) {
        if (!first) out += ", ";
        first = false;
        if (k == ArgItem::Text) {
            const auto text = exactText(r);
            if (!text) {
                why = "a text of its argument holds a double quote or a NUL byte, or is longer than 198 bytes";
                return std::nullopt;
            }
            out += '"' + *text + '"';
        } else if (k == ArgItem::Number) {
            const auto n = r.number();
            if (!n) break;
            out += std::to_string(*n);
        } else {
            const auto n = r.int16();
            if (!n) break;
            out += std::to_string(*n);
        }
    }
    // Bytes left over after the last schema item also refuse the step, so a written list never
    // silently drops part of the argument.
    if (r.failed() || !r.atEnd()) {
        why = "its argument is not what the command reads";
        return std::nullopt;
    }
    return out + " )";
}

class Writer {
public:
    explicit Writer(MacroExport& out) : out_(out) {}

    // Example: 200 typed characters in a row give one quoted line of 198 bytes and then, at the
    // next flush, a line of 2.
    void typed(char c)
    {
        if (run_.size() == kMaxQuotedText) flush();
        run_.push_back(c);
    }
    // Flushing first puts pending typed characters ahead of the command line, which keeps the
    // recorded order.
    void line(const std::string& text)
    {
        flush();
        out_.text += text + kLineEnd;
    }
    void flush()
    {
        if (run_.empty()) return;
        out_.text += '"' + run_ + '"' + kLineEnd;
        run_.clear();
    }

private:
    MacroExport& out_;
    std::string run_;
};

// Example: "my macro;1" becomes "my_macro_1" with one note. Cutting happens after the replacement,
// so a long name with blanks gets two notes.
std::string exportedName(const std::string& name, std::vector<std::string>& notes)
{
    std::string out;
    for (char c : name) out.push_back(endsWord(c) ? '_' : c);
    if (out.empty()) {
        out = "Unnamed";
        notes.push_back("The macro has no name; it is written as \"Unnamed\".");
    } else if (out != name) {
        notes.push_back("Blanks and characters a key binding file reads as separators are written as \"_\" in the name.");
    }
    if (out.size() > kMaxExportedName) {
        out.resize(kMaxExportedName);
        notes.push_back("The name is cut to the 29 characters a key binding file keeps.");
    }
    return out;
}

}  // namespace

MacroExport ExportMacroText(const RecordedMacro& macro)
{
    MacroExport result;
    // The name notes go into leftOut before any step notes.
    result.name = exportedName(macro.name, result.leftOut);
    Writer w(result);
    w.line("MACRO " + result.name);
    w.line("ScreenOFF");
    // Every step is counted, written or not, so each note names the step's position in the
    // recording.
    std::size_t number = 0;
    for (const RecordedStep& s : macro.steps) {
        ++number;
        const auto leaveOut = [&](const std::string& what, const std::string& why) {
            result.leftOut.push_back("Step " + std::to_string(number) + " (" + what + ") is left out: " + why + ".");
        };
        if (s.command == cmd::TypedCharacter) {
            // Only the low byte of character is used.
            const char c = static_cast<char>(s.character & 0xFF);
            if (c == '"' || c == '\0') leaveOut("a typed character", "a key binding file cannot write it in a text");
            else w.typed(c);
            continue;
        }
        if (s.command >= cmd::FirstBindingMacro) {
            leaveOut("a command macro", "it belongs to the key binding file in force, not to this file");
            continue;
        }
        const std::string* name = catalogueName(s.command);
        if (!name) {
            leaveOut("command " + std::to_string(s.command), "the command has no name");
            continue;
        }
        // The argument must be exactly one text item. No argument, or a second item after the
        // text, leaves the step out.
        if (s.command == cmd::InsertString) {
            std::optional<std::string> text;
            if (s.argument) {
                ArgReader r(*s.argument);
                text = exactText(r);
                if (text && !r.atEnd()) text.reset();
            }
            if (!text) leaveOut(*name, "its text cannot be written in a key binding file");
            else w.line('"' + *text + '"');
            continue;
        }
        std::string line = *name;
        if (s.argument) {
            std::string why;
            const auto list = argumentList(s.command, *s.argument, why);
            if (!list) {
                leaveOut(*name, why);
                continue;
            }
            line += *list;
        }
        // Example: count 2 writes "RepeatNextCommand( 3 )" before the command line. A command
        // without kMergesRepeats is written once, and its count is not written.
        if (s.count > 0 && HasTrait(s.command, kMergesRepeats)) {
            // count further keystrokes were merged into this one.
            const std::int64_t times = std::int64_t{s.count} + 1;
            // This can happen only when count is the largest int32, because times is count + 1.
            if (times > std::numeric_limits<std::int32_t>::max()) {
                leaveOut(*name, "it merged more keystrokes than a count holds");
                continue;
            }
            w.line("RepeatNextCommand( " + std::to_string(times) + " )");
        }
        w.line(line);
    }
    // Writing the closing lines also flushes a trailing run of typed characters ahead of them.
    w.line("ScreenON");
    w.line("END");
    return result;
}

int ExportMacroAsKbd(const RecordedMacro& macro, const std::string& path, MacroExport& result)
{
    // result is filled before the write, so the caller gets the notes even when ReplaceFile fails.
    result = ExportMacroText(macro);
    return ReplaceFile(path, result.text);
}

}  // namespace tev
