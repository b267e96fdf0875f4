/*
 * Turns the bytes of a definition file into a SyntaxDefinition. Each line is cut into pieces of at
 * most 79 bytes, and each piece is handled in one of two ways: an @ header changes the current
 * section or case mode, or the piece adds one entry to the current section's table, with a colour
 * attribute built from its second and third tokens. The section and the case mode carry over from
 * piece to piece, so the order of headers in the file decides where later lines go. At the end, a
 * pair without an end word fails the whole parse with a fatal message. Otherwise the tables are
 * sorted and indexed by first byte, keywords and symbols also get tries, and the definition is
 * handed out as shared and const.
 */
#include "syntax/SyntaxDefinition.h"

#include <algorithm>
#include <limits>

namespace tev {

namespace {

// None means no section header has been seen yet; entry lines read while it holds are ignored.
enum class Section { None, Keywords, ToEndOfLine, Pairs, Symbols, Literal };

// Only ASCII a-z are folded; every other byte, including those of 128 and up, is kept as it is.
unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

std::string upperCased(std::string s)
{
    for (char& c : s) c = static_cast<char>(upper(static_cast<unsigned char>(c)));
    return s;
}

// Decimal as the C library's atoi reads it, kept within int; 0 without digits.
int readNumber(const std::string& token)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        // Saturating at INT_MAX + 1 keeps the int64 from overflowing however many digits follow;
        // the clamp then gives INT_MAX, or INT_MIN once negated, so "-2147483648" reads exactly as
        // INT_MIN.
        if (value > std::numeric_limits<int>::max()) value = std::int64_t{std::numeric_limits<int>::max()} + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Space-separated tokens of at most kSyntaxWordLength bytes; a longer run
// goes on as the next token.
std::vector<std::string> tokens(const std::string& piece)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < piece.size()) {
        while (i < piece.size() && piece[i] == ' ') ++i;
        if (i >= piece.size()) break;
        std::size_t j = i;
        while (j < piece.size() && piece[j] != ' ' && j - i < kSyntaxWordLength) ++j;
        out.push_back(piece.substr(i, j - i));
        i = j;
    }
    return out;
}

bool firstLetterIs(const std::vector<std::string>& t, std::size_t i, char letter)
{
    // False when there is no token i, so a line with fewer tokens simply leaves the flag unset.
    return t.size() > i && !t[i].empty() && upper(static_cast<unsigned char>(t[i][0])) == static_cast<unsigned char>(letter);
}

// The result is only right for a table already grouped by first byte: first takes the lowest index
// and last the highest index for each byte, so a split group would make [first, last] include
// entries that begin with other bytes.
template <class Entry, class Key>
FirstByteIndex buildIndex(const std::vector<Entry>& table, Key key)
{
    FirstByteIndex index;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto b = static_cast<unsigned char>(key(table[i])[0]);
        IndexSlot& slot = index[b];
        if (slot.first < 0) slot.first = static_cast<std::int32_t>(i);
        slot.last = static_cast<std::int32_t>(i);
    }
    return index;
}

bool hasBorder(const std::string& w)
{
    for (std::size_t k = 1; k < w.size(); ++k)
        if (w.compare(0, k, w, w.size() - k, k) == 0) return true;
    return false;
}

}  // namespace

// Walks down from the root one byte at a time and adds nodes for the bytes that are missing.
// Entries come in by rising index, so a node keeps the first index that reaches it; of duplicate
// texts the earliest wins, and firstFlagged works the same way.
void WordTrie::add(std::string_view text, std::int32_t index, bool flag)
{
    // Adding an empty text would mark the root itself as a word.
    if (text.empty()) return;
    std::int32_t at = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        std::int32_t next = child(at, c);
        if (next == kNone) {
            next = static_cast<std::int32_t>(nodes_.size());
            nodes_.emplace_back();
            if (at == 0) rootChildren_[c] = next;
            else edges_.emplace(edgeKey(at, c), next);
        }
        at = next;
    }
    Node& n = nodes_[static_cast<std::size_t>(at)];
    if (n.first == kNone) n.first = index;
    if (flag && n.firstFlagged == kNone) n.firstFlagged = index;
}

template <class Entry>
WordTrie buildTrie(const std::vector<Entry>& table)
{
    WordTrie trie;
    for (std::size_t i = 0; i < table.size(); ++i) trie.add(table[i].text, static_cast<std::int32_t>(i), table[i].flag);
    return trie;
}

// Positions 6 and 7 swap, and every other value keeps its low four bits: 6 gives 7, 3 gives 3, 18
// gives 2.
int SyntaxColourIndex(int position)
{
    if (position == 6) return 7;
    if (position == 7) return 6;
    return position & 15;
}

SyntaxParse ParseSyntaxText(std::string_view text, const std::string& name)
{
    SyntaxParse result;
    auto def = std::make_shared<SyntaxDefinition>();
    def->name = name;
    Section section = Section::None;
    bool insensitive = false;
    // The first pair line that lacks an end word is remembered, and reading goes on; after the
    // last line that one line is reported as fatal.
    bool pairWithoutEnd = false;
    int missingEndLine = 0;

    auto handle = [&](std::string piece, int lineNo) {
        // A CR (or a NUL, where a C string would end) ends the piece; tabs are spaces.
        const std::size_t cut = piece.find_first_of(std::string_view("\r\0", 2));
        if (cut != std::string::npos) piece.resize(cut);
        std::replace(piece.begin(), piece.end(), '\t', ' ');

        // A marker counts anywhere in the piece, not only at its start, and the first marker of
        // this list found in the piece sets the section.
        static const struct {
            const char* marker;
            Section section;
        } kHeaders[] = {{"@KEYWORD", Section::Keywords}, {"@WORDTOEOL", Section::ToEndOfLine},
                        {"@PAIR", Section::Pairs},       {"@SYMBOL", Section::Symbols},
                        {"@LITERALCHAR", Section::Literal}};
        for (const auto& h : kHeaders) {
            if (piece.find(h.marker) != std::string::npos) {
                section = h.section;
                return;
            }
        }
        if (piece.find("@INSENS_KEYWORD") != std::string::npos || piece.find("@INSENS_WORDTOEOL") != std::string::npos) {
            // The old headers only produce a non-fatal message; the current section and case mode
            // stay as they were.
            result.messages.push_back({lineNo, kObsoleteHeaderText, false});
            return;
        }
        if (piece.find("@CASE_INSENSITIVE") != std::string::npos) {
            insensitive = true;
            return;
        }
        if (piece.find("@CASE_SENSITIVE") != std::string::npos) {
            insensitive = false;
            return;
        }
        if (!piece.empty() && piece[0] == '@') return;
        if (section == Section::None) return;

        const std::vector<std::string> t = tokens(piece);
        if (t.empty()) return;
        // A missing colour token reads as 0. Entries whose foreground is outside 0..15, or whose
        // background is outside -1..15, are dropped without a message. A background of -1 repeats
        // the foreground: "if 6 -1" gives f = k = 7 and attr 0x77.
        const int fg = t.size() > 1 ? readNumber(t[1]) : 0;
        const int bg = t.size() > 2 ? readNumber(t[2]) : 0;
        if (fg < 0 || fg > 15 || bg < -1 || bg > 15) return;
        const int f = SyntaxColourIndex(fg);
        const int k = bg < 0 ? f : SyntaxColourIndex(bg);
        const auto attr = static_cast<SyntaxAttr>(f | (k << 4));
        // Each word takes the case mode in force on its own line, so upper-cased and verbatim
        // entries can stand in one table.
        auto stored = [&](const std::string& w) { return insensitive ? upperCased(w) : w; };

        switch (section) {
        // A fourth token beginning with X flags a keyword, and one beginning with C flags a
        // to-end-of-line word.
        case Section::Keywords:
            def->keywords.push_back({stored(t[0]), attr, firstLetterIs(t, 3, 'X')});
            break;
        case Section::ToEndOfLine:
            def->toEndOfLine.push_back({stored(t[0]), attr, firstLetterIs(t, 3, 'C')});
            break;
        case Section::Symbols:
            def->symbols.push_back({stored(t[0]), attr, false});
            break;
        case Section::Pairs:
            if (t.size() < 4) {
                if (!pairWithoutEnd) missingEndLine = lineNo;
                pairWithoutEnd = true;
                break;
            }
            def->pairs.push_back({stored(t[0]), stored(t[3]), attr, firstLetterIs(t, 4, 'M'), false});
            break;
        case Section::Literal:
            // Only the first byte of the first token is kept, and a later literal line replaces
            // it.
            def->literal = static_cast<unsigned char>(t[0][0]);
            break;
        case Section::None:
            break;
        }
    };

    // Lines end at LF; a line is taken in pieces of at most 79 bytes, the
    // LF belonging to the last piece (so a line of exactly 79 bytes is
    // followed by an empty piece).
    int lineNo = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        ++lineNo;
        const std::size_t lf = text.find('\n', i);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::size_t p = i;
        do {
            // An empty line gives n = 0 and last true, so it still reaches handle once, as an
            // empty piece.
            const std::size_t n = std::min(kSyntaxPieceLength, end - p);
            const bool last = p + n >= end;
            // A full piece leaves the LF to a piece of its own.
            handle(std::string(text.substr(p, n)), lineNo);
            p += n;
            // An 80-byte line gives pieces of 79 and 1 bytes. A 79-byte line that ends in LF gives
            // a piece of 79 and then an empty one. A 79-byte last line without an LF gives no
            // empty piece.
            if (last && n == kSyntaxPieceLength && lf != std::string_view::npos) handle(std::string(), lineNo);
        } while (p < end);
        i = lf == std::string_view::npos ? text.size() : lf + 1;
    }

    // The definition stays null, so the caller gets only the messages.
    if (pairWithoutEnd) {
        result.messages.push_back({missingEndLine, kMissingEndWordText, true});
        return result;
    }

    // A stable sort keeps duplicates in file order, so the lowest index, which the tries report,
    // belongs to the first one in the file.
    auto byText = [](const SyntaxWord& a, const SyntaxWord& b) { return a.text < b.text; };
    std::stable_sort(def->keywords.begin(), def->keywords.end(), byText);
    std::stable_sort(def->toEndOfLine.begin(), def->toEndOfLine.end(), byText);
    // Pairs likewise, except that a start word is tried before its own
    // prefixes: the first pair that matches decides, and a triple quote
    // must not be taken for an empty string.
    std::stable_sort(def->pairs.begin(), def->pairs.end(), [](const SyntaxPair& a, const SyntaxPair& b) {
        const std::size_t n = std::min(a.start.size(), b.start.size());
        const int c = a.start.compare(0, n, b.start, 0, n);
        if (c != 0) return c < 0;
        return a.start.size() > b.start.size();
    });
    // Symbols keep the file's order but stand together by first byte, so
    // that every symbol is reachable through the index.
    std::stable_sort(def->symbols.begin(), def->symbols.end(), [](const SyntaxWord& a, const SyntaxWord& b) {
        return static_cast<unsigned char>(a.text[0]) < static_cast<unsigned char>(b.text[0]);
    });
    for (SyntaxPair& p : def->pairs) {
        p.endOverlapsItself = hasBorder(p.end);
        // anyMultiLine is true exactly when at least one pair is marked M.
        def->anyMultiLine = def->anyMultiLine || p.multiLine;
    }
    def->keywordIndex = buildIndex(def->keywords, [](const SyntaxWord& w) -> const std::string& { return w.text; });
    def->toEndOfLineIndex = buildIndex(def->toEndOfLine, [](const SyntaxWord& w) -> const std::string& { return w.text; });
    def->pairIndex = buildIndex(def->pairs, [](const SyntaxPair& p) -> const std::string& { return p.start; });
    def->symbolIndex = buildIndex(def->symbols, [](const SyntaxWord& w) -> const std::string& { return w.text; });
    def->keywordTrie = buildTrie(def->keywords);
    def->symbolTrie = buildTrie(def->symbols);
    // Set from the mode that holds after the last line.
    def->caseInsensitive = insensitive;
    result.definition = std::move(def);
    return result;
}

}  // namespace tev
