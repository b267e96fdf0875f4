// The arithmetic of the edit view that needs no toolkit: rows and columns
// that fit, caret placement, scroll bar positions and thumbs, and the texts
// of the status line.
#pragma once

#include <cstdint>
#include <string>

#include "text/EditBuffer.h"

namespace tev {

struct CellMetrics {
    int lineHeight = 16;
    int descender = 4;
    int charWidth = 8;
    // The blank strip between the window's left and top edges and the
    // first column and row, in text and hex mode alike.
    int inset = 4;
};

// Rows and columns that fit a window of that size (the inset taken off):
// at least one of each.
int RowsThatFit(int heightPx, const CellMetrics& m);
int ColumnsThatFit(int widthPx, const CellMetrics& m);

// The pixel of a cell's left and top edges (0-based window column and row).
int CellLeft(int column, const CellMetrics& m);
int CellTop(int row, const CellMetrics& m);

// The cell (0-based row and display column relative to the window's left
// column) a pixel lies in, measured from the window's top-left corner; a
// pixel in the inset belongs to the first row or column.
struct Cell {
    int row;
    int column;
};
Cell CellAt(int x, int y, const CellMetrics& m);
// The same for the pointer, which may lie beyond the window: signed and
// truncating towards zero, so that less than a cell beyond an edge still
// means the edge's row or column, and further out a row or column beyond.
Cell PointerCell(int x, int y, const CellMetrics& m);

// The caret's rectangle, top-left origin, in pixels.
struct CaretRect {
    int x, y, width, height;
};
CaretRect CaretGeometry(const EditBuffer& b, const CellMetrics& m, bool insertMode, int widthPercent, int heightPercent);

// The columns the horizontal scroll bar spans: the widest line in the
// window (an upper bound for a line with tabs: each counted as a whole tab
// stop), the cursor's column and the window's right edge; at most
// kMaxColumn. A line's width costs one step per chunk of it.
Column HorizontalExtent(const EditBuffer& b);

// The vertical slider position, 0 to 10000 in steps of 100.
int VerticalScrollPosition(const EditBuffer& b);
// The vertical thumb in ten-thousandths of the bar, 1 to 10000.
int VerticalThumb(const EditBuffer& b);
// Line (text mode) or row (hex mode) delta that slider tracking to
// `position` (0 to 10000) asks for.
std::int64_t SliderTrackDelta(const EditBuffer& b, int position);

// The position field: "%5u:%6u" of column and line, or "%10ld" of the
// cursor position in hex mode.
std::string PositionText(const EditBuffer& b);
// "R" read-only, "*" modified, else empty.
std::string ModifiedText(const EditBuffer& b, bool readOnly);
// The hex read-out values at the cursor: byte, 16-bit and 32-bit, little-endian.
struct HexReadout {
    std::uint32_t uchar, ushort, ulong;
};
HexReadout ReadoutAt(EditBuffer& b);
// A status message keeps its first 99 characters.
std::string StatusMessageText(const std::string& text);

}  // namespace tev
