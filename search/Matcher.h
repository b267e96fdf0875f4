// Finding a prepared pattern in a document's chunk chain, forward and
// backward. The scan runs over each chunk's bytes with memchr-class code on
// the pattern's rarest byte (or on the byte set a regular expression starts
// with), and checks candidates that straddle chunk boundaries through the
// chain, so an occurrence is found wherever the chunks happen to split it.
//
// Every search costs time linear in the text it reads, for a given pattern:
// a plain pattern whose candidates cost too much to check one by one goes
// on with a Knuth-Morris-Pratt scan, and a regular expression runs all its
// candidate starts at once through the steps of its automaton (matchAt
// included), so no byte is read again for each start. (Backward, such a
// search runs in parts that double in length, nearest first; a walk that
// runs on past its part reads those bytes again in each further part.)
//
// The caller holds the document's lock for the duration of a call and
// hands in a read point of its own, which is left near the last place read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "text/TextChunk.h"
#include "search/Pattern.h"

namespace tev {

struct TextMatch {
    Pos start = 0;
    Pos end = 0;  // one past the last byte
};

// Polled between chunks and every few tens of kilobytes of work; true
// stops the search without a result.
using StopTest = std::function<bool()>;

class Matcher {
public:
    explicit Matcher(PreparedPattern pattern);

    const PreparedPattern& pattern() const { return pattern_; }
    // Nothing to search for: an empty find text.
    bool empty() const { return pattern_.text.empty(); }

    // The first occurrence starting at or after `from` that lies in
    // [lo, hi). For a regular expression, a match beginning at `from` that
    // is empty is passed over when skipEmptyAtFrom is set (a repeated find
    // must not find the same empty match again), and a first match that
    // runs past hi ends the search without a result (and sets *ended).
    // Only starts up to startLimit are tried, so that a long search can be
    // made in parts.
    std::optional<TextMatch> findForward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                         bool skipEmptyAtFrom, const StopTest& stop = {},
                                         Pos startLimit = kMaxTextLength, bool* ended = nullptr) const;
    // The nearest occurrence before `from`: plain patterns end at or before
    // it, regular expressions start before it (also when the start moves
    // past the LF of a CR LF pair, so a backward run always moves on); the
    // start is not before lo, nor before startFloor. Only starts below
    // startCeiling are tried, so that a long search can be made in parts.
    std::optional<TextMatch> findBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                          const StopTest& stop = {}, Pos startFloor = 0, bool* ended = nullptr,
                                          Pos startCeiling = kMaxTextLength) const;
    // Regular expressions: the end of the match that starts at pos, if any.
    std::optional<Pos> matchAt(const ChunkChain& text, ReadPoint& point, Pos pos) const;

    // How candidates are found: positions whose byte is in a set, the
    // candidate start lying `offset` bytes before them.
    struct Anchor {
        // Pair: byte a with byte b `distance` bytes after it (before it
        // when negative); a candidate whose b lies outside the bytes
        // scanned is taken on a alone.
        enum class Mode { Every, One, Two, Set, Pair } mode = Mode::Every;
        unsigned char a = 0;
        unsigned char b = 0;
        Pos distance = 0;
        std::array<bool, 256> table{};
        Pos offset = 0;
        bool lineStart = false;  // candidates follow each LF (and position 0)
    };

private:
    // One step of a compiled regular expression. Each item of the dialect
    // consumes greedily and never gives back, so from a given start and
    // step the walk through the text is fixed: a step either consumes the
    // byte at p (`take`, and for '.' the byte after p must not be LF) or
    // fails (One), or consumes it or passes on to the next step at p
    // (Star); LineStart tests the byte before p, LineEnd skips blanks and
    // then tests for the line's end.
    struct Step {
        enum class Kind : std::uint8_t { LineStart, LineEnd, One, Star } kind = Kind::One;
        bool notBeforeLineFeed = false;
        bool takesAll = false;  // every byte (then notBeforeLineFeed is the only test)
        std::array<bool, 256> take{};
    };

    void compileSteps();
    // Whether the plain pattern stands at s; with kCount, `work` grows by
    // the bytes compared (patterns longer than kShortPattern only).
    template <bool kCount>
    bool verifyPlain(const ChunkChain& text, ReadPoint& point, Pos s, const TextChunk& chunk, Pos base,
                     std::int64_t& work) const;
    bool wordBoundsAround(const ChunkChain& text, ReadPoint& point, Pos s, Pos e) const;
    std::optional<TextMatch> plainForward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos limit,
                                          const StopTest&) const;
    std::optional<TextMatch> plainBackward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos floor,
                                           Pos ceiling, const StopTest&) const;
    // Knuth-Morris-Pratt over the chain: occurrences starting in [sLo, sHi],
    // the first one (forward, of `pattern` with its failure links) or the
    // last one (backward, of the plain pattern).
    std::optional<TextMatch> kmpForward(const ChunkChain&, ReadPoint&, Pos sLo, Pos sHi, const StopTest&,
                                        const std::string& pattern, const std::vector<std::int32_t>& border,
                                        bool wholeWords, bool& stopped) const;
    std::optional<TextMatch> kmpBackward(const ChunkChain&, ReadPoint&, Pos sLo, Pos sHi, const StopTest&) const;
    std::optional<TextMatch> regexForward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos limit,
                                          bool skipEmpty, const StopTest&, bool& ended) const;
    std::optional<TextMatch> regexBackward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos floor,
                                           Pos ceiling, const StopTest&, bool& ended) const;
    // Runs every start in [sLo, sHi] (but `skip`) through the steps at once
    // and gives the match of the earliest start that matches, or of the
    // latest one when `latest` is set; its end is the raw end less a CR
    // before an LF.
    std::optional<TextMatch> simulate(const ChunkChain&, ReadPoint&, Pos sLo, Pos sHi, bool latest, Pos skip,
                                      const StopTest&, bool& stopped) const;
    // The first start in [p, sHi] that the anchor and the literal prefix
    // let through; -1 if none.
    Pos nextCandidate(const ChunkChain&, ReadPoint&, ReadPoint& check, Pos p, Pos sHi, const StopTest&,
                      bool& stopped) const;
    // Whether the literal prefix stands at s (d: the bytes of [base, limit)).
    bool prefixAt(const ChunkChain&, ReadPoint&, Pos s, const unsigned char* d, Pos base, Pos limit) const;

    PreparedPattern pattern_;
    Anchor anchor_;
    std::vector<Step> steps_;
    std::vector<bool> joinsAt_;  // per step: see simulate
    std::string prefix_;         // a regular expression's leading literal bytes
    std::vector<std::int32_t> prefixBorder_;  // its failure links, when it is long
    // Failure links of the plain pattern and of the pattern reversed.
    std::vector<std::int32_t> border_;
    std::vector<std::int32_t> borderReversed_;
    std::array<unsigned char, 256> fold_{};  // identity, or ASCII upper-casing
};

}  // namespace tev
