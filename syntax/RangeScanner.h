// The scan that finds the multi-line pairs of a text (comments and strings
// that span lines). Each occurrence is a range; the list of a text is what
// one scan from its start gives, sorted by start, ranges never overlapping.
//
// The scan walks the text left to right; outside a range its only state is
// its position. Only multi-line ranges cross a line feed, so the scan
// passes every line start that no range covers, and a scan started at
// such a line start (or at the end of a range) goes on exactly as the scan
// from the text's start would. Incremental upkeep rests on that.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "text/TextChunk.h"
#include "text/Types.h"
#include "syntax/SyntaxDefinition.h"

namespace tev {

struct SyntaxRange {
    Pos start = 0;          // first byte of the start word
    Pos end = 0;            // just after the end word; the text length when open
    Pos startWordEnd = 0;
    std::int32_t pair = 0;  // entry of the definition's pair table
    SyntaxAttr attr = 0;
    bool open = false;      // no end word closes it: it runs to the end of the text
    friend bool operator==(const SyntaxRange&, const SyntaxRange&) = default;
};

// What the scan may take over from the list before an edit: the range
// that began before the edit, so that its end word is looked for only
// where the edit can have made or broken one.
struct RangeEditHint {
    bool valid = false;
    SyntaxRange old;        // in the new text's positions up to the edit
    Pos closeAt = -1;       // where its end word began, in new positions; -1 when open
    bool closeTouched = false;  // that end word (or the two bytes before it) lay in the edit
    Pos editFrom = 0;       // the edit replaced [editFrom, editTo) of the new text
    Pos editTo = 0;
};

class RangeScanner {
public:
    RangeScanner(const SyntaxDefinition& def, const ChunkChain& chain, const std::array<bool, 256>& separators);

    // Scans from `from` (a line start no range covers, or a range's end)
    // and appends the ranges found to `out`. Stops at the end of the text,
    // at the first such point at or after `stopAt`, or where `converged`
    // (if given) says yes: it is asked at line starts and range ends from
    // `convergeFrom` on. Returns the position it stopped at.
    Pos scan(Pos from, Pos stopAt, std::vector<SyntaxRange>& out,
             const std::function<bool(Pos point, bool lineStart)>* converged = nullptr, Pos convergeFrom = 0,
             const RangeEditHint* hint = nullptr);

    // The start of the line holding pos.
    Pos lineStart(Pos pos);

    // Bytes the scan has passed over so far, counted once per pass: tests
    // hold it to a small multiple of the text, whatever its lines.
    std::uint64_t bytesPassed() const { return bytesPassed_; }

private:
    unsigned char at(Pos p) { return p >= 0 && p < length_ ? chain_.byteAt(point_, p) : 0; }
    unsigned char folded(Pos p);
    bool equalsAt(Pos p, const std::string& w);
    bool isSeparator(Pos p);
    // The first position in [from, length) whose byte is marked, or length.
    Pos skipTo(Pos from, const std::array<bool, 256>& marked);
    // Where the end word of pair k closes, searching from `from`: the
    // position after it, or -1.
    Pos findEnd(const SyntaxPair& p, Pos from, Pos before);
    Pos endFromHint(const SyntaxPair& p, Pos startWordEnd, const RangeEditHint& h);
    // Past a single-line pair whose start word ends at `from`: after its
    // end word on that line, or after the line feed that ends the line
    // first (lineEnded), or at the text's end.
    Pos pastSingleLinePair(const SyntaxPair& p, Pos from, bool& lineEnded);

    const SyntaxDefinition& def_;
    const ChunkChain& chain_;
    const std::array<bool, 256>& separators_;
    ReadPoint point_;
    Pos length_;
    std::array<bool, 256> interesting_{};
    std::array<bool, 256> withLineFeeds_{};
    std::array<bool, 256> lineFeeds_{};
    std::uint64_t bytesPassed_ = 0;
};

// A whole scan (tests, small texts).
std::vector<SyntaxRange> ScanAllRanges(const SyntaxDefinition& def, const ChunkChain& chain,
                                       const std::array<bool, 256>& separators);

}  // namespace tev
