/*
 * Finds the ranges of multi-line pairs in a text kept as a chain of chunks, reading through one
 * moving read point. scan jumps with skipTo to bytes that may begin a flagged comment word or a
 * start word, passes over comment lines and single-line pairs, and records each multi-line pair as
 * a SyntaxRange up to its unescaped end word, or open to the text's end. A converged callback lets
 * a rescan stop where it meets earlier results, and an edit hint lets endFromHint reuse an earlier
 * end.
 */
#include "syntax/RangeScanner.h"

#include <algorithm>
#include <cstring>

namespace tev {

namespace {

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

RangeScanner::RangeScanner(const SyntaxDefinition& def, const ChunkChain& chain, const std::array<bool, 256>& separators)
    : def_(def), chain_(chain), separators_(separators), point_{chain.head(), 0, 0}, length_(chain.length())
{
    // Text bytes are upper-cased before comparison when case-insensitive, so a word's first byte
    // and its lower-case form are both marked; each marked word must be non-empty.
    auto mark = [&](const std::string& w) {
        const auto c = static_cast<unsigned char>(w[0]);
        interesting_[c] = true;
        if (def_.caseInsensitive) interesting_[lower(c)] = true;
    };
    for (const SyntaxWord& w : def_.toEndOfLine)
        if (w.flag) mark(w.text);
    for (const SyntaxPair& p : def_.pairs) mark(p.start);
    // withLineFeeds_ also stops at line feeds, for scans that test convergence at line starts.
    withLineFeeds_ = interesting_;
    withLineFeeds_[kLineFeed] = true;
    lineFeeds_[kLineFeed] = true;
}

unsigned char RangeScanner::folded(Pos p)
{
    const unsigned char c = at(p);
    return def_.caseInsensitive ? upper(c) : c;
}

bool RangeScanner::equalsAt(Pos p, const std::string& w)
{
    const auto n = static_cast<Pos>(w.size());
    if (n > length_ - p) return false;
    for (Pos i = 0; i < n; ++i)
        if (folded(p + i) != static_cast<unsigned char>(w[static_cast<std::size_t>(i)])) return false;
    return true;
}

bool RangeScanner::isSeparator(Pos p)
{
    const unsigned char c = at(p);
    return c == kLineFeed || c == kCarriageReturn || separators_[c];
}

Pos RangeScanner::lineStart(Pos pos)
{
    if (pos <= 0) return 0;
    // Searched back from pos, clamped to the text's length; the line starts after the feed found,
    // or at 0.
    const Pos lf = chain_.findLineFeedBackward(point_, 0, std::min(pos, length_));
    return lf < 0 ? 0 : lf + 1;
}

Pos RangeScanner::skipTo(Pos from, const std::array<bool, 256>& marked)
{
    if (from >= length_) return length_;
    // A position the chain cannot seek to ends the search without counting bytes.
    if (!chain_.seek(point_, from)) return length_;
    std::int32_t c = point_.chunk;
    std::int32_t off = point_.offset;
    Pos base = from - off;
    while (c >= 0) {
        const TextChunk& chunk = chain_[c];
        const unsigned char* d = chunk.data;
        for (std::int32_t i = off; i < chunk.length; ++i) {
            if (marked[d[i]]) {
                point_ = ReadPoint{c, i, base + i};
                // Counts the bytes examined including the hit: from 10 with a hit at 13 adds 4.
                bytesPassed_ += static_cast<std::uint64_t>(base + i - from) + 1;
                return base + i;
            }
        }
        base += chunk.length;
        off = 0;
        c = chunk.next;
    }
    bytesPassed_ += static_cast<std::uint64_t>(length_ - from);
    return length_;
}

Pos RangeScanner::pastSingleLinePair(const SyntaxPair& p, Pos from, bool& lineEnded)
{
    std::array<bool, 256> stops = lineFeeds_;
    const auto c = static_cast<unsigned char>(p.end[0]);
    stops[c] = true;
    if (def_.caseInsensitive) stops[lower(c)] = true;
    const auto n = static_cast<Pos>(p.end.size());
    const unsigned char lit = def_.literal;
    lineEnded = false;
    while (from < length_) {
        const Pos q = skipTo(from, stops);
        if (q >= length_) break;
        // The line's end closes the pair; lineEnded lets scan test convergence at the next line's
        // start.
        if (at(q) == kLineFeed) {
            lineEnded = true;
            return q + 1;
        }
        if (!equalsAt(q, p.end)) {
            from = q + 1;
            continue;
        }
        // With literal byte L, an end word after L is escaped, but after LL it closes, that L
        // being itself escaped; only two bytes back are examined.
        const bool escaped = lit != 0 && q >= 1 && at(q - 1) == lit && !(q >= 2 && at(q - 2) == lit);
        if (!escaped) return q + n;
        from = q + n;
    }
    return length_;
}

Pos RangeScanner::findEnd(const SyntaxPair& p, Pos from, Pos before)
{
    std::array<bool, 256> first{};
    const auto c = static_cast<unsigned char>(p.end[0]);
    first[c] = true;
    if (def_.caseInsensitive) first[lower(c)] = true;
    const auto n = static_cast<Pos>(p.end.size());
    const unsigned char lit = def_.literal;
    while (from < before) {
        const Pos q = skipTo(from, first);
        // Only an end word starting before `before` counts, though it may run past it.
        if (q >= before || q >= length_) return -1;
        if (!equalsAt(q, p.end)) {
            from = q + 1;
            continue;
        }
        const bool escaped = lit != 0 && q >= 1 && at(q - 1) == lit && !(q >= 2 && at(q - 2) == lit);
        if (!escaped) return q + n;
        from = q + n;
    }
    return -1;
}

// Occurrences of a word that cannot overlap itself are each examined on
// their own; one's acceptance depends on its bytes and the two before it.
// So after an edit only the occurrences that meet the edit (or stand right
// after it) can have changed, and the rest keep the answer of before.
Pos RangeScanner::endFromHint(const SyntaxPair& p, Pos startWordEnd, const RangeEditHint& h)
{
    // A start word touched by the edit, or an end word that can overlap itself, leaves nothing to
    // reuse.
    if (p.endOverlapsItself || h.editFrom <= startWordEnd) return findEnd(p, startWordEnd, length_);
    const auto n = static_cast<Pos>(p.end.size());
    if (!h.old.open && !h.closeTouched && h.closeAt + n <= h.editFrom) return h.closeAt + n;
    // The earliest occurrence that can meet the edit starts n-1 bytes before it: with n 2 and
    // editFrom 50, q0 is 49.
    const Pos q0 = std::max(startWordEnd, h.editFrom - n + 1);
    if (!h.old.open && h.closeTouched) return findEnd(p, q0, length_);
    // Acceptance looks two bytes back, so only occurrences up to two bytes past the edit can have
    // changed; with none found the earlier answer stands.
    const Pos found = findEnd(p, q0, std::min<std::int64_t>(std::int64_t{h.editTo} + 2, length_));
    if (found >= 0) return found;
    return h.old.open ? -1 : h.closeAt + n;
}

Pos RangeScanner::scan(Pos from, Pos stopAt, std::vector<SyntaxRange>& out,
                       const std::function<bool(Pos point, bool lineStart)>* converged, Pos convergeFrom,
                       const RangeEditHint* hint)
{
    const std::array<bool, 256>& marks = converged ? withLineFeeds_ : interesting_;
    // Convergence is asked only once the point is past convergeFrom, so a rescan cannot stop
    // before reaching it.
    auto fresh = [&](Pos point, bool lineStart) { return converged && point - 1 >= convergeFrom && (*converged)(point, lineStart); };
    Pos g = std::max<Pos>(from, 0);
    while (g < length_) {
        // Only range starts are bounded by stopAt; a range begun earlier runs to its end.
        if (g >= stopAt) return g;
        g = skipTo(g, marks);
        if (g >= length_) break;
        const unsigned char c = at(g);
        if (c == kLineFeed) {
            ++g;
            if (fresh(g, true)) return g;
            continue;
        }
        const unsigned char fc = def_.caseInsensitive ? upper(c) : c;

        // After a comment word nothing on its line opens a range.
        bool comment = false;
        const IndexSlot cs = def_.toEndOfLineIndex[fc];
        for (std::int32_t k = cs.first; k >= 0 && k <= cs.last && !comment; ++k) {
            const SyntaxWord& w = def_.toEndOfLine[static_cast<std::size_t>(k)];
            comment = w.flag && equalsAt(g, w.text);
        }
        if (comment) {
            // Stops on the line feed itself, which the next round handles, testing convergence
            // there.
            g = skipTo(g, lineFeeds_);
            continue;
        }

        // The first pair whose start word stands here decides.
        std::int32_t found = -1;
        const IndexSlot ps = def_.pairIndex[fc];
        // The pair is chosen before the whole-word test, so only this first match is tested below.
        for (std::int32_t k = ps.first; k >= 0 && k <= ps.last; ++k) {
            if (equalsAt(g, def_.pairs[static_cast<std::size_t>(k)].start)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            ++g;
            continue;
        }
        const SyntaxPair& p = def_.pairs[static_cast<std::size_t>(found)];
        const Pos startWordEnd = g + static_cast<Pos>(p.start.size());
        // Mirrors the highlighter's IsWholeWord, with CR and LF always separators through
        // isSeparator.
        const bool whole = (g == 0 || isSeparator(g - 1) || isSeparator(g)) &&
                           (startWordEnd >= length_ || isSeparator(startWordEnd) || isSeparator(startWordEnd - 1));
        if (!whole) {
            ++g;
            continue;
        }
        if (!p.multiLine) {
            // Skipped over on its own line, so that a start word inside it
            // opens nothing: to its end word, or past the line's end when
            // none closes it there. Nothing beyond the line is read, so a
            // line of many pairs is scanned once.
            bool lineEnded = false;
            g = pastSingleLinePair(p, startWordEnd, lineEnded);
            if (lineEnded && fresh(g, true)) return g;
            continue;
        }
        // An earlier end is reused only when the same pair starts at the same place with the same
        // start word end.
        const bool hinted = hint && hint->valid && hint->old.start == g && hint->old.pair == found &&
                            hint->old.startWordEnd == startWordEnd;
        Pos end = hinted ? endFromHint(p, startWordEnd, *hint) : findEnd(p, startWordEnd, length_);
        const bool open = end < 0;
        if (open) end = length_;
        out.push_back(SyntaxRange{g, end, startWordEnd, found, p.attr, open});
        g = end;
        if (!open && fresh(g, false)) return g;
    }
    return length_;
}

std::vector<SyntaxRange> ScanAllRanges(const SyntaxDefinition& def, const ChunkChain& chain, const std::array<bool, 256>& separators)
{
    std::vector<SyntaxRange> out;
    // Without multi-line pairs there are no ranges, and the text is not read.
    if (!def.anyMultiLine) return out;
    RangeScanner scanner(def, chain, separators);
    // kMaxTextLength as stopAt and no callback, so every range start in the text is reached.
    scanner.scan(0, kMaxTextLength, out);
    return out;
}

}  // namespace tev
