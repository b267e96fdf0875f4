// The key binding file grammar: binding lines (command, optional argument
// list, key specification) and MACRO ... END blocks.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "text/Types.h"
#include "commands/CommandTable.h"
#include "keys/KeyBindings.h"

namespace tev {

namespace {

constexpr std::size_t kMaxWord = 200;
constexpr std::size_t kMaxQuoted = 198;
constexpr std::size_t kMaxMacroName = 29;

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',' || c == ':' || c == '\0';
}

class Lexer {
public:
    // quotedLimit: the most bytes of a quoted text; a key binding file's
    // are cut at 198 (the rest is read as further tokens), a macro body
    // typed on a command line takes texts of any length.
    explicit Lexer(std::string_view text, std::size_t quotedLimit = kMaxQuoted) : t_(text), quotedLimit_(quotedLimit) {}

    bool atEnd() const { return i_ >= t_.size(); }
    std::size_t pos() const { return i_; }
    // The line (from 1) that holds the byte at `pos`; counted only for an error.
    int lineAt(std::size_t pos) const
    {
        const auto end = t_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, t_.size()));
        return 1 + static_cast<int>(std::count(t_.begin(), end, '\n'));
    }
    char peek() const { return t_[i_]; }
    void take() { ++i_; }

    // Skips separators; a ';' starts a comment that runs to the line feed.
    void skip()
    {
        while (i_ < t_.size() && isSeparator(t_[i_])) {
            if (t_[i_] == ';')
                while (i_ < t_.size() && t_[i_] != '\n') ++i_;
            else
                ++i_;
        }
    }

    std::string_view word()
    {
        const std::size_t s = i_;
        while (i_ < t_.size() && !isSeparator(t_[i_]) && t_[i_] != '(' && t_[i_] != ')' && i_ - s < kMaxWord) ++i_;
        return t_.substr(s, i_ - s);
    }

    // At an opening double quote: the text up to the closing one, which is
    // consumed. A text cut at its maximum leaves the rest for later tokens.
    std::string_view quoted()
    {
        ++i_;
        const std::size_t s = i_;
        while (i_ < t_.size() && t_[i_] != '"' && i_ - s < quotedLimit_) ++i_;
        const std::string_view text = t_.substr(s, i_ - s);
        if (i_ < t_.size() && t_[i_] == '"') ++i_;
        return text;
    }

    // The key specification: to the end of the line or a ';', blanks kept.
    std::string_view restOfLine()
    {
        const std::size_t s = i_;
        while (i_ < t_.size() && t_[i_] != '\r' && t_[i_] != '\n' && t_[i_] != ';' && i_ - s < kMaxWord) ++i_;
        return t_.substr(s, i_ - s);
    }

private:
    std::string_view t_;
    std::size_t quotedLimit_;
    std::size_t i_ = 0;
};

KeyBindingError commandError(std::string_view name)
{
    return {"Command \"" + std::string(name) + "\" not recognized.", false};
}

// An error found in the statement or step that starts at `start`.
KeyBindingError atLine(const Lexer& lx, std::size_t start, KeyBindingError err)
{
    err.line = lx.lineAt(start);
    return err;
}

char foldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string foldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) c = foldCase(c);
    return folded;
}

// The names a file may use while it is read, with KeyBindingSet::findCommand's
// answers (any case, the last definition wins) in constant time, however
// many macros the file has defined before.
class NameIndex {
public:
    explicit NameIndex(const std::vector<CommandName>& names)
    {
        ids_.reserve(names.size());
        for (const CommandName& n : names) add(n);
    }
    void add(const CommandName& n) { ids_.insert_or_assign(foldName(n.name), n.id); }
    std::optional<CommandId> find(std::string_view name) const
    {
        const auto it = ids_.find(foldName(name));
        if (it == ids_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::unordered_map<std::string, CommandId> ids_;
};

// Leading blanks, one sign, digits to the first non-digit; no digits: 0.
// Values beyond kMaxTextLength (far past any position or line) are clamped
// to it.
std::int64_t parseNumber(std::string_view w)
{
    std::size_t i = 0;
    while (i < w.size() && (w[i] == ' ' || w[i] == '\t')) ++i;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
    std::int64_t v = 0;
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
        // Saturated before the multiplication could overflow.
        v = v >= kMaxTextLength / 10 ? kMaxTextLength : std::min<std::int64_t>(v * 10 + (w[i] - '0'), kMaxTextLength);
    }
    // Below zero, as before: clamped to the 32-bit range.
    return negative ? std::max<std::int64_t>(-v, INT32_MIN) : v;
}

void appendItem(std::vector<unsigned char>& block, const void* bytes, std::int32_t n)
{
    unsigned char len[4];
    for (int k = 0; k < 4; ++k) len[k] = static_cast<unsigned char>((static_cast<std::uint32_t>(n) >> (8 * k)) & 0xFF);
    block.insert(block.end(), len, len + 4);
    const auto* p = static_cast<const unsigned char*>(bytes);
    block.insert(block.end(), p, p + n);
}

void appendText(std::vector<unsigned char>& block, std::string_view text)
{
    std::string withNul(text);
    withNul.push_back('\0');
    appendItem(block, withNul.data(), static_cast<std::int32_t>(withNul.size()));
}

// After the '(' of an argument list.
std::optional<KeyBindingError> parseArguments(Lexer& lx, CommandId id, std::string_view name, bool inMacro,
                                              std::vector<unsigned char>& args)
{
    // What the command takes in parentheses comes from its row.
    const ArgumentSchema schema = ArgumentSchemaOf(id);
    if (schema.items.empty() || (schema.macroStepsOnly && !inMacro))
        return KeyBindingError{"Argument not allowed for command \"" + std::string(name) + "\"", false};
    lx.take();
    for (const ArgItem kind : schema.items) {
        lx.skip();
        if (kind == ArgItem::Text) {
            // A bare word is taken whole as the text.
            const std::string_view text = !lx.atEnd() && lx.peek() == '"' ? lx.quoted() : lx.word();
            appendText(args, text);
        } else {
            const std::int64_t v = parseNumber(lx.word());
            if (kind == ArgItem::Number) {
                // Little-endian in 4 bytes; a position or line beyond 32
                // bits (an exported recording) in 8.
                const std::int32_t n = v > INT32_MAX || v < INT32_MIN ? 8 : 4;
                unsigned char b[8];
                for (int k = 0; k < n; ++k) b[k] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * k));
                appendItem(args, b, n);
            } else {
                const auto cp = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)));
                const unsigned char b[2] = {static_cast<unsigned char>(cp & 0xFF), static_cast<unsigned char>(cp >> 8)};
                appendItem(args, b, 2);
            }
        }
    }
    lx.skip();
    if (lx.atEnd() || lx.peek() != ')')
        return KeyBindingError{"Closing paranthesis missing in command \"" + std::string(name) + "\"", false};
    lx.take();
    return std::nullopt;
}

// One macro step: a quoted text to type, or a command with its arguments.
// Sets `sawEnd` at "END" (not consumed as a step).
std::optional<KeyBindingError> parseStep(Lexer& lx, const NameIndex& names, std::vector<CommandMacroStep>& steps,
                                         bool& sawEnd)
{
    sawEnd = false;
    const std::size_t start = lx.pos();
    if (lx.peek() == '"') {
        CommandMacroStep step;
        step.command = cmd::InsertString;
        appendText(step.args, lx.quoted());
        steps.push_back(std::move(step));
        return std::nullopt;
    }
    const std::string_view w = lx.word();
    // At a parenthesis the word is empty and nothing was read: no name, so
    // a step always moves on.
    if (w.empty()) return commandError(w);
    if (w == "END") {
        sawEnd = true;
        return std::nullopt;
    }
    const std::optional<CommandId> id = names.find(w);
    if (!id) return atLine(lx, start, commandError(w));
    CommandMacroStep step;
    step.command = *id;
    lx.skip();
    if (!lx.atEnd() && lx.peek() == '(')
        if (auto err = parseArguments(lx, *id, w, true, step.args)) return atLine(lx, start, *err);
    steps.push_back(std::move(step));
    return std::nullopt;
}

// After "MACRO". The name is known only after its END, so a macro can call
// the macros defined before it but never itself.
std::optional<KeyBindingError> parseMacro(Lexer& lx, KeyBindingSet& set, NameIndex& names, bool& ended)
{
    lx.skip();
    std::string name(lx.word());
    // Only a name reaches a macro; an empty one would match the empty word
    // read at a parenthesis.
    if (name.empty()) return KeyBindingError{"Name missing after MACRO.", false};
    if (name.size() > kMaxMacroName) name.resize(kMaxMacroName);
    const auto first = static_cast<CommandId>(set.macroSteps.size());
    for (;;) {
        lx.skip();
        if (lx.atEnd()) {
            ended = true;  // a file ending inside a macro ends it there
            break;
        }
        bool sawEnd = false;
        if (auto err = parseStep(lx, names, set.macroSteps, sawEnd)) return err;
        if (sawEnd) break;
    }
    set.macroSteps.push_back(CommandMacroStep{});
    set.names.push_back({name, cmd::FirstBindingMacro + first});
    names.add(set.names.back());
    return std::nullopt;
}

}  // namespace

std::optional<CommandId> KeyBindingSet::findCommand(std::string_view name) const
{
    std::optional<CommandId> hit;
    for (const CommandName& n : names) {
        if (n.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = foldCase(n.name[i]) == foldCase(name[i]);
        if (same) hit = n.id;
    }
    return hit;
}

std::optional<KeyBindingError> ParseKeySpec(std::string_view keys, KeyBinding& binding)
{
    KeyBinding kb = binding;
    kb.keyCount = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = keys.find('+', start);
        const std::string_view key = keys.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        if (kb.keyCount == kMaxKeysPerBinding) return KeyBindingError{"Key \"" + std::string(key) + "\" not recognized.", true};
        KeyCode code = 0;
        std::size_t cs = 0;
        for (;;) {
            const std::size_t dash = key.find('-', cs);
            const std::string_view comp = key.substr(cs, dash == std::string_view::npos ? std::string_view::npos : dash - cs);
            if (auto m = FindModifierName(comp)) code |= *m;
            else if (auto k = FindKeyName(comp)) code |= *k;
            else if (comp.size() == 1) code |= AsciiUpper(static_cast<unsigned char>(comp[0]));
            else return KeyBindingError{"Key \"" + std::string(comp) + "\" not recognized.", true};
            if (dash == std::string_view::npos) break;
            cs = dash + 1;
        }
        kb.keys[static_cast<std::size_t>(kb.keyCount++)] = code;
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    binding = std::move(kb);
    return std::nullopt;
}

std::optional<KeyBindingError> ParseKeyBindings(std::string_view text, KeyBindingSet& out)
{
    // Editors that save UTF-8 may put a byte-order mark first; it is not a word.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Lexer lx(text);
    NameIndex names(out.names);
    for (;;) {
        lx.skip();
        if (lx.atEnd()) return std::nullopt;
        const std::size_t start = lx.pos();
        const std::string_view name = lx.word();
        if (name == "MACRO") {
            bool ended = false;
            if (auto err = parseMacro(lx, out, names, ended)) return err;
            if (ended) return std::nullopt;
            continue;
        }
        const std::optional<CommandId> id = names.find(name);
        if (!id) return atLine(lx, start, commandError(name));
        KeyBinding kb;
        kb.command = *id;
        lx.skip();
        if (!lx.atEnd() && lx.peek() == '(')
            if (auto err = parseArguments(lx, *id, name, false, kb.args)) return atLine(lx, start, *err);
        lx.skip();
        // A command without keys at the end of the file binds nothing.
        if (lx.atEnd()) return std::nullopt;
        // The keys may stand on a later line than the command.
        const std::size_t keysStart = lx.pos();
        if (auto err = ParseKeySpec(lx.restOfLine(), kb)) return atLine(lx, keysStart, *err);
        out.bindings.push_back(std::move(kb));
    }
}

std::optional<KeyBindingError> ParseMacroBody(std::string_view text, const KeyBindingSet& names,
                                              std::vector<CommandMacroStep>& steps)
{
    Lexer lx(text, std::numeric_limits<std::size_t>::max());
    const NameIndex index(names.names);
    for (;;) {
        lx.skip();
        if (lx.atEnd()) return std::nullopt;
        bool sawEnd = false;
        if (auto err = parseStep(lx, index, steps, sawEnd)) return err;
        if (sawEnd) return commandError("END");
    }
}

}  // namespace tev
