#include "search/Matcher.h"

#include <algorithm>
#include <cstring>

namespace tev {

namespace {

// How common a byte is in program text and prose, higher for commoner
// bytes: the scan runs on the rarest byte of a plain pattern.
int commonness(unsigned char c)
{
    static const char kCommonFirst[] = " etaoinsrhldcu\n_mpf(),;=gybw.\t*\"v-k{}>x0<1[]:/#j2q+z'&!|\\%3456789";
    for (std::size_t i = 0; i + 1 < sizeof kCommonFirst; ++i) {
        const auto k = static_cast<unsigned char>(kCommonFirst[i]);
        if (c == k) return 200 - static_cast<int>(i);
        if (c >= 'A' && c <= 'Z' && c + 32 == k) return 120 - static_cast<int>(i);
    }
    return c < 128 ? 60 : 10;
}

// Both cases of a letter when the search folds case.
void anchorOn(Matcher::Anchor& a, unsigned char c, bool fold)
{
    const unsigned char upper = fold ? FoldCase(c) : c;
    if (fold && upper >= 'A' && upper <= 'Z') {
        a.mode = Matcher::Anchor::Mode::Two;
        a.a = upper;
        a.b = static_cast<unsigned char>(upper + 32);
    } else {
        a.mode = Matcher::Anchor::Mode::One;
        a.a = upper;
    }
}

// The first position in [p, e) whose byte the anchor takes; null if none.
const unsigned char* nextHit(const Matcher::Anchor& a, const unsigned char* p, const unsigned char* e)
{
    if (p >= e) return nullptr;
    switch (a.mode) {
    case Matcher::Anchor::Mode::Every: return p;
    case Matcher::Anchor::Mode::One: return static_cast<const unsigned char*>(std::memchr(p, a.a, static_cast<std::size_t>(e - p)));
    case Matcher::Anchor::Mode::Two: {
        const auto* x = static_cast<const unsigned char*>(std::memchr(p, a.a, static_cast<std::size_t>(e - p)));
        const unsigned char* limit = x ? x : e;
        const auto* y = static_cast<const unsigned char*>(std::memchr(p, a.b, static_cast<std::size_t>(limit - p)));
        return y ? y : x;
    }
    case Matcher::Anchor::Mode::Set:
        while (p < e && !a.table[*p]) ++p;
        return p < e ? p : nullptr;
    }
    return nullptr;
}

// The last position in [p, e) whose byte the anchor takes; null if none.
const unsigned char* prevHit(const Matcher::Anchor& a, const unsigned char* p, const unsigned char* e)
{
    if (p >= e) return nullptr;
    switch (a.mode) {
    case Matcher::Anchor::Mode::Every: return e - 1;
    case Matcher::Anchor::Mode::One: return static_cast<const unsigned char*>(memrchr(p, a.a, static_cast<std::size_t>(e - p)));
    case Matcher::Anchor::Mode::Two: {
        const auto* x = static_cast<const unsigned char*>(memrchr(p, a.a, static_cast<std::size_t>(e - p)));
        const unsigned char* from = x ? x + 1 : p;
        const auto* y = static_cast<const unsigned char*>(memrchr(from, a.b, static_cast<std::size_t>(e - from)));
        return y ? y : x;
    }
    case Matcher::Anchor::Mode::Set:
        while (e > p && !a.table[e[-1]]) --e;
        return e > p ? e - 1 : nullptr;
    }
    return nullptr;
}

// Visits the anchor's hits q in [qLo, qHi) in ascending order; the visitor
// returns true to end the scan. Returns false when the scan ran out or the
// stop test ended it (then `stopped` is set).
template <class Visit>
bool scanForward(const ChunkChain& ch, ReadPoint& rp, Pos qLo, Pos qHi, const Matcher::Anchor& a,
                 const StopTest& stop, bool& stopped, Visit&& visit)
{
    if (qLo >= qHi) return false;
    ch.seek(rp, qLo);
    std::int32_t c = rp.chunk;
    Pos base = rp.pos - rp.offset;
    while (c >= 0 && base < qHi) {
        const TextChunk& k = ch[c];
        const unsigned char* d = k.data;
        const std::int32_t from = std::max<Pos>(qLo - base, 0);
        const std::int32_t to = static_cast<std::int32_t>(std::min<std::int64_t>(k.length, std::int64_t{qHi} - base));
        for (const unsigned char* hit = nextHit(a, d + from, d + to); hit; hit = nextHit(a, hit + 1, d + to))
            if (visit(base + static_cast<Pos>(hit - d), k, base)) return true;
        base += k.length;
        c = k.next;
        if (stop && c >= 0 && stop()) {
            stopped = true;
            return false;
        }
    }
    return false;
}

// The same in descending order.
template <class Visit>
bool scanBackward(const ChunkChain& ch, ReadPoint& rp, Pos qLo, Pos qHi, const Matcher::Anchor& a,
                  const StopTest& stop, bool& stopped, Visit&& visit)
{
    if (qLo >= qHi) return false;
    ch.seek(rp, qHi - 1);
    std::int32_t c = rp.chunk;
    Pos base = rp.pos - rp.offset;
    while (c >= 0) {
        const TextChunk& k = ch[c];
        const unsigned char* d = k.data;
        const std::int32_t from = std::max<Pos>(qLo - base, 0);
        const std::int32_t to = static_cast<std::int32_t>(std::min<std::int64_t>(k.length, std::int64_t{qHi} - base));
        for (const unsigned char* hit = prevHit(a, d + from, d + to); hit; hit = prevHit(a, d + from, hit))
            if (visit(base + static_cast<Pos>(hit - d), k, base)) return true;
        if (base <= qLo) break;
        c = k.prev;
        if (c < 0) break;
        base -= ch[c].length;
        if (stop && stop()) {
            stopped = true;
            return false;
        }
    }
    return false;
}

}  // namespace

Matcher::Matcher(PreparedPattern pattern) : pattern_(std::move(pattern))
{
    const bool fold = !pattern_.options.caseSensitive;
    for (int c = 0; c < 256; ++c)
        fold_[static_cast<std::size_t>(c)] = fold ? FoldCase(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c);

    if (!pattern_.options.regularExpressions) {
        const std::string& t = pattern_.text;
        if (t.empty()) return;
        std::size_t best = 0;
        for (std::size_t i = 1; i < t.size(); ++i)
            if (commonness(static_cast<unsigned char>(t[i])) < commonness(static_cast<unsigned char>(t[best]))) best = i;
        anchorOn(anchor_, static_cast<unsigned char>(t[best]), fold);
        anchor_.offset = static_cast<Pos>(best);
        return;
    }
    if (pattern_.items.empty()) return;
    const PatternItem& first = pattern_.items.front();
    switch (first.kind) {
    case ItemKind::Literal: {
        if (first.repeat == Repeat::Star) return;
        std::size_t best = 0;
        if (first.repeat == Repeat::One)
            for (std::size_t i = 1; i < first.literal.size(); ++i)
                if (commonness(static_cast<unsigned char>(first.literal[i])) <
                    commonness(static_cast<unsigned char>(first.literal[best])))
                    best = i;
        anchorOn(anchor_, static_cast<unsigned char>(first.literal[best]), fold);
        anchor_.offset = static_cast<Pos>(best);
        return;
    }
    case ItemKind::Class:
    case ItemKind::NegatedClass:
        if (first.repeat == Repeat::Star) return;
        anchor_.mode = Anchor::Mode::Set;
        for (int c = 0; c < 256; ++c)
            anchor_.table[static_cast<std::size_t>(c)] =
                first.members.has(fold_[static_cast<std::size_t>(c)]) == (first.kind == ItemKind::Class);
        return;
    case ItemKind::LineStart:
        anchor_.mode = Anchor::Mode::One;
        anchor_.a = kLineFeed;
        anchor_.offset = -1;
        anchor_.lineStart = true;
        return;
    default: return;
    }
}

bool Matcher::verifyPlain(const ChunkChain& text, ReadPoint& point, Pos s, const TextChunk& chunk, Pos base) const
{
    const std::string& t = pattern_.text;
    const auto m = static_cast<Pos>(t.size());
    const auto* want = reinterpret_cast<const unsigned char*>(t.data());
    if (s >= base && s + m <= base + chunk.length) {
        const unsigned char* d = chunk.data + (s - base);
        if (pattern_.options.caseSensitive) return std::memcmp(d, want, static_cast<std::size_t>(m)) == 0;
        for (Pos i = 0; i < m; ++i)
            if (fold_[d[i]] != want[i]) return false;
        return true;
    }
    for (Pos i = 0; i < m; ++i)
        if (fold_[text.byteAt(point, s + i)] != want[i]) return false;
    return true;
}

bool Matcher::wordBoundsAround(const ChunkChain& text, ReadPoint& point, Pos s, Pos e) const
{
    const ByteClass& sep = pattern_.separators;
    const bool before = s <= 0 ? sep.has(' ') : sep.has(text.byteAt(point, s - 1));
    if (!before) return false;
    return e >= text.length() ? sep.has(' ') : sep.has(text.byteAt(point, e));
}

std::optional<TextMatch> Matcher::plainForward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                               Pos limit, const StopTest& stop) const
{
    const auto m = static_cast<Pos>(pattern_.text.size());
    if (from < lo || from >= hi || hi - from < m) return std::nullopt;
    ReadPoint check = point;
    std::optional<TextMatch> found;
    bool stopped = false;
    const Pos k = anchor_.offset;
    const Pos lastStart = std::min(hi - m, limit);
    scanForward(text, point, from + k, lastStart + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
        const Pos s = q - k;
        if (!verifyPlain(text, check, s, c, base)) return false;
        if (pattern_.options.wholeWords && !wordBoundsAround(text, check, s, s + m)) return false;
        found = TextMatch{s, s + m};
        return true;
    });
    return found;
}

std::optional<TextMatch> Matcher::plainBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                                Pos floor, const StopTest& stop) const
{
    const auto m = static_cast<Pos>(pattern_.text.size());
    if (from > hi || from - lo < m) return std::nullopt;
    ReadPoint check = point;
    std::optional<TextMatch> found;
    bool stopped = false;
    const Pos k = anchor_.offset;
    scanBackward(text, point, std::max(lo, floor) + k, from - m + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
        const Pos s = q - k;
        if (!verifyPlain(text, check, s, c, base)) return false;
        if (pattern_.options.wholeWords && !wordBoundsAround(text, check, s, s + m)) return false;
        found = TextMatch{s, s + m};
        return true;
    });
    return found;
}

std::optional<Pos> Matcher::matchAt(const ChunkChain& text, ReadPoint& point, Pos start) const
{
    const Pos n = text.length();
    auto c = [&](Pos p) -> unsigned char { return p >= 0 && p < n ? fold_[text.byteAt(point, p)] : 0; };
    Pos p = start;
    for (const PatternItem& it : pattern_.items) {
        switch (it.kind) {
        case ItemKind::LineStart:
            if (!(p == 0 || c(p - 1) == kLineFeed)) return std::nullopt;
            break;
        case ItemKind::LineEnd:
            while (p < n && (c(p) == ' ' || c(p) == kTab)) ++p;
            if (!(p >= n || c(p) == kLineFeed || (c(p) == kCarriageReturn && c(p + 1) == kLineFeed)))
                return std::nullopt;
            break;
        case ItemKind::Any:
            if (it.repeat == Repeat::One) {
                if (p >= n || c(p + 1) == kLineFeed) return std::nullopt;
                ++p;
            } else {
                const Pos s = p;
                while (p < n && c(p + 1) != kLineFeed) ++p;
                if (it.repeat == Repeat::Plus && p == s) return std::nullopt;
            }
            break;
        case ItemKind::Literal: {
            const auto* lit = reinterpret_cast<const unsigned char*>(it.literal.data());
            if (it.repeat == Repeat::One) {
                const auto len = static_cast<Pos>(it.literal.size());
                if (len > n - p) return std::nullopt;
                for (Pos i = 0; i < len; ++i)
                    if (c(p + i) != lit[i]) return std::nullopt;
                p += len;
            } else {
                if (it.repeat == Repeat::Plus && (p >= n || c(p) != lit[0])) return std::nullopt;
                while (p < n && c(p) == lit[0]) ++p;
            }
            break;
        }
        case ItemKind::Class:
            if (it.repeat != Repeat::Star) {
                if (p >= n || !it.members.has(c(p))) return std::nullopt;
                ++p;
            }
            if (it.repeat != Repeat::One)
                while (p < n && it.members.has(c(p))) ++p;
            break;
        case ItemKind::NegatedClass:
            if (it.repeat != Repeat::Star) {
                if (p >= n || it.members.has(c(p))) return std::nullopt;
                ++p;
            }
            if (it.repeat != Repeat::One)
                while (p < n && !it.members.has(c(p)) && c(p) != kLineFeed) ++p;
            break;
        }
    }
    if (p > start && p < n && c(p - 1) == kCarriageReturn && c(p) == kLineFeed) --p;
    return p;
}

std::optional<TextMatch> Matcher::regexForward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                               Pos limit, bool skipEmpty, const StopTest& stop, bool& ended) const
{
    if (from < lo || from >= hi) return std::nullopt;
    ReadPoint check = point;
    std::optional<TextMatch> found;
    const Pos lastStart = std::min(hi - 1, limit);
    auto tryAt = [&](Pos s) {
        if (s < from || s > lastStart) return false;
        const std::optional<Pos> end = matchAt(text, check, s);
        if (!end) return false;
        if (*end > hi) {
            ended = true;
            return true;
        }
        if (skipEmpty && s == from && *end == s) return false;
        found = TextMatch{s, *end};
        return true;
    };
    if (anchor_.lineStart && from == 0 && tryAt(0)) return ended ? std::nullopt : found;
    bool stopped = false;
    const Pos k = anchor_.offset;
    const Pos qLo = std::max<Pos>(from + k, 0);
    scanForward(text, point, qLo, lastStart + 1 + k, anchor_, stop, stopped,
                [&](Pos q, const TextChunk&, Pos) { return tryAt(q - k); });
    return ended ? std::nullopt : found;
}

std::optional<TextMatch> Matcher::regexBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                                Pos floor, const StopTest& stop, bool& ended) const
{
    const Pos first = from - 1;
    if (first < lo || first >= hi) return std::nullopt;
    ReadPoint check = point;
    std::optional<TextMatch> found;
    const Pos lowest = std::max(lo, floor);
    auto tryAt = [&](Pos s) {
        if (s < lowest || s > first) return false;
        const std::optional<Pos> end = matchAt(text, check, s);
        if (!end) return false;
        if (*end > hi) {
            ended = true;
            return true;
        }
        Pos start = s;
        if (start > 0 && start < text.length() && text.byteAt(check, start - 1) == kCarriageReturn &&
            text.byteAt(check, start) == kLineFeed)
            ++start;
        found = TextMatch{start, std::max(start, *end)};
        return true;
    };
    bool stopped = false;
    const Pos k = anchor_.offset;
    const bool done = scanBackward(text, point, std::max<Pos>(lowest + k, 0), first + k + 1, anchor_, stop, stopped,
                                   [&](Pos q, const TextChunk&, Pos) { return tryAt(q - k); });
    if (!done && !stopped && anchor_.lineStart && lowest == 0) tryAt(0);
    return ended ? std::nullopt : found;
}

std::optional<TextMatch> Matcher::findForward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                              bool skipEmptyAtFrom, const StopTest& stop, Pos startLimit,
                                              bool* ended) const
{
    hi = std::min(hi, text.length());
    lo = std::max<Pos>(lo, 0);
    bool endedHere = false;
    std::optional<TextMatch> r;
    if (empty()) r = std::nullopt;
    else if (pattern_.options.regularExpressions)
        r = regexForward(text, point, from, lo, hi, startLimit, skipEmptyAtFrom, stop, endedHere);
    else r = plainForward(text, point, from, lo, hi, startLimit, stop);
    if (ended) *ended = endedHere;
    return r;
}

std::optional<TextMatch> Matcher::findBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                               const StopTest& stop, Pos startFloor, bool* ended) const
{
    hi = std::min(hi, text.length());
    lo = std::max<Pos>(lo, 0);
    bool endedHere = false;
    std::optional<TextMatch> r;
    if (empty()) r = std::nullopt;
    else if (pattern_.options.regularExpressions) r = regexBackward(text, point, from, lo, hi, startFloor, stop, endedHere);
    else r = plainBackward(text, point, from, lo, hi, startFloor, stop);
    if (ended) *ended = endedHere;
    return r;
}

}  // namespace tev
