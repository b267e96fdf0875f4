// The pattern compiler and the matcher: escapes, every construct of the
// regular-expression dialect, case and whole words, forward and backward,
// and random texts split into random chunk layouts checked against a
// reference that reads a flat string one byte at a time.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "text/TextChunk.h"
#include "platform/ProgramReset.h"
#include "search/Matcher.h"
#include "search/Pattern.h"

namespace tev {
namespace {

// Every matcher in this file gets this separator set, so whole-word cases such as "(int)" depend
// on the parentheses, space, tab, CR and LF being in it.
const ByteClass kSeparators = SeparatorClass(" :;.,/\\=-+*><[]{}()&|\"'\t\r\n");

// A chain holding `text` cut into pieces of the given sizes (cycled).
void fill(ChunkChain& ch, const std::string& text, const std::vector<int>& cuts)
{
    // The chain is cleared first, so one fixture chain can be refilled in each test and in each
    // random round.
    ch.clear();
    std::size_t at = 0;
    std::size_t k = 0;
    while (at < text.size()) {
        // The sizes in `cuts` are used in turn, wrapping with k modulo their count, and the last
        // piece is clipped to what is left. With no sizes every piece is kChunkSize. For example,
        // 7 bytes with cuts {3} give pieces of 3, 3 and 1.
        const std::size_t n = std::min<std::size_t>(cuts.empty() ? kChunkSize : static_cast<std::size_t>(cuts[k++ % cuts.size()]),
                                                    text.size() - at);
        ch.append(reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<std::int32_t>(n));
        at += n;
    }
    // An empty text appends nothing in the loop and leaves head() below zero. One empty chunk is
    // added so that the ReadPoints built from head() have a chunk to start at.
    if (ch.head() < 0) ch.append(nullptr, 0);
}

// Each letter turns one option away from the SearchOptions default: U is case folding, W is whole
// words, G is the regular-expression dialect and E is escape expansion. Other letters are ignored,
// and order and repeats do not matter.
SearchOptions opts(const std::string& letters)
{
    SearchOptions o;
    for (char c : letters) {
        if (c == 'U') o.caseSensitive = false;
        if (c == 'W') o.wholeWords = true;
        if (c == 'G') o.regularExpressions = true;
        if (c == 'E') o.escapeCharacters = true;
    }
    return o;
}

// ---- The reference: the matcher's rules over a flat string, one byte at a time.

struct Reference {
    // The pattern is held by value, so a Reference keeps its own items, text, options and
    // separators.
    PreparedPattern p;
    // This is a reference to the caller's text, which must outlive the Reference; every test
    // builds it from a local string.
    const std::string& t;

    // Positions outside the text read as 0, so lookbehind at -1 and lookahead at n need no bounds
    // checks. Bytes are folded only when the search ignores case.
    unsigned char c(long i) const
    {
        if (i < 0 || i >= static_cast<long>(t.size())) return 0;
        const auto v = static_cast<unsigned char>(t[static_cast<std::size_t>(i)]);
        return p.options.caseSensitive ? v : FoldCase(v);
    }
    long n() const { return static_cast<long>(t.size()); }

    // Each item takes as much as it can and never gives any back; there is no backtracking. So
    // "a.*b" fails on "a12b", because the `.*` has already taken the 'b'. The result is the end of
    // the match or nothing.
    std::optional<long> matchAt(long s) const
    {
        long i = s;
        for (const PatternItem& it : p.items) {
            const bool one = it.repeat == Repeat::One;
            const bool plus = it.repeat == Repeat::Plus;
            switch (it.kind) {
            // This needs the start of the text or a preceding LF.
            case ItemKind::LineStart:
                if (i != 0 && c(i - 1) != '\n') return std::nullopt;
                break;
            // Trailing spaces and tabs are consumed, then the end of the text, an LF or a CR LF
            // must follow. The blanks join the match ("foo  ") but the line break does not.
            case ItemKind::LineEnd:
                while (i < n() && (c(i) == ' ' || c(i) == '\t')) ++i;
                if (!(i >= n() || c(i) == '\n' || (c(i) == '\r' && c(i + 1) == '\n'))) return std::nullopt;
                break;
            // A dot takes a byte only when the byte after it is not LF. In "xabc\nz", `x.*` runs i
            // from 1 to 3, stops because c(4) is LF, and matches "xab". At the end of the text
            // c(n) reads 0, so "xabc" is taken whole.
            case ItemKind::Any: {
                const long from = i;
                // A single dot fails at the end of the text and before a byte that is followed by
                // LF. In "\n\nx" it fails at 0 and takes the LF at 1.
                if (one && (i >= n() || c(i + 1) == '\n')) return std::nullopt;
                if (one) {
                    ++i;
                } else {
                    while (i < n() && c(i + 1) != '\n') ++i;
                }
                // A plus must have advanced at least one byte.
                if (plus && i == from) return std::nullopt;
                break;
            }
            case ItemKind::Literal:
                if (one) {
                    for (char x : it.literal) {
                        if (i >= n() || c(i) != static_cast<unsigned char>(x)) return std::nullopt;
                        ++i;
                    }
                } else {
                    // A repeated literal repeats only its first byte.
                    const long from = i;
                    while (i < n() && c(i) == static_cast<unsigned char>(it.literal[0])) ++i;
                    if (plus && i == from) return std::nullopt;
                }
                break;
            case ItemKind::Class:
            case ItemKind::NegatedClass: {
                const bool neg = it.kind == ItemKind::NegatedClass;
                // Past the end nothing is taken. A negated class also refuses LF, but only for
                // repeated bytes, so "[^0-9]+" takes the leading LF of "\ncd" and then goes on.
                auto takes = [&](long j, bool repeated) {
                    if (j >= n()) return false;
                    if (neg) return !it.members.has(c(j)) && !(repeated && c(j) == '\n');
                    return it.members.has(c(j));
                };
                // For One and Plus the first byte is required; Star and Plus then run on while
                // bytes are taken.
                if (it.repeat != Repeat::Star) {
                    if (!takes(i, false)) return std::nullopt;
                    ++i;
                }
                if (!one)
                    while (takes(i, true)) ++i;
                break;
            }
            }
        }
        // A non-empty match that would end between CR and LF is pulled back before the CR. For
        // example, "ab\r" against "ab\r\n" ends at 2, not 3.
        if (i > s && i < n() && c(i - 1) == '\r' && c(i) == '\n') --i;
        return i;
    }

    // The byte before s and the byte at e must both be separators. Beyond the text the answer is
    // whether space is a separator. Raw text bytes are tested, not folded ones.
    bool wordAt(long s, long e) const
    {
        const auto sepAt = [&](long i) {
            return i < 0 || i >= n() ? p.separators.has(' ') : p.separators.has(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]));
        };
        return sepAt(s - 1) && sepAt(e);
    }

    // This is a plain occurrence at s: it fits in the text, equals the pattern byte by byte after
    // folding, and passes the whole-word test when that option is on.
    bool plainAt(long s) const
    {
        const long m = static_cast<long>(p.text.size());
        if (s < 0 || s + m > n()) return false;
        for (long i = 0; i < m; ++i)
            if (c(s + i) != static_cast<unsigned char>(p.text[static_cast<std::size_t>(i)])) return false;
        return !p.options.wholeWords || wordAt(s, s + m);
    }

    // This mirrors findForward. The start must lie in [lo, hi), candidate starts run up to hi and
    // to `limit`, and the first start that yields a match decides. A first match that runs past hi
    // ends the search with nothing, and later starts are not tried.
    std::optional<TextMatch> forward(long from, long lo, long hi, bool skipEmpty, long limit = 1L << 40) const
    {
        const long m = static_cast<long>(p.text.size());
        // An empty pattern never matches.
        if (m == 0 || from < lo || from >= hi) return std::nullopt;
        for (long s = from; s < hi && s <= limit; ++s) {
            if (!p.options.regularExpressions) {
                // Once the pattern cannot fit before hi, no later start can fit either.
                if (s + m > hi) return std::nullopt;
                if (plainAt(s)) return TextMatch{static_cast<Pos>(s), static_cast<Pos>(s + m)};
                continue;
            }
            const std::optional<long> e = matchAt(s);
            if (!e) continue;
            if (*e > hi) return std::nullopt;
            // Only an empty match exactly at `from` is skipped, so a repeated search from the end
            // of an empty match moves on.
            if (skipEmpty && s == from && *e == s) continue;
            return TextMatch{static_cast<Pos>(s), static_cast<Pos>(*e)};
        }
        return std::nullopt;
    }

    // Plain patterns return the last occurrence ending at or before `from`. Regular ones return
    // the last start below `from` that yields a match. In both, starts are bounded below by lo and
    // floor and above by ceiling.
    std::optional<TextMatch> backward(long from, long lo, long hi, long floor = 0, long ceiling = 1L << 40) const
    {
        const long m = static_cast<long>(p.text.size());
        if (m == 0) return std::nullopt;
        if (!p.options.regularExpressions) {
            if (from > hi) return std::nullopt;
            // For example, "ab" in "abab" searched from 2 begins at s = 0, because the match must
            // end by 2.
            for (long s = std::min(from - m, ceiling - 1); s >= lo && s >= floor; --s)
                if (plainAt(s)) return TextMatch{static_cast<Pos>(s), static_cast<Pos>(s + m)};
            return std::nullopt;
        }
        // Scanning begins at from - 1, which must lie inside the scope.
        if (from - 1 < lo || from - 1 >= hi) return std::nullopt;
        for (long s = std::min(from - 1, ceiling - 1); s >= lo && s >= floor; --s) {
            const std::optional<long> e = matchAt(s);
            if (!e) continue;
            long start = s;
            // A start on the LF of a CR LF pair is moved past that LF.
            if (start > 0 && start < n() && t[static_cast<std::size_t>(start - 1)] == '\r' && t[static_cast<std::size_t>(start)] == '\n') ++start;
            if (start >= from) continue;  // not before `from`: a backward run would stand still
            if (*e > hi) return std::nullopt;
            // The end is raised to the moved start so that the range never inverts.
            return TextMatch{static_cast<Pos>(start), static_cast<Pos>(std::max(start, *e))};
        }
        return std::nullopt;
    }
};

// This fixture owns one chain that each helper call refills.
class MatcherTest : public ::testing::Test {
protected:
    // Only SetUp resets the program state; this fixture has no TearDown.
    void SetUp() override { ResetProgramState(); }

    // The text is cut into 3-byte chunks, so most patterns straddle chunk edges. The scope is the
    // whole chain, and a backward search looks below `from`.
    std::optional<TextMatch> find(const std::string& pattern, const std::string& options, const std::string& text,
                                  Pos from = 0, bool backward = false)
    {
        fill(chain, text, {3});
        Matcher m(PreparePattern(pattern, opts(options), kSeparators));
        ReadPoint rp{chain.head(), 0, 0};
        if (backward) return m.findBackward(chain, rp, from, 0, chain.length());
        return m.findForward(chain, rp, from, 0, chain.length(), false);
    }
    // The matched text, or "-" when nothing is found.
    std::string hit(const std::string& pattern, const std::string& options, const std::string& text, Pos from = 0,
                    bool backward = false)
    {
        const auto r = find(pattern, options, text, from, backward);
        if (!r) return "-";
        // The result is written as "start:matched text", so one string compares both the position
        // and the length.
        return std::to_string(r->start) + ":" + text.substr(static_cast<std::size_t>(r->start), static_cast<std::size_t>(r->end - r->start));
    }

    ChunkChain chain;
};

TEST(EscapesTest, ExpandsEverySequence)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\\x41\\066\\\\", "AB\\"},
        {"\\065B", "AB"},
        {"\\n", std::string(1, '\0')},
        {"\\65", std::string(1, static_cast<char>(650 % 256))},
        {"\\x4g", "@"},               // any other character counts 0: 4*16 + 0
        {"\\x4", "@"},                // a short \x at the end: the missing digit is 0
        {"\\x", std::string(1, '\0')},
        {"a\\", "a\\"},               // a backslash that ends the text stands for itself
        {"\\1234", std::string(1, static_cast<char>(123)) + "4"},
        {"plain", "plain"},
    };
    // The input is streamed with each failure, so the case that failed can be found.
    for (const auto& c : cases) EXPECT_EQ(ExpandEscapes(c.in), c.out) << c.in;
}

TEST(CompileTest, ClassesAreBoundedAndHoldNoStrayNul)
{
    // A class cut off by the end of the pattern, and an escape or a range
    // left open there, compile to what was read; NUL is a member only when
    // it was written.
    for (const std::string p : {"[a\\", "[a-", "[a-\\", "[", "[^", "\\", "a\\", "[a-c"}) {
        // Compiling must not fail on any of these truncated forms.
        const std::vector<PatternItem> items = CompilePattern(p);
        for (const PatternItem& it : items) {
            if (it.kind == ItemKind::Class || it.kind == ItemKind::NegatedClass) {
                EXPECT_FALSE(it.members.has(0)) << p;
            }
        }
    }
    // The length-taking constructor keeps the embedded NUL, which a plain literal would end at.
    const auto items = CompilePattern(std::string("[a\0b]", 5));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].members.has(0));
    // For example, the range a-c gives three members.
    EXPECT_EQ(CompilePattern("[a-c]")[0].members.count(), 3);
    // A '-' that closes the class is a member itself, not a range.
    EXPECT_EQ(CompilePattern("[+-]")[0].members.members(), (std::vector<unsigned char>{'+', '-'}));
    // A reversed range keeps one member.
    EXPECT_EQ(CompilePattern("[c-a]")[0].members.count(), 1);
}

TEST_F(MatcherTest, NulBytesInTheTextMatchOnlyClassesThatHoldNul)
{
    // The length 5 keeps the NUL and the bytes after it.
    const std::string text("ab\0cd", 5);
    EXPECT_EQ(hit("[xy]", "G", text), "-");
    // The negated class takes the NUL, so the match runs over the whole text.
    EXPECT_EQ(hit("[^xy]+", "G", text), "0:" + text);
    // With E, the escape expands to a NUL byte, which matches at 2.
    EXPECT_EQ(hit("\\000", "GE", text), "2:" + std::string(1, '\0'));
}

TEST_F(MatcherTest, EdgeCasesOfTheDialect)
{
    const struct {
        const char* pattern;
        const char* options;
        std::string text;
        std::string expect;
    } cases[] = {
        {"colou*r", "G", "colour", "0:colour"},
        {"colou*r", "G", "colouur", "0:colouur"},
        {"colou*r", "G", "color", "0:color"},
        {"colou+r", "G", "color", "-"},
        {"[a-c]", "G", "xxb", "2:b"},
        {"[+-]", "G", "a-b", "1:-"},
        {"[^0-9]+", "G", "ab\ncd", "0:ab"},  // stops at the line end
        {"[^0-9]+", "G", "\ncd", "0:\ncd"},  // an LF is taken as the first byte only
        {"^foo", "G", "xfoo\nfoo", "5:foo"},
        {"foo$", "G", "foo  \nx", "0:foo  "},
        {"foo$", "G", "foo  x", "-"},
        {"x.*", "G", "xabc\r\nz", "0:xabc"},
        {"x.*", "G", "xabc", "0:xabc"},
        {"x.*", "G", "xabc\nz", "0:xab"},
        {"a.*b", "G", "a12b", "-"},
        {".", "G", "\n\nx", "1:\n"},
        {"ab]c", "G", "abc", "0:abc"},
        {"[ab]*c", "G", "xababc", "1:ababc"},
        {"*a", "G", "x*a", "1:*a"},            // a leading quantifier is an ordinary byte
        {"abc", "U", "xABC", "1:ABC"},
        {"ABC", "U", "xabc", "1:abc"},
        {"\xe4", "U", "\xc4\xe4", "1:\xe4"},  // bytes above 127 compare exactly
        {"[a-z]+", "GU", "12AbC", "2:AbC"},
        {"int", "W", "print", "-"},
        {"int", "W", "(int)", "1:int"},
        {"int", "W", "int", "0:int"},
        {"int", "W", "x int", "2:int"},
    };
    // Each case prints its pattern and text when it fails.
    for (const auto& c : cases) EXPECT_EQ(hit(c.pattern, c.options, c.text), c.expect) << c.pattern << " in " << c.text;
}

TEST_F(MatcherTest, HitsAtTheStartAreFoundUnlessEmptyAndRepeated)
{
    // From the scope start a hit at offset 0 is found, for plain and
    // regular patterns alike; adjacent hits follow one another.
    EXPECT_EQ(hit("a", "G", "aaaa", 0), "0:a");
    // Searching from 1 finds the adjacent hit, so successive finds walk "aaaa" one byte at a time.
    EXPECT_EQ(hit("a", "G", "aaaa", 1), "1:a");
    EXPECT_EQ(hit("a", "", "aaaa", 0), "0:a");
    // With 1-byte chunks, every byte is its own chunk.
    fill(chain, "xab", {1});
    Matcher m(PreparePattern("a*", opts("G"), kSeparators));
    ReadPoint rp{chain.head(), 0, 0};
    // "a*" matches empty at 0, before the 'x'.
    EXPECT_EQ(m.findForward(chain, rp, 0, 0, 3, false)->end, 0);
    // With skipEmpty, the empty match at 0 is passed over. Start 1 then gives "a" at [1, 2).
    const auto next = m.findForward(chain, rp, 0, 0, 3, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->start, 1);
    EXPECT_EQ(next->end, 2);
}

TEST_F(MatcherTest, BackwardFindsAnOccurrenceAtZero)
{
    // From the end of the text, the only occurrence at 0 is reached in both modes.
    EXPECT_EQ(hit("abc", "", "abcxx", 5, true), "0:abc");
    EXPECT_EQ(hit("abc", "G", "abcxx", 5, true), "0:abc");
    // Of the "ab"s at 0, 3 and 6, the last one after a line start is at 6.
    EXPECT_EQ(hit("^ab", "G", "abcab\nab", 8, true), "6:ab");
    // From 2, the match must end by 2, which the occurrence at 0 does.
    EXPECT_EQ(hit("ab", "", "abab", 2, true), "0:ab");
}

TEST_F(MatcherTest, StopEndsAScanBetweenChunks)
{
    // With no cuts, the text spans several chunks of kChunkSize, so there is a gap between chunks
    // where stop can be asked.
    fill(chain, std::string(50000, 'x') + "needle", {});
    Matcher m(PreparePattern("needle", opts(""), kSeparators));
    ReadPoint rp{chain.head(), 0, 0};
    // A stop test that always answers true ends the search with no result; one that answers false
    // lets it find the needle.
    EXPECT_FALSE(m.findForward(chain, rp, 0, 0, chain.length(), false, [] { return true; }));
    EXPECT_TRUE(m.findForward(chain, rp, 0, 0, chain.length(), false, [] { return false; }));
}

void expectSame(const std::optional<TextMatch>& want, const std::optional<TextMatch>& got, const std::string& where)
{
    // If presence differs, the ASSERT returns at once, so the fields are never read from an empty
    // optional.
    ASSERT_EQ(want.has_value(), got.has_value()) << where;
    if (!want) return;
    EXPECT_EQ(want->start, got->start) << where;
    EXPECT_EQ(want->end, got->end) << where;
}

// Every construct, forward and backward, from random positions and in
// random scopes, over random chunk layouts.
TEST_F(MatcherTest, AgreesWithTheReferenceOverRandomChunkLayouts)
{
    const char* const patterns[] = {
        "ab", "aba", "b", "a\\nb", "\\x61b", "\\097", "AB", "a b", "ab\r", "\\",
        "a*b", "ab+", "a.b", ".", ".*", ".+c", "[ab]+", "[^ab]", "[^ab]*c", "[a-c]+ ", "^a", "^", "b$", "$",
        "^a.*$", "[\\]]", "c*", "a[b", "x]y", "\\.", "[^\n]+", "[\r]", "ab*c+", "^[a-c]*",
        // Empty matches, and matches that end or start inside a CR LF pair.
        "[^x]", "x*", "[^x]*", "a*b*", " *$", ".+", "[^a]+", "\r*", "[\r\n]+", ".*c", "a*.*",
        // Repetitions that new starts join, after a line start or one byte.
        "^.*c", "^a*", "a.*", "x[^x]*", "^b[^c]*c", "[ab]+$", "[\r\na]*", "[ab][ab]b*c",
    };
    const char* const optionSets[] = {"", "U", "W", "UW", "E", "G", "GU", "GE", "GEU"};
    // "a" and "b" are listed twice so that they occur more often. CR, LF and CR LF make line ends
    // and split pairs common.
    const char* const pieces[] = {"a", "a", "b", "b", "c", " ", "A", "B", "C", "\n", "\r", "\r\n", "\t", ".", "]", "x"};
    // A fixed seed makes every round, and so every failure, repeatable.
    std::mt19937 rng(20261213);
    // Short texts in small chunks, then longer ones in larger chunks, where
    // a walk runs on inside a chunk.
    for (int round = 0; round < 460; ++round) {
        // The last 60 rounds use texts of up to 299 bytes in chunks of up to 90 bytes.
        const bool longer = round >= 400;
        std::string text;
        const int len = static_cast<int>(rng() % (longer ? 300 : 60));
        for (int i = 0; i < len; ++i) text += pieces[rng() % std::size(pieces)];
        std::vector<int> cuts;
        for (int i = 0; i < 5; ++i) cuts.push_back(1 + static_cast<int>(rng() % (longer ? 90 : 7)));
        fill(chain, text, cuts);
        for (const char* pat : patterns) {
            for (const char* o : optionSets) {
                // Long rounds run only the option sets that start with G, the regular-expression
                // ones.
                if (longer && o[0] != 'G') continue;
                const PreparedPattern prepared = PreparePattern(pat, opts(o), kSeparators);
                const Reference ref{prepared, text};
                const Matcher m(prepared);
                ReadPoint rp{chain.head(), 0, 0};
                const long n = static_cast<long>(text.size());
                // lo lies in [0, n/3] and hi in [n - n/3, n], so lo ≤ hi. For example, with n =
                // 30, lo ≤ 10 and hi ≥ 20, and from is drawn from [lo, hi].
                const long lo = n ? static_cast<long>(rng() % (n + 1)) / 3 : 0;
                const long hi = n - (n ? static_cast<long>(rng() % (n + 1)) / 3 : 0);
                const long from = lo + (hi > lo ? static_cast<long>(rng() % (hi - lo + 1)) : 0);
                const bool skip = rng() % 2;
                // One value in [0, n] serves as the forward limit, the backward floor and the
                // backward ceiling.
                const long cut = n ? static_cast<long>(rng() % (n + 1)) : 0;
                std::string cutText;
                for (int c : cuts) cutText += std::to_string(c) + " ";
                // The message records every random choice, so a failing case can be rebuilt by
                // hand.
                const std::string where = std::string(pat) + " /" + o + " from " + std::to_string(from) + " in [" +
                                          std::to_string(lo) + "," + std::to_string(hi) + ") skip " +
                                          std::to_string(skip) + " cut " + std::to_string(cut) + " chunks " + cutText +
                                          "of " + testing::PrintToString(text);
                const auto P = [](long v) { return static_cast<Pos>(v); };
                // Forward is checked against the reference with and without skipEmpty, and
                // backward from the same start.
                expectSame(ref.forward(from, lo, hi, skip), m.findForward(chain, rp, P(from), P(lo), P(hi), skip), "forward " + where);
                expectSame(ref.backward(from, lo, hi), m.findBackward(chain, rp, P(from), P(lo), P(hi)), "backward " + where);
                // A search made in parts: starts up to a limit, or down to a floor.
                expectSame(ref.forward(from, lo, hi, skip, cut),
                           m.findForward(chain, rp, P(from), P(lo), P(hi), skip, {}, P(cut)), "limited " + where);
                expectSame(ref.backward(from, lo, hi, cut), m.findBackward(chain, rp, P(from), P(lo), P(hi), {}, P(cut)),
                           "floored " + where);
                expectSame(ref.backward(from, lo, hi, 0, cut),
                           m.findBackward(chain, rp, P(from), P(lo), P(hi), {}, 0, nullptr, P(cut)), "ceiled " + where);
                // The test stops after the first failing round, so one fault does not print
                // thousands of messages.
                if (HasFailure()) return;
            }
        }
    }
}

// Plain patterns whose rarest byte is everywhere: the one-by-one checks
// give way to a linear scan, which finds what a string search finds, in
// both directions, across chunk edges, folded and as whole words.
TEST_F(MatcherTest, PeriodicPlainPatternsOverLongTexts)
{
    std::string pattern;
    // The pattern is 1200 bytes of "abab…", with its last byte changed to 'c'.
    for (int i = 0; i < 600; ++i) pattern += "ab";
    pattern.back() = 'c';
    std::string text;
    // The text is 120000 bytes of "ab", in which the pattern's 'c' never occurs.
    for (int i = 0; i < 60000; ++i) text += "ab";
    // Occurrences near both ends and in the middle; one of them stands
    // between separators.
    for (const std::size_t at : {std::size_t{3000}, text.size() / 2 + 1, text.size() - 5000}) text.replace(at, pattern.size(), pattern);
    // The byte before the middle copy becomes a space, and the next line puts a space after it, so
    // only that copy passes the whole-word test.
    text.replace(text.size() / 2, 1, " ");
    text.replace(text.size() / 2 + 1 + pattern.size(), 1, " ");
    const struct {
        const char* options;
        std::string pattern;
    } cases[] = {{"", pattern},
                 {"U", [&] { std::string u = pattern; for (char& c : u) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c))); return u; }()},
                 {"W", pattern},
                 // As a regular expression: a long literal start.
                 {"G", pattern},
                 {"G", pattern + "[^x]*"}};
    // Chunk sizes are cycled so that the copies cross chunk edges at varying offsets.
    fill(chain, text, {kChunkSize, 777, 4093});
    for (const auto& c : cases) {
        const PreparedPattern prepared = PreparePattern(c.pattern, opts(c.options), kSeparators);
        const Reference ref{prepared, text};
        const Matcher m(prepared);
        ReadPoint rp{chain.head(), 0, 0};
        const auto n = static_cast<Pos>(text.size());
        const bool regex = c.options[0] == 'G';
        std::vector<TextMatch> hits;  // what a string search finds
        // Occurrences are found by std::string::find, stepping one byte so that overlaps count.
        // Regular patterns take their end from the reference, and plain ones are filtered by
        // plainAt for whole words.
        for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
            const auto s = static_cast<long>(at);
            if (regex) hits.push_back(TextMatch{static_cast<Pos>(s), static_cast<Pos>(*ref.matchAt(s))});
            else if (ref.plainAt(s)) hits.push_back(TextMatch{static_cast<Pos>(s), static_cast<Pos>(s + pattern.size())});
        }
        ASSERT_FALSE(hits.empty()) << c.options;
        for (const Pos from : {Pos{0}, Pos{2999}, Pos{3001}, n / 2, n - 4000, n}) {
            const std::string where = c.options + (" from " + std::to_string(from));
            std::optional<TextMatch> want;
            for (const TextMatch& h : hits)
                if (h.start >= from && !want) want = h;
            // A forward search from n is not run, and nothing is expected from it.
            expectSame(want, from < n ? m.findForward(chain, rp, from, 0, n, false) : std::nullopt, "forward " + where);
            std::optional<TextMatch> wantB;
            for (const TextMatch& h : hits)
                if (regex ? h.start < from : h.end <= from) wantB = h;
            expectSame(wantB, m.findBackward(chain, rp, from, 0, n), "backward " + where);
        }
    }
}

// A single walk through a long run asks the stop test too, not only the
// scan between chunks of candidate starts.
TEST_F(MatcherTest, StopEndsALongWalkOfTheAutomaton)
{
    // 300000 a's, then "Z\n", in chunks of kChunkSize.
    fill(chain, std::string(300000, 'a') + "Z\n", {});
    for (const char* pattern : {"a*Z", ".*Z", "[a-z]+Z"}) {
        const Matcher m(PreparePattern(pattern, opts("G"), kSeparators));
        ReadPoint rp{chain.head(), 0, 0};
        int asked = 0;
        // The stop test answers true on its first call, so a search that never asks it would still
        // return a match.
        EXPECT_FALSE(m.findForward(chain, rp, 0, 0, chain.length(), false, [&asked] { return ++asked > 0; })) << pattern;
        EXPECT_GT(asked, 0) << pattern;
        const auto all = m.findForward(chain, rp, 0, 0, chain.length(), false, [] { return false; });
        ASSERT_TRUE(all) << pattern;
        EXPECT_EQ(all->start, 0) << pattern;
        // The match ends just before the final LF.
        EXPECT_EQ(all->end, chain.length() - 1) << pattern;
    }
}

// Every start of a long line shares one walk: a match at the end of the
// line, or none, is found as a short line would find it, and matchAt
// agrees with the reference at every start.
TEST_F(MatcherTest, LongLinesAndMatchAtAgreeWithTheReference)
{
    // 'x' sits at 3000, CR LF at 3002–3003, the b's start at 3004, and Z sits at 7004.
    const std::string line = std::string(3000, 'q') + "xq\r\n" + std::string(3000, 'b') + "Z\n";
    // A 999-byte chunk is followed by kChunkSize chunks, so the walk over the long runs crosses
    // chunk edges.
    fill(chain, line, {999, kChunkSize});
    for (const char* pattern : {"q*x", ".*Z", "[^Z]*Z", "b+$", "q*", ".*q$"}) {
        const PreparedPattern prepared = PreparePattern(pattern, opts("G"), kSeparators);
        const Reference ref{prepared, line};
        const Matcher m(prepared);
        ReadPoint rp{chain.head(), 0, 0};
        const auto n = static_cast<Pos>(line.size());
        // The starts include 3001, inside the run after 'x', and 3004, the first byte after CR LF.
        for (const Pos from : {Pos{0}, Pos{1}, Pos{2999}, Pos{3001}, Pos{3004}, Pos{4500}, n}) {
            expectSame(ref.forward(from, 0, n, true), m.findForward(chain, rp, from, 0, n, true),
                       std::string(pattern) + " forward from " + std::to_string(from));
            expectSame(ref.backward(from, 0, n), m.findBackward(chain, rp, from, 0, n),
                       std::string(pattern) + " backward from " + std::to_string(from));
        }
        // Every 97th start is compared, up to and including n when it falls on a step.
        for (Pos s = 0; s <= n; s += 97) {
            const std::optional<long> want = ref.matchAt(s);
            const std::optional<Pos> got = m.matchAt(chain, rp, s);
            ASSERT_EQ(want.has_value(), got.has_value()) << pattern << " at " << s;
            if (want) {
                EXPECT_EQ(*want, *got) << pattern << " at " << s;
            }
        }
    }
}

}  // namespace
}  // namespace tev
