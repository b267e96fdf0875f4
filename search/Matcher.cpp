#include "search/Matcher.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    case Matcher::Anchor::Mode::Pair: {
        // Both bytes compared 16 positions at a time: a text where the
        // rarest byte is common still costs one pass, not a call per
        // occurrence of it. A position whose other byte lies outside
        // [p, e) is taken on its own byte alone.
        const Pos d = a.distance;
        const unsigned char* start = p;
        for (; p < e && p < start - std::min<Pos>(d, 0); ++p)
            if (*p == a.a) return p;
#if defined(__SSE2__)
        const __m128i wantA = _mm_set1_epi8(static_cast<char>(a.a));
        const __m128i wantB = _mm_set1_epi8(static_cast<char>(a.b));
        while (e - p >= 16 + std::max<Pos>(d, 0)) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + d));
            const int both = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, wantA), _mm_cmpeq_epi8(y, wantB)));
            if (both != 0) return p + __builtin_ctz(static_cast<unsigned>(both));
            p += 16;
        }
#endif
        for (; p < e; ++p)
            if (*p == a.a && (e - p <= d || p[d] == a.b)) return p;
        return nullptr;
    }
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
    case Matcher::Anchor::Mode::Pair:
        // Backward, the rarest byte alone: a superset of the candidates.
        return static_cast<const unsigned char*>(memrchr(p, a.a, static_cast<std::size_t>(e - p)));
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
        const auto from = static_cast<std::int32_t>(std::max<Pos>(qLo - base, 0));  // within this chunk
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
        const auto from = static_cast<std::int32_t>(std::max<Pos>(qLo - base, 0));  // within this chunk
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

// The prefix function: for each i, the length of the longest proper border
// of want[0..i], comparing want through `at`.
template <class At>
std::vector<std::int32_t> borders(std::size_t m, At&& at)
{
    std::vector<std::int32_t> b(m, 0);
    std::int32_t j = 0;
    for (std::size_t i = 1; i < m; ++i) {
        while (j > 0 && at(i) != at(static_cast<std::size_t>(j))) j = b[static_cast<std::size_t>(j - 1)];
        if (at(i) == at(static_cast<std::size_t>(j))) ++j;
        b[i] = j;
    }
    return b;
}

// Work allowed for checking candidates one by one beyond twice the bytes
// passed: past it a plain search goes on with Knuth-Morris-Pratt.
constexpr std::int64_t kVerifyAllowance = 64 * 1024;
// A plain pattern up to this long costs a bounded time per candidate;
// a longer one has its first bytes compared before the rest.
constexpr Pos kShortPattern = 16;
// Positions (and threads) run through the steps between two stop tests.
constexpr std::int64_t kWorkPerStopTest = 32 * 1024;
// The first part of a backward regular-expression search; each further
// part, further back, is twice as long.
constexpr Pos kFirstBackwardPart = 4096;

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
        if (!fold && t.size() >= 2) {
            // With the rarest byte, the rarest of its near neighbours (a
            // few bytes either side, so that few positions near the end of
            // the bytes scanned lack it).
            constexpr std::size_t kNear = 8;
            std::size_t second = best == 0 ? 1 : best - 1;
            for (std::size_t i = best > kNear ? best - kNear : 0; i < std::min(t.size(), best + kNear + 1); ++i)
                if (i != best && commonness(static_cast<unsigned char>(t[i])) < commonness(static_cast<unsigned char>(t[second])))
                    second = i;
            anchor_.mode = Anchor::Mode::Pair;
            anchor_.b = static_cast<unsigned char>(t[second]);
            anchor_.distance = static_cast<Pos>(second) - static_cast<Pos>(best);
        }
        border_ = borders(t.size(), [&t](std::size_t i) { return t[i]; });
        borderReversed_ = borders(t.size(), [&t](std::size_t i) { return t[t.size() - 1 - i]; });
        return;
    }
    compileSteps();
    if (pattern_.items.empty()) return;
    const PatternItem& first = pattern_.items.front();
    // Bytes every match starts with: candidates are checked for them
    // before any thread runs.
    if (first.kind == ItemKind::Literal && first.repeat != Repeat::Star)
        prefix_ = first.repeat == Repeat::One ? first.literal : first.literal.substr(0, 1);
    if (static_cast<Pos>(prefix_.size()) > kShortPattern)
        prefixBorder_ = borders(prefix_.size(), [this](std::size_t i) { return prefix_[i]; });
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

void Matcher::compileSteps()
{
    // A '+' is one step that must consume followed by a '*' of the same
    // bytes; a literal run is one step per byte.
    auto consuming = [this](Repeat r, auto&& takes, bool notBeforeLineFeed, auto&& takesRepeated) {
        Step one;
        one.notBeforeLineFeed = notBeforeLineFeed;
        Step star = one;
        star.kind = Step::Kind::Star;
        for (int c = 0; c < 256; ++c) {
            const unsigned char f = fold_[static_cast<std::size_t>(c)];
            one.take[static_cast<std::size_t>(c)] = takes(f);
            star.take[static_cast<std::size_t>(c)] = takesRepeated(f);
        }
        if (r != Repeat::Star) steps_.push_back(one);
        if (r != Repeat::One) steps_.push_back(star);
    };
    for (const PatternItem& it : pattern_.items) {
        switch (it.kind) {
        case ItemKind::LineStart: steps_.push_back(Step{Step::Kind::LineStart}); break;
        case ItemKind::LineEnd: steps_.push_back(Step{Step::Kind::LineEnd}); break;
        case ItemKind::Any: {
            // '.' never takes the byte before an LF: the CR of a CR LF pair
            // stays out of a match.
            auto all = [](unsigned char) { return true; };
            consuming(it.repeat, all, true, all);
            steps_.back().takesAll = true;
            if (it.repeat == Repeat::Plus) steps_[steps_.size() - 2].takesAll = true;
            break;
        }
        case ItemKind::Literal:
            if (it.repeat == Repeat::One) {
                for (char x : it.literal) {
                    const auto want = static_cast<unsigned char>(x);
                    auto same = [want](unsigned char f) { return f == want; };
                    consuming(Repeat::One, same, false, same);
                }
            } else {
                const auto want = static_cast<unsigned char>(it.literal[0]);
                auto same = [want](unsigned char f) { return f == want; };
                consuming(it.repeat, same, false, same);
            }
            break;
        case ItemKind::Class: {
            auto member = [&it](unsigned char f) { return it.members.has(f); };
            consuming(it.repeat, member, false, member);
            break;
        }
        case ItemKind::NegatedClass: {
            // One byte of a negated class may be an LF; a repetition stops
            // at the line's end.
            auto other = [&it](unsigned char f) { return !it.members.has(f); };
            auto otherInLine = [&it](unsigned char f) { return !it.members.has(f) && f != kLineFeed; };
            consuming(it.repeat, other, false, otherInLine);
            break;
        }
        }
    }

    // A new start joins the thread that stands in step i at p when the
    // steps before i are line starts and at most one byte: it dies, or
    // reaches step i at p or p + 1, where that thread still stands while
    // the repetition takes bytes (it arrives at p + 1 from a start at p).
    joinsAt_.assign(steps_.size(), false);
    int bytes = 0;
    for (std::size_t i = 0; i < steps_.size() && bytes <= 1; ++i) {
        joinsAt_[i] = true;
        if (steps_[i].kind == Step::Kind::One) ++bytes;
        else if (steps_[i].kind != Step::Kind::LineStart) break;
    }
}

template <bool kCount>
bool Matcher::verifyPlain(const ChunkChain& text, ReadPoint& point, Pos s, const TextChunk& chunk, Pos base,
                          std::int64_t& work) const
{
    const std::string& t = pattern_.text;
    const auto m = static_cast<Pos>(t.size());
    const auto* want = reinterpret_cast<const unsigned char*>(t.data());
    Pos same = 0;  // bytes found alike
    if (s >= base && s + m <= base + chunk.length) {
        const unsigned char* d = chunk.data + (s - base);
        if (pattern_.options.caseSensitive) {
            // The first and last bytes first, in line: most candidates
            // differ there, and a call to compare costs more than they do.
            if (d[0] != want[0] || d[m - 1] != want[m - 1]) {
                if constexpr (kCount) work += 2;
                return false;
            }
            if constexpr (kCount) {
                // A short look first: most candidates differ early, and the
                // work counted should be what was compared.
                work += kShortPattern;
                if (std::memcmp(d, want, kShortPattern) != 0) return false;
                work += m;
            }
            return std::memcmp(d, want, static_cast<std::size_t>(m)) == 0;
        }
        while (same < m && fold_[d[same]] == want[same]) ++same;
    } else {
        while (same < m && fold_[text.byteAt(point, s + same)] == want[same]) ++same;
    }
    if constexpr (kCount) work += same + 1;
    return same == m;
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
    std::int64_t work = 0;
    if (m <= kShortPattern) {
        // A check costs a bounded number of bytes: no count is needed.
        scanForward(text, point, from + k, lastStart + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
            const Pos s = q - k;
            if (!verifyPlain<false>(text, check, s, c, base, work)) return false;
            if (pattern_.options.wholeWords && !wordBoundsAround(text, check, s, s + m)) return false;
            found = TextMatch{s, s + m};
            return true;
        });
        return found;
    }
    std::int64_t bound = kVerifyAllowance;
    Pos rest = -1;  // where a linear scan takes over
    scanForward(text, point, from + k, lastStart + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
        const Pos s = q - k;
        if (verifyPlain<true>(text, check, s, c, base, work) &&
            (!pattern_.options.wholeWords || wordBoundsAround(text, check, s, s + m))) {
            found = TextMatch{s, s + m};
            return true;
        }
        // (The bound grows with the bytes passed; it is worked out again
        // only when the work reaches it.)
        if (work > bound) {
            bound = 2 * std::int64_t{s - from} + kVerifyAllowance;
            if (work > bound) {
                rest = s + 1;
                return true;
            }
        }
        return false;
    });
    if (rest >= 0)
        return kmpForward(text, point, rest, lastStart, stop, pattern_.text, border_, pattern_.options.wholeWords, stopped);
    return found;
}

std::optional<TextMatch> Matcher::plainBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                                Pos floor, Pos ceiling, const StopTest& stop) const
{
    const auto m = static_cast<Pos>(pattern_.text.size());
    if (from > hi || from - lo < m) return std::nullopt;
    ReadPoint check = point;
    std::optional<TextMatch> found;
    bool stopped = false;
    const Pos k = anchor_.offset;
    const Pos lowest = std::max(lo, floor);
    const Pos top = std::min(from - m, ceiling - 1);
    std::int64_t work = 0;
    if (m <= kShortPattern) {
        scanBackward(text, point, lowest + k, top + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
            const Pos s = q - k;
            if (!verifyPlain<false>(text, check, s, c, base, work)) return false;
            if (pattern_.options.wholeWords && !wordBoundsAround(text, check, s, s + m)) return false;
            found = TextMatch{s, s + m};
            return true;
        });
        return found;
    }
    std::int64_t bound = kVerifyAllowance;
    Pos rest = -1;  // the highest start left to a linear scan
    scanBackward(text, point, lowest + k, top + k + 1, anchor_, stop, stopped, [&](Pos q, const TextChunk& c, Pos base) {
        const Pos s = q - k;
        if (verifyPlain<true>(text, check, s, c, base, work) &&
            (!pattern_.options.wholeWords || wordBoundsAround(text, check, s, s + m))) {
            found = TextMatch{s, s + m};
            return true;
        }
        if (work > bound) {
            bound = 2 * std::int64_t{top - s} + kVerifyAllowance;
            if (work > bound) {
                rest = s - 1;
                return true;
            }
        }
        return false;
    });
    if (rest >= 0) return kmpBackward(text, point, lowest, rest, stop);
    return found;
}

std::optional<TextMatch> Matcher::kmpForward(const ChunkChain& text, ReadPoint& point, Pos sLo, Pos sHi,
                                             const StopTest& stop, const std::string& pattern,
                                             const std::vector<std::int32_t>& border, bool wholeWords,
                                             bool& stopped) const
{
    const auto m = static_cast<std::int32_t>(pattern.size());
    if (sLo > sHi) return std::nullopt;
    const auto* want = reinterpret_cast<const unsigned char*>(pattern.data());
    const std::int64_t scanEnd = std::int64_t{sHi} + m;  // one past the last byte an occurrence may hold
    ReadPoint check = point;
    text.seek(point, sLo);
    std::int32_t c = point.chunk;
    Pos base = point.pos - point.offset;
    std::int32_t i = point.offset;
    std::int32_t j = 0;
    while (c >= 0 && base < scanEnd) {
        const TextChunk& k = text[c];
        const auto to = static_cast<std::int32_t>(std::min<std::int64_t>(k.length, scanEnd - base));
        for (; i < to; ++i) {
            const unsigned char x = fold_[k.data[i]];
            while (j > 0 && want[j] != x) j = border[static_cast<std::size_t>(j - 1)];
            if (want[j] == x) ++j;
            if (j == m) {
                const Pos s = base + i + 1 - m;
                if (!wholeWords || wordBoundsAround(text, check, s, s + m)) return TextMatch{s, s + m};
                j = border[static_cast<std::size_t>(m - 1)];
            }
        }
        base += k.length;
        c = k.next;
        i = 0;
        if (stop && c >= 0 && base < scanEnd && stop()) {
            stopped = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<TextMatch> Matcher::kmpBackward(const ChunkChain& text, ReadPoint& point, Pos sLo, Pos sHi,
                                              const StopTest& stop) const
{
    const auto m = static_cast<std::int32_t>(pattern_.text.size());
    if (sLo > sHi) return std::nullopt;
    const auto* want = reinterpret_cast<const unsigned char*>(pattern_.text.data());
    ReadPoint check = point;
    text.seek(point, sHi + m - 1);
    std::int32_t c = point.chunk;
    Pos base = point.pos - point.offset;
    std::int32_t i = point.offset;
    std::int32_t j = 0;  // bytes of the pattern's end matched, read backward
    while (c >= 0) {
        const TextChunk& k = text[c];
        const auto low = static_cast<std::int32_t>(std::clamp<Pos>(sLo - base, 0, k.length));
        for (; i >= low; --i) {
            const unsigned char x = fold_[k.data[i]];
            while (j > 0 && want[m - 1 - j] != x) j = borderReversed_[static_cast<std::size_t>(j - 1)];
            if (want[m - 1 - j] == x) ++j;
            if (j == m) {
                const Pos s = base + i;
                if (!pattern_.options.wholeWords || wordBoundsAround(text, check, s, s + m)) return TextMatch{s, s + m};
                j = borderReversed_[static_cast<std::size_t>(m - 1)];
            }
        }
        if (base <= sLo) break;
        c = k.prev;
        if (c < 0) break;
        base -= text[c].length;
        i = text[c].length - 1;
        if (stop && stop()) return std::nullopt;
    }
    return std::nullopt;
}

bool Matcher::prefixAt(const ChunkChain& text, ReadPoint& point, Pos s, const unsigned char* d, Pos base,
                       Pos limit) const
{
    const auto* want = reinterpret_cast<const unsigned char*>(prefix_.data());
    const auto m = static_cast<Pos>(prefix_.size());
    if (s >= base && m <= limit - s) {
        for (Pos i = 0; i < m; ++i)
            if (fold_[d[s - base + i]] != want[i]) return false;
        return true;
    }
    if (m > text.length() - s) return false;
    for (Pos i = 0; i < m; ++i)
        if (fold_[text.byteAt(point, s + i)] != want[i]) return false;
    return true;
}

Pos Matcher::nextCandidate(const ChunkChain& text, ReadPoint& point, ReadPoint& check, Pos p, Pos sHi,
                           const StopTest& stop, bool& stopped) const
{
    if (p > sHi) return -1;
    if (anchor_.mode == Anchor::Mode::Every || (anchor_.lineStart && p == 0)) return p;
    if (!prefixBorder_.empty()) {
        // A long prefix: checked at each hit of its rarest byte it could
        // cost its length at each byte of a text much like it.
        const std::optional<TextMatch> at =
            kmpForward(text, point, p, sHi, stop, prefix_, prefixBorder_, false, stopped);
        return at ? at->start : -1;
    }
    const Pos k = anchor_.offset;
    Pos found = -1;
    scanForward(text, point, std::max<Pos>(p + k, 0), sHi + k + 1, anchor_, stop, stopped,
                [&](Pos q, const TextChunk& c, Pos base) {
                    if (!prefixAt(text, check, q - k, c.data, base, base + c.length)) return false;
                    found = q - k;
                    return true;
                });
    return found;
}

std::optional<TextMatch> Matcher::simulate(const ChunkChain& text, ReadPoint& point, Pos sLo, Pos sHi, bool latest,
                                           Pos skip, const StopTest& stop, bool& stopped) const
{
    // Threads: one per step at most, each standing for the starts whose
    // walks meet in that step at the same place. Their walks go on alike
    // from there, so only the preferred start of them is kept.
    constexpr Pos kNone = -1;
    const auto stepCount = static_cast<std::int32_t>(steps_.size());
    const Pos n = text.length();
    // Per step the start of the thread waiting there at p (here) and at
    // p + 1 (next), and the steps that have one, in two halves each. Kept
    // from call to call: a replace-all searches once per occurrence.
    thread_local std::vector<Pos> slots;
    thread_local std::vector<std::int32_t> lists;
    const std::size_t half = static_cast<std::size_t>(stepCount) + 1;
    slots.assign(2 * half, kNone);
    lists.resize(2 * half);
    Pos* here = slots.data();
    Pos* next = here + half;
    std::int32_t* hereList = lists.data();
    std::int32_t* nextList = hereList + half;
    std::size_t hereCount = 0;
    std::size_t nextCount = 0;
    std::optional<TextMatch> best;
    auto prefer = [latest](Pos a, Pos b) { return latest ? a > b : a < b; };

    ReadPoint scan = point;
    ReadPoint edge = point;
    Pos p = nextCandidate(text, scan, edge, std::max<Pos>(sLo, 0), std::min(sHi, n), stop, stopped);
    if (p < 0) return std::nullopt;
    // Behind a long literal prefix, a new start runs only where the prefix
    // stands (the next such place is `nextStart`): starts everywhere in a
    // text much like the prefix would each walk far into it.
    const bool sparseStarts = !prefixBorder_.empty();
    Pos nextStart = p;

    // The chunk that holds p (the last chunk when p is the text's end).
    std::int32_t chunk = -1;
    const unsigned char* d = nullptr;
    Pos base = 0;
    Pos limit = 0;
    auto enter = [&](Pos at) {
        text.seek(point, at);
        chunk = point.chunk;
        base = point.pos - point.offset;
        d = text[chunk].data;
        limit = base + text[chunk].length;
    };
    enter(p);

    // A lone thread in a repetition may run through the bytes it takes
    // without the rest of the machinery while no new start can make a
    // thread of its own: none is to come, or each would die or join the
    // repetition where the thread stands (joinsAt_). Forward the joining
    // starts lose to the thread's earlier one; backward, from the first
    // step, the latest of them wins.
    auto loneRun = [&]() -> const Step* {
        if (hereCount != 1) return nullptr;
        const std::int32_t i = hereList[0];
        if (i == stepCount) return nullptr;  // the thread matches here
        const Step& st = steps_[static_cast<std::size_t>(i)];
        if (st.kind != Step::Kind::Star) return nullptr;
        const bool noStarts = p > sHi || (best && !latest);
        const bool startsJoin = latest ? i == 0 : joinsAt_[static_cast<std::size_t>(i)];
        return noStarts || startsJoin ? &st : nullptr;
    };

    // The bytes at p - 1, p and p + 1 (0 outside the text).
    bool atEnd = false;
    unsigned char byte = 0;
    unsigned char before = 0;
    unsigned char after = 0;
    auto push = [&](std::int32_t step, Pos s) {
        Pos& slot = next[step];
        if (slot == kNone) {
            slot = s;
            nextList[nextCount++] = step;
        } else if (prefer(s, slot)) {
            slot = s;
        }
    };
    auto takes = [&](const Step& st) {
        return !atEnd && st.take[byte] && !(st.notBeforeLineFeed && after == kLineFeed);
    };
    // Follows the walk of start s from `step` at p to its next byte.
    auto walk = [&](std::int32_t step, Pos s) {
        for (;;) {
            if (step == stepCount) {
                // A match that ends between a CR and its LF leaves the CR out.
                const Pos e = p > s && !atEnd && byte == kLineFeed && before == kCarriageReturn ? p - 1 : p;
                if (!best || prefer(s, best->start)) best = TextMatch{s, e};
                return;
            }
            const Step& st = steps_[static_cast<std::size_t>(step)];
            switch (st.kind) {
            case Step::Kind::LineStart:
                if (p != 0 && before != kLineFeed) return;
                ++step;
                continue;
            case Step::Kind::LineEnd:
                if (!atEnd && (byte == ' ' || byte == kTab)) {
                    push(step, s);
                    return;
                }
                if (!(atEnd || byte == kLineFeed || (byte == kCarriageReturn && after == kLineFeed))) return;
                ++step;
                continue;
            case Step::Kind::One:
                if (takes(st)) push(step + 1, s);
                return;
            case Step::Kind::Star:
                if (takes(st)) {
                    push(step, s);
                    return;
                }
                ++step;
                continue;
            }
        }
    };

    std::int64_t work = 0;
    for (;;) {
        if (work >= kWorkPerStopTest) {
            work = 0;
            if (stop && stop()) {
                stopped = true;
                return std::nullopt;
            }
        }
        if (p >= limit && p < n) {
            const std::int32_t following = text[chunk].next;
            if (p == limit && following >= 0 && text[following].length > 0) {
                chunk = following;
                base = limit;
                d = text[chunk].data;
                limit = base + text[chunk].length;
            } else {
                enter(p);
            }
        }
        if (p < n) {
            if (const Step* st = loneRun()) {
                // Only bytes whose follower is in this chunk too, for '.'.
                const Pos end = st->notBeforeLineFeed ? limit - 1 : limit;
                Pos q = p;
                if (st->notBeforeLineFeed && st->takesAll && q < end) {
                    const void* lf = std::memchr(d + (q + 1 - base), kLineFeed, static_cast<std::size_t>(end - q));
                    q = lf ? static_cast<Pos>(static_cast<const unsigned char*>(lf) - d) + base - 1 : end;
                } else if (st->notBeforeLineFeed) {
                    while (q < end && st->take[d[q - base]] && d[q + 1 - base] != kLineFeed) ++q;
                } else {
                    while (q < end && st->take[d[q - base]]) ++q;
                }
                if (q > p) {
                    if (latest && p <= sHi) {
                        Pos last = std::min(q - 1, sHi);
                        if (last == skip) --last;
                        Pos& s = here[hereList[0]];
                        if (last >= p && last > s) s = last;
                    }
                    work += q - p;
                    p = q;
                    continue;
                }
            }
        }
        atEnd = p >= n;
        byte = atEnd ? 0 : d[p - base];
        before = p <= 0 ? 0 : p - 1 >= base && p - 1 < limit ? d[p - 1 - base] : text.byteAt(edge, p - 1);
        after = p + 1 < limit ? d[p + 1 - base] : text.byteAt(edge, p + 1);

        for (std::size_t t = 0; t < hereCount; ++t) {
            const std::int32_t step = hereList[t];
            const Pos s = here[step];
            here[step] = kNone;
            if (best && prefer(best->start, s)) continue;  // can no longer win
            walk(step, s);
        }
        work += 1 + static_cast<std::int64_t>(hereCount);
        bool startHere = p >= sLo && p <= sHi && p != skip && (latest || !best);
        if (startHere && sparseStarts) {
            if (nextStart < p) {
                nextStart = nextCandidate(text, scan, edge, p, sHi, stop, stopped);
                if (nextStart < 0) nextStart = kMaxTextLength;
            }
            startHere = p == nextStart;
        }
        if (startHere) walk(0, p);
        std::swap(here, next);
        std::swap(hereList, nextList);
        hereCount = nextCount;
        nextCount = 0;

        if (atEnd) break;
        ++p;
        if (hereCount == 0) {
            if (best && !latest) break;
            if (p > sHi) break;
            if (anchor_.mode != Anchor::Mode::Every) {
                // The next start the anchor and the literal prefix let
                // through: in this chunk without leaving the loop, else by
                // a scan.
                const Pos k = anchor_.offset;
                const Pos qLo = p + k;
                const Pos qHi = static_cast<Pos>(std::min<std::int64_t>(limit, std::int64_t{sHi} + k + 1));
                Pos q = -1;
                if (!sparseStarts && qLo >= base && qLo < qHi) {
                    const unsigned char* e = d + (qHi - base);
                    for (const unsigned char* hit = nextHit(anchor_, d + (qLo - base), e); hit;
                         hit = nextHit(anchor_, hit + 1, e)) {
                        const Pos s = base + static_cast<Pos>(hit - d) - k;
                        if (prefixAt(text, edge, s, d, base, limit)) {
                            q = s;
                            break;
                        }
                    }
                    if (q < 0) p = qHi - k;  // none in this chunk
                    work += (q < 0 ? qHi : q + k) - qLo;
                }
                if (q < 0) q = nextCandidate(text, scan, edge, p, sHi, stop, stopped);
                if (q < 0) break;
                p = q;
                nextStart = q;
                if (p < base || p >= limit) enter(p);
            }
        }
        if (stopped) return std::nullopt;
    }
    if (stopped) return std::nullopt;
    return best;
}

std::optional<Pos> Matcher::matchAt(const ChunkChain& text, ReadPoint& point, Pos start) const
{
    if (start < 0 || start > text.length()) return std::nullopt;
    bool stopped = false;
    const std::optional<TextMatch> r = simulate(text, point, start, start, false, -1, {}, stopped);
    if (!r) return std::nullopt;
    return r->end;
}

std::optional<TextMatch> Matcher::regexForward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                               Pos limit, bool skipEmpty, const StopTest& stop, bool& ended) const
{
    if (from < lo || from >= hi) return std::nullopt;
    const Pos lastStart = std::min(hi - 1, limit);
    if (lastStart < from) return std::nullopt;
    bool stopped = false;
    std::optional<TextMatch> r;
    Pos firstStart = from;
    if (skipEmpty) {
        // An empty match at `from` is the one a repeated search stands on.
        r = simulate(text, point, from, from, false, -1, stop, stopped);
        if (stopped) return std::nullopt;
        if (r && r->end == from) r.reset();
        if (!r) ++firstStart;
    }
    if (!r && firstStart <= lastStart) r = simulate(text, point, firstStart, lastStart, false, -1, stop, stopped);
    if (stopped || !r) return std::nullopt;
    if (r->end > hi) {
        ended = true;
        return std::nullopt;
    }
    return r;
}

std::optional<TextMatch> Matcher::regexBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                                Pos floor, Pos ceiling, const StopTest& stop, bool& ended) const
{
    const Pos first = from - 1;
    if (first < lo || first >= hi) return std::nullopt;
    const Pos n = text.length();
    ReadPoint check = point;
    const Pos lowest = std::max(lo, floor);
    Pos top = std::min(first, ceiling - 1);
    // A match starting on the LF of a CR LF pair counts from after the LF;
    // from the LF just before `from` it would start at `from` itself, and a
    // backward run would meet it again and again.
    const Pos skip = first > 0 && text.byteAt(check, first) == kLineFeed && text.byteAt(check, first - 1) == kCarriageReturn
                         ? first
                         : -1;
    // Parts of growing length, nearest first: a near match costs little,
    // and a far one about twice the bytes passed, and again the bytes that
    // walks run on into past each part (the rest of a line for ".*").
    Pos part = kFirstBackwardPart;
    bool stopped = false;
    while (top >= lowest) {
        const Pos partStart = top - lowest < part ? lowest : top - part + 1;
        const std::optional<TextMatch> r = simulate(text, point, partStart, top, true, skip, stop, stopped);
        if (stopped) return std::nullopt;
        if (r) {
            if (r->end > hi) {
                ended = true;
                return std::nullopt;
            }
            Pos start = r->start;
            if (start > 0 && start < n && text.byteAt(check, start - 1) == kCarriageReturn &&
                text.byteAt(check, start) == kLineFeed)
                ++start;
            return TextMatch{start, std::max(start, r->end)};
        }
        top = partStart - 1;
        if (part < (Pos{1} << 29)) part *= 2;
    }
    return std::nullopt;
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
                                               const StopTest& stop, Pos startFloor, bool* ended,
                                               Pos startCeiling) const
{
    hi = std::min(hi, text.length());
    lo = std::max<Pos>(lo, 0);
    bool endedHere = false;
    std::optional<TextMatch> r;
    if (empty()) r = std::nullopt;
    else if (pattern_.options.regularExpressions)
        r = regexBackward(text, point, from, lo, hi, startFloor, startCeiling, stop, endedHere);
    else r = plainBackward(text, point, from, lo, hi, startFloor, startCeiling, stop);
    if (ended) *ended = endedHere;
    return r;
}

}  // namespace tev
