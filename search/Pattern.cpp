/*
 * Turns find and replacement texts into what the matcher runs. ExpandEscapes rewrites backslash
 * sequences, then PreparePattern upper-cases a case-insensitive pattern and, for a regular
 * expression, hands it to CompilePattern, which calls readClass to fill a ByteClass for each
 * bracket class. Every pass walks its input by index and checks the length before each look-ahead,
 * so a pattern cut short inside an escape or class still compiles. Because expansion and folding
 * run first, the compiler sees their output, not the typed text.
 */
#include "search/Pattern.h"

#include <bit>

namespace tev {

int ByteClass::count() const
{
    // Each of the four words holds 64 byte values, so the sum lies between 0 and 256.
    int n = 0;
    for (std::uint64_t w : bits) n += std::popcount(w);
    return n;
}

std::vector<unsigned char> ByteClass::members() const
{
    std::vector<unsigned char> out;
    for (int c = 0; c < 256; ++c)
        if (has(static_cast<unsigned char>(c))) out.push_back(static_cast<unsigned char>(c));
    return out;
}

namespace {

// A character that is not a hex digit counts as 0, so "\xG1" expands to byte 1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string ExpandEscapes(std::string_view t)
{
    std::string out;
    // Every escape shrinks or keeps its length, so the output never outgrows the input.
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i++];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i == t.size()) {
            out.push_back('\\');
            break;
        }
        const char e = t[i];
        if (e == '\\') {
            out.push_back('\\');
            ++i;
        } else if (e == 'x') {
            ++i;
            int v = 0;
            // There are always two rounds, and a missing digit still shifts, so a text ending in
            // "\x4" gives 0x40.
            for (int k = 0; k < 2; ++k) {
                v *= 16;
                if (i < t.size()) v += hexValue(t[i++]);
            }
            out.push_back(static_cast<char>(v));
        } else if (isDigit(e)) {
            static constexpr int kWeights[3] = {100, 10, 1};
            int v = 0;
            // Up to three digits are weighted by position as they stand, not by their count:
            // "\255" gives 255 but "\12" gives 120.
            for (int k = 0; k < 3 && i < t.size() && isDigit(t[i]); ++k) v += (t[i++] - '0') * kWeights[k];
            out.push_back(static_cast<char>(v % 256));
        } else {
            // Any other escaped character, "\n" included, becomes one NUL byte and is consumed.
            out.push_back('\0');
            ++i;
        }
    }
    return out;
}

namespace {

bool isQuantifier(char c)
{
    return c == '*' || c == '+';
}

// Class members after '[' or "[^", up to ']' (consumed) or the end.
std::size_t readClass(std::string_view p, std::size_t i, ByteClass& set)
{
    int previous = -1;  // the last member added
    auto add = [&](unsigned char c) {
        set.add(c);
        previous = c;
    };
    while (i < p.size()) {
        const char c = p[i];
        if (c == ']') return i + 1;
        if (c == '\\') {
            // A backslash that ends the pattern is a member itself.
            add(static_cast<unsigned char>(i + 1 < p.size() ? p[i + 1] : '\\'));
            i += 2;
            continue;
        }
        // A dash is a range only between a member and a byte that is not ']'. At the start or the
        // end it is a member itself, as in "[-a]" or "[a-]".
        if (c == '-' && previous >= 0 && i + 1 < p.size() && p[i + 1] != ']') {
            std::size_t j = i + 1;
            unsigned char last;
            if (p[j] == '\\') {
                last = static_cast<unsigned char>(j + 1 < p.size() ? p[j + 1] : '\\');
                j += 2;
            } else {
                last = static_cast<unsigned char>(p[j]);
                j += 1;
            }
            // b is an int, so a range up to 255 still ends. A reversed range such as "[z-a]" adds
            // nothing beyond 'z'.
            for (int b = previous + 1; b <= last; ++b) set.add(static_cast<unsigned char>(b));
            if (last > previous) previous = last;
            i = j;
            continue;
        }
        add(static_cast<unsigned char>(c));
        ++i;
    }
    return i;
}

}  // namespace

std::vector<PatternItem> CompilePattern(std::string_view p)
{
    std::vector<PatternItem> items;
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        PatternItem item;
        if (c == '$' || c == '.' || c == '^') {
            item.kind = c == '$' ? ItemKind::LineEnd : c == '.' ? ItemKind::Any : ItemKind::LineStart;
            ++i;
        } else if (c == '[') {
            ++i;
            item.kind = ItemKind::Class;
            if (i < p.size() && p[i] == '^') {
                item.kind = ItemKind::NegatedClass;
                ++i;
            }
            i = readClass(p, i, item.members);
        } else if (c == ']' ) {
            ++i;  // a stray closing bracket is dropped
            continue;
        } else {
            // A literal run; a quantifier takes only the run's last byte.
            // A quantifier with nothing before it is an ordinary byte.
            item.kind = ItemKind::Literal;
            bool lastEscaped = false;
            while (i < p.size()) {
                const char d = p[i];
                if (d == '[' || d == '$' || d == '.' || d == '^' || d == ']') break;
                if (isQuantifier(d) && !item.literal.empty()) break;
                if (d == '\\') {
                    item.literal.push_back(i + 1 < p.size() ? p[i + 1] : '\\');
                    i += 2;
                    lastEscaped = true;
                } else {
                    item.literal.push_back(d);
                    ++i;
                    lastEscaped = false;
                }
            }
            (void)lastEscaped;
            if (i > p.size()) i = p.size();
            // Splits "ab*" into literal "a" and literal "b" with Star, so the quantifier binds one
            // byte only.
            if (i < p.size() && isQuantifier(p[i]) && item.literal.size() > 1) {
                PatternItem last;
                last.kind = ItemKind::Literal;
                last.literal = item.literal.substr(item.literal.size() - 1);
                item.literal.pop_back();
                items.push_back(std::move(item));
                item = std::move(last);
            }
            if (item.literal.empty()) continue;
        }
        // Line anchors take no quantifier. In "^*" the star is left for the next round, which
        // reads it as a literal byte.
        if (i < p.size() && isQuantifier(p[i]) && item.kind != ItemKind::LineStart && item.kind != ItemKind::LineEnd) {
            item.repeat = p[i] == '*' ? Repeat::Star : Repeat::Plus;
            ++i;
        }
        items.push_back(std::move(item));
    }
    return items;
}

ByteClass SeparatorClass(std::string_view separators)
{
    ByteClass set;
    for (char c : separators) {
        // Bytes after the first NUL are not members.
        if (c == '\0') break;
        set.add(static_cast<unsigned char>(c));
    }
    return set;
}

PreparedPattern PreparePattern(std::string_view findText, const SearchOptions& options, const ByteClass& separators)
{
    PreparedPattern p;
    p.options = options;
    p.separators = separators;
    p.text = options.escapeCharacters ? ExpandEscapes(findText) : std::string(findText);
    // Folding covers the whole expanded text, class bytes included, so a case-insensitive "[a-z]"
    // compiles as "[A-Z]".
    if (!options.caseSensitive)
        for (char& c : p.text) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    // With escapes on, "\\." reaches CompilePattern as "\." and so matches a literal dot.
    if (options.regularExpressions) p.items = CompilePattern(p.text);
    return p;
}

std::string PrepareReplacement(std::string_view text, bool escapes)
{
    return escapes ? ExpandEscapes(text) : std::string(text);
}

}  // namespace tev
