// Turning a find text into what the matcher runs: escape expansion, case
// folding and the compiled items of the small regular-expression dialect.
// Every step is bounded by the length of its input: a pattern may end in
// the middle of an escape or a class, and may hold NUL bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// A set of byte values, one bit each; NUL is a member only when added.
struct ByteClass {
    std::array<std::uint64_t, 4> bits{};
    void add(unsigned char c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
    bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
    int count() const;
    // The members in ascending order.
    std::vector<unsigned char> members() const;
};

// ASCII a-z to A-Z; every other byte unchanged.
inline unsigned char FoldCase(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

enum class ItemKind : std::uint8_t { Literal, Any, Class, NegatedClass, LineStart, LineEnd };
enum class Repeat : std::uint8_t { One, Star, Plus };

struct PatternItem {
    ItemKind kind = ItemKind::Literal;
    Repeat repeat = Repeat::One;
    std::string literal;  // Literal: its bytes (one byte when repeated)
    ByteClass members;    // Class and NegatedClass
};

// Escape sequences of find and replacement texts: \\, \xHH, \D to \DDD
// (digits weighted 100, 10, 1 as they stand, modulo 256), and a NUL byte
// for a backslash before any other character. A backslash that ends the
// text stands for itself; a \x with fewer than two characters after it
// takes the missing ones as 0.
std::string ExpandEscapes(std::string_view text);

// Compiles a regular expression (already expanded and folded as the search
// wants). Never fails: every byte sequence compiles to some items.
std::vector<PatternItem> CompilePattern(std::string_view pattern);

struct SearchOptions {
    bool caseSensitive = true;
    bool wholeWords = false;
    bool regularExpressions = false;
    bool escapeCharacters = false;
};

// A find text made ready: `text` is the pattern as searched (escapes
// expanded when asked, upper-cased for a case-insensitive search) and, for
// a regular expression, its items.
struct PreparedPattern {
    std::string text;
    SearchOptions options;
    std::vector<PatternItem> items;
    ByteClass separators;  // word separators for whole-word matches
};

PreparedPattern PreparePattern(std::string_view findText, const SearchOptions& options, const ByteClass& separators);
std::string PrepareReplacement(std::string_view text, bool escapes);

// The word separator setting as a set (its NUL terminator is no member).
ByteClass SeparatorClass(std::string_view separators);

}  // namespace tev
