// The value parts of a document's editing state (EditBuffer): where the
// cursor stands, the marked block, what the window shows, the workers that
// run on the document and what is to be painted again. Plain values, so
// that a worker, the painter or a print can take a copy of one.
#pragma once

#include <cstdint>

#include "text/LineColumns.h"
#include "text/Types.h"

namespace tev {

// Where the cursor stands. The position, its line's start, line and
// display column always describe the same place (lineStartStale aside).
struct Cursor {
    Pos pos = 0;
    Pos lineStart = 0;
    LineNo line = 1;
    Column column = 1;
    // A known column on the cursor's line (not the block marking's anchor):
    // column arithmetic starts from it rather than from the line start, and
    // the store keeps it right across edits.
    ColumnAnchor columnAnchor;
    // Set while an edit has left lineStart to be found again from the
    // final bytes (the store does that before it returns).
    bool lineStartStale = false;
};

// One corner of a block: a position with its line and display column;
// all -1 while there is no block.
struct BlockCorner {
    Pos pos = -1;
    LineNo line = -1;
    Column column = -1;
};

// The marked block: a run of bytes from begin.pos up to end.pos, or the
// rectangle between the corners' lines and display columns.
struct Block {
    BlockCorner begin;
    BlockCorner end;
    // A column block. A document's own block follows the ColumnBlocks
    // setting (ColumnBlockMode) and leaves this false; the painter's copy
    // records the kind in force when it was taken (a print takes the kind
    // with its page setup).
    bool column = false;
    std::int32_t hidden = 0;
    // The corner that stays put while a Mark command drags the other one:
    // where the cursor stood after the last marking step.
    BlockCorner anchor{0, 0, 0};
};

// The part of the text the window shows and what the window tells the
// engine about its size and state.
struct ViewState {
    Pos topPos = 0;         // the first position of the first line shown
    LineNo topLine = 1;     // the first line shown
    Column leftColumn = 0;  // columns scrolled out to the left
    std::int32_t rows = 23;
    std::int32_t columns = 80;
    std::int32_t screenOff = 0;  // counted switch: > 0 stops painting
};

// The workers and runs on the document, each a nesting count.
struct BusyState {
    std::int32_t search = 0;
    std::int32_t blockTransform = 0;
    std::int32_t printing = 0;
    std::int32_t macroPlayback = 0;
    std::int32_t bindingMacros = 0;
    std::int32_t repeats = 0;

    // A worker (a search, a block conversion, a repetition, a macro) is
    // changing the text: nothing else may edit, save or close it. A print
    // is not among them.
    bool changingText() const { return search || blockTransform || repeats || macroPlayback || bindingMacros; }
};

// A change of lines the window is to paint: rows from `line` on move by
// rowDelta and the line holding `pos` is painted again.
struct LineRepaint {
    TextLine line;
    TextPos pos;
    LineDelta rowDelta;
};

// What the text and the view left for the window to paint again, gathered
// while a command (or a worker's step) runs and handed to the window once,
// by the dispatcher's follow-up or the main thread's catch-up. Recording
// here is all the engine does: it never calls the window itself.
struct RepaintRequest {
    // The whole window; it covers everything below.
    bool whole = false;
    // One change of lines (a second one in the same command asks for the
    // whole window instead: two row moves do not add up to one).
    bool lineChangePending = false;
    LineRepaint lineChange;
    // Lines firstLine..lastLine are painted again (none while first > last).
    LineNo firstLine = 1;
    LineNo lastLine = 0;
    // The view moved by whole rows (text lines, or hex rows of 16 bytes)
    // or by columns sideways: the image can move with it.
    std::int64_t rowsScrolled = 0;
    std::int32_t columnsScrolled = 0;

    void addChange(TextLine line, TextPos pos, LineDelta rowDelta)
    {
        if (lineChangePending) whole = true;
        lineChangePending = true;
        lineChange = LineRepaint{line, pos, rowDelta};
    }
    void addLines(LineNo first, LineNo last)
    {
        if (first > last) return;
        if (firstLine > lastLine) {
            firstLine = first;
            lastLine = last;
        } else {
            firstLine = first < firstLine ? first : firstLine;
            lastLine = last > lastLine ? last : lastLine;
        }
    }
    bool hasLines() const { return firstLine <= lastLine; }
    bool any() const { return whole || lineChangePending || hasLines() || rowsScrolled != 0 || columnsScrolled != 0; }
};

}  // namespace tev
