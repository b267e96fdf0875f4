#include "syntax/LineHighlighter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

namespace {

bool equalsAt(const unsigned char* text, int n, int i, const std::string& w)
{
    const int len = static_cast<int>(w.size());
    return len <= n - i && std::memcmp(text + i, w.data(), static_cast<std::size_t>(len)) == 0;
}

void colour(SyntaxAttr* attrs, int from, int to, SyntaxAttr a)
{
    std::fill(attrs + from, attrs + to, a);
}

// The first occurrence of w in text[from, n), or -1.
int find(const unsigned char* text, int n, int from, const std::string& w)
{
    const std::string_view line(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
    const std::size_t at = line.find(w, static_cast<std::size_t>(from));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

SeparatorTable CurrentSeparators()
{
    SeparatorTable t{};
    for (const char c : CurrentProfile().WordSeparators.str()) t[static_cast<unsigned char>(c)] = true;
    return t;
}

void HighlightLine(const SyntaxDefinition& def, const SeparatorTable& sep, const unsigned char* original, SyntaxAttr* attrs,
                   int n)
{
    if (n <= 0) return;
    const unsigned char* text = original;
    std::vector<unsigned char> upperCopy;
    if (def.caseInsensitive) {
        upperCopy.assign(original, original + n);
        for (unsigned char& c : upperCopy)
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        text = upperCopy.data();
    }

    // Of the symbols that begin at a position, the first of its group (the
    // file's order) wins, whatever its length.
    if (!def.symbolTrie.empty()) {
        for (int i = 0; i < n; ++i) {
            std::int32_t best = WordTrie::kNone;
            for (std::int32_t at = 0, d = i; d < n;) {
                at = def.symbolTrie.child(at, text[d++]);
                if (at == WordTrie::kNone) break;
                const std::int32_t k = def.symbolTrie.node(at).first;
                if (k != WordTrie::kNone && (best == WordTrie::kNone || k < best)) best = k;
            }
            if (best == WordTrie::kNone) continue;
            const SyntaxWord& w = def.symbols[static_cast<std::size_t>(best)];
            colour(attrs, i, i + static_cast<int>(w.text.size()), w.attr);
        }
    }

    // Keywords are sorted by text, so of those that begin at a position the
    // shortest that stands as a whole word (or is flagged to colour inside
    // longer words) wins: the first of the table that matches.
    if (!def.keywordTrie.empty()) {
        for (int i = 0; i < n;) {
            int next = i + 1;
            for (std::int32_t at = 0, d = i; d < n;) {
                at = def.keywordTrie.child(at, text[d++]);
                if (at == WordTrie::kNone) break;
                const WordTrie::Node& node = def.keywordTrie.node(at);
                std::int32_t k = node.first;
                if (k != WordTrie::kNone && !IsWholeWord(sep, text, n, i, d)) k = node.firstFlagged;
                if (k == WordTrie::kNone) continue;
                colour(attrs, i, d, def.keywords[static_cast<std::size_t>(k)].attr);
                next = d;
                break;
            }
            i = next;
        }
    }

    // Where a comment word's run begins. No pair starts inside the comment
    // (the apostrophe of "// it's" opens no character literal), as none
    // opens a multi-line range there; a pair that starts before it may
    // still run on into it.
    int commentStart = n;
    for (const SyntaxWord& w : def.toEndOfLine) {
        const int at = find(text, n, 0, w.text);
        if (at < 0) continue;
        if (IsWholeWord(sep, text, n, at, at + static_cast<int>(w.text.size()))) {
            colour(attrs, at, n, w.attr);
            if (w.flag) commentStart = at;
        }
        if (w.flag) break;
    }

    if (!def.pairs.empty()) {
        for (int i = 0; i < commentStart;) {
            const IndexSlot s = def.pairIndex[text[i]];
            int next = i + 1;
            for (std::int32_t k = s.first; k >= 0 && k <= s.last; ++k) {
                const SyntaxPair& p = def.pairs[static_cast<std::size_t>(k)];
                const int startEnd = i + static_cast<int>(p.start.size());
                if (!equalsAt(text, n, i, p.start) || !IsWholeWord(sep, text, n, i, startEnd)) continue;
                int close = n;
                for (int from = startEnd;;) {
                    const int at = find(text, n, from, p.end);
                    if (at < 0) break;
                    const int e = at + static_cast<int>(p.end.size());
                    const bool escaped =
                        def.literal != 0 && at > 0 && text[at - 1] == def.literal && !(at > 1 && text[at - 2] == def.literal);
                    if (!escaped && IsWholeWord(sep, text, n, at, e)) {
                        close = e;
                        break;
                    }
                    from = e;
                }
                colour(attrs, i, close, p.attr);
                next = close;
                break;
            }
            i = next;
        }
    }
}

}  // namespace tev
