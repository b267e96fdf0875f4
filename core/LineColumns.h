// Display columns of a line over the chunk chain. Every byte takes one
// column except a tab, which reaches the next tab stop (columns
// 1 + k * tabSize). Walks skip whole chunks that hold no tab (and no line
// feed, where one would end the walk), so that the cost is one step per
// chunk plus the bytes of the chunks that hold tabs; no walk reads a byte
// twice.
//
// Columns are counted in 64 bits here: a line of a text under 2 GiB can
// pass any 32-bit column once its tabs are expanded. Callers clamp to
// kMaxColumn where a Column is stored.
#pragma once

#include <cstdint>

#include "core/TextChunk.h"
#include "core/Types.h"

namespace tev {

using WideColumn = std::int64_t;

// The column a tab that starts in `column` ends before.
constexpr WideColumn TabStopAfter(WideColumn column, int tabSize)
{
    return (column + tabSize - 1) / tabSize * tabSize + 1;
}

// A byte of a line and the column it starts in (at the line end: the
// column after the last byte).
struct LinePlace {
    Pos pos = 0;
    WideColumn column = 1;
};

// A known place on one line: byte `pos` of the line that starts at
// `lineStart` starts in display column `column` (the true column, even
// beyond kMaxColumn) for tab size `tabSize`. The buffer keeps one on the
// cursor's line and the store keeps it right across edits, so that column
// arithmetic near the cursor never walks the line from its start.
struct ColumnAnchor {
    Pos lineStart = -1;  // -1: none
    Pos pos = 0;
    WideColumn column = 1;
    std::int32_t tabSize = 0;

    // Whether it is a place on the line at lineStart counted with tabSize.
    bool serves(Pos start, int size) const { return lineStart >= 0 && lineStart == start && tabSize == size; }
};

// The column where `to` starts, walking on from `from`; [from.pos, to)
// holds no line feed.
WideColumn ColumnAt(const ChunkChain& ch, ReadPoint& p, LinePlace from, Pos to, int tabSize);

// Walking on from `from` (whose column is at most target): the byte whose
// columns take in `target`, or the line end (its line feed, or the end of
// the text) when the line ends before that column.
LinePlace PlaceOfColumn(const ChunkChain& ch, ReadPoint& p, LinePlace from, WideColumn target, int tabSize);

// The last tab in [from, to), or -1.
Pos FindTabBackward(const ChunkChain& ch, ReadPoint& p, Pos from, Pos to);

// The column of `pos` on the line at lineStart, counted from the anchor
// when it serves that line and from the line start otherwise. Before the
// anchor the column is inferred backwards: after the last tab before pos
// (or at the line start) a tab stop begins, so the walk goes from there to
// the anchor only.
WideColumn ColumnOfPlace(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, Pos pos,
                         int tabSize);

// The byte of the line at lineStart whose columns take in `target`, or the
// line end when the line ends before it; found from the anchor when it
// serves the line.
LinePlace FindColumn(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, WideColumn target,
                     int tabSize);

// An upper bound of the column after the bytes [lineStart, lineEnd) of a
// line, exact where they hold no tab (a tab is counted as a whole tab
// stop): one step per chunk.
WideColumn LineWidthBound(const ChunkChain& ch, ReadPoint& p, Pos lineStart, Pos lineEnd, int tabSize);

// Keep an anchor right across a change of the text: `count` bytes inserted
// before pos, or removed from pos on. A change before the anchor on its own
// line leaves the line start as its anchor; one that joins its line to the
// line before leaves none.
void ShiftAnchorForInsert(ColumnAnchor& a, Pos pos, std::int32_t count);
void ShiftAnchorForDelete(ColumnAnchor& a, Pos pos, std::int32_t count);

}  // namespace tev
