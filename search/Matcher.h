// Finding a prepared pattern in a document's chunk chain, forward and
// backward. The scan runs over each chunk's bytes with memchr-class code on
// the pattern's rarest byte (or on the byte set a regular expression starts
// with), and checks candidates that straddle chunk boundaries through the
// chain, so an occurrence is found wherever the chunks happen to split it.
//
// The caller holds the document's lock for the duration of a call and
// hands in a read point of its own, which is left near the last place read.
#pragma once

#include <functional>
#include <optional>

#include "core/TextChunk.h"
#include "search/Pattern.h"

namespace tev {

struct TextMatch {
    Pos start = 0;
    Pos end = 0;  // one past the last byte
};

// Polled between chunks; true stops the search without a result.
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
    // it, regular expressions start before it; the start is not before lo,
    // nor before startFloor.
    std::optional<TextMatch> findBackward(const ChunkChain& text, ReadPoint& point, Pos from, Pos lo, Pos hi,
                                          const StopTest& stop = {}, Pos startFloor = 0, bool* ended = nullptr) const;
    // Regular expressions: the end of the match that starts at pos, if any.
    std::optional<Pos> matchAt(const ChunkChain& text, ReadPoint& point, Pos pos) const;

    // How candidates are found: positions whose byte is in a set, the
    // candidate start lying `offset` bytes before them.
    struct Anchor {
        enum class Mode { Every, One, Two, Set } mode = Mode::Every;
        unsigned char a = 0;
        unsigned char b = 0;
        std::array<bool, 256> table{};
        Pos offset = 0;
        bool lineStart = false;  // candidates follow each LF (and position 0)
    };

private:
    bool verifyPlain(const ChunkChain& text, ReadPoint& point, Pos s, const TextChunk& chunk, Pos base) const;
    bool wordBoundsAround(const ChunkChain& text, ReadPoint& point, Pos s, Pos e) const;
    std::optional<TextMatch> plainForward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos limit,
                                          const StopTest&) const;
    std::optional<TextMatch> plainBackward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos floor,
                                           const StopTest&) const;
    std::optional<TextMatch> regexForward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos limit,
                                          bool skipEmpty, const StopTest&, bool& ended) const;
    std::optional<TextMatch> regexBackward(const ChunkChain&, ReadPoint&, Pos from, Pos lo, Pos hi, Pos floor,
                                           const StopTest&, bool& ended) const;

    PreparedPattern pattern_;
    Anchor anchor_;
    std::array<unsigned char, 256> fold_{};  // identity, or ASCII upper-casing
};

}  // namespace tev
