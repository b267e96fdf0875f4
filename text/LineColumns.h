// Display columns of a line over the chunk chain. A tab reaches the next
// tab stop (columns 1 + k * tabSize). In a single-byte text every other
// byte takes one column; in a UTF-8 text a character (one valid sequence,
// text/Utf8.h) takes one or two, and a byte outside any valid sequence
// one. A place inside a character has the column of the character's start.
// Walks skip whole chunks that hold no tab (and no line feed, where one
// would end the walk) and, in a UTF-8 text, no byte of 0x80 or above, so
// that the cost is one step per such chunk plus the bytes of the others;
// no walk reads a byte twice.
//
// Columns are counted in 64 bits here: a long line can pass any 32-bit
// column once its tabs are expanded. Callers clamp to
// kMaxColumn where a Column is stored.
#pragma once

#include <cstdint>

#include "text/TextChunk.h"
#include "text/Types.h"

namespace tev {

using WideColumn = std::int64_t;

// The column a tab that starts in `column` ends before.
constexpr WideColumn TabStopAfter(WideColumn column, int tabSize)
{
    return (column + tabSize - 1) / tabSize * tabSize + 1;
}

// How columns are counted: the tab size, and whether the text is UTF-8.
struct ColumnRules {
    int tabSize = 8;
    bool utf8 = false;
    bool operator==(const ColumnRules&) const = default;
};

// A byte of a line and the column it starts in (at the line end: the
// column after the last byte).
struct LinePlace {
    Pos pos = 0;
    WideColumn column = 1;
};

// A known place on one line: byte `pos` of the line that starts at
// `lineStart` starts in display column `column` (the true column, even
// beyond kMaxColumn) counted by the rules `tabSize` and `utf8`. The buffer keeps one on the
// cursor's line and the store keeps it right across edits, so that column
// arithmetic near the cursor never walks the line from its start.
struct ColumnAnchor {
    Pos lineStart = -1;  // -1: none
    Pos pos = 0;
    WideColumn column = 1;
    std::int32_t tabSize = 0;
    bool utf8 = false;

    // Whether it is a place on the line at lineStart counted by the rules.
    // (A UTF-8 anchor is further used only while it stands on a character
    // start: bytes inserted after it may complete a sequence across it.)
    bool serves(Pos start, ColumnRules rules) const
    {
        return lineStart >= 0 && lineStart == start && tabSize == rules.tabSize && utf8 == rules.utf8;
    }
};

// The column where `to` starts, walking on from `from`; [from.pos, to)
// holds no line feed.
WideColumn ColumnAt(const ChunkChain& ch, ReadPoint& p, LinePlace from, Pos to, ColumnRules rules);

// Walking on from `from` (whose column is at most target): the byte whose
// columns take in `target`, or the line end (its line feed, or the end of
// the text) when the line ends before that column.
LinePlace PlaceOfColumn(const ChunkChain& ch, ReadPoint& p, LinePlace from, WideColumn target, ColumnRules rules);

// The last tab in [from, to), or -1.
Pos FindTabBackward(const ChunkChain& ch, ReadPoint& p, Pos from, Pos to);

// The column of `pos` on the line at lineStart, counted from the anchor
// when it serves that line and from the line start otherwise. Before the
// anchor the column is inferred backwards: after the last tab before pos
// (or at the line start) a tab stop begins, so the walk goes from there to
// the anchor only.
WideColumn ColumnOfPlace(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, Pos pos,
                         ColumnRules rules);

// The byte of the line at lineStart whose columns take in `target`, or the
// line end when the line ends before it; found from the anchor when it
// serves the line.
LinePlace FindColumn(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, WideColumn target,
                     ColumnRules rules);

// The place after the character (or tab, or single byte) at `at` on its
// line: its end and the column after it. At a line end, `at` itself.
LinePlace StepOverCharacter(const ChunkChain& ch, ReadPoint& p, LinePlace at, ColumnRules rules);

// An upper bound of the column after the bytes [lineStart, lineEnd) of a
// line, exact where they hold no tab (a tab is counted as a whole tab
// stop): one step per chunk. It bounds a UTF-8 line too, whose characters
// take no more columns than bytes.
WideColumn LineWidthBound(const ChunkChain& ch, ReadPoint& p, Pos lineStart, Pos lineEnd, int tabSize);

// Keep an anchor right across a change of the text: `count` bytes inserted
// before pos, or removed from pos on. A change before the anchor on its own
// line leaves the line start as its anchor; one that joins its line to the
// line before leaves none.
void ShiftAnchorForInsert(ColumnAnchor& a, Pos pos, Pos count);
void ShiftAnchorForDelete(ColumnAnchor& a, Pos pos, Pos count);

}  // namespace tev
