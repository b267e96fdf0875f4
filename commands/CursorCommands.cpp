#include "commands/CursorCommands.h"

#include <algorithm>

#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/BufferHost.h"
#include "commands/CommandSupport.h"

namespace tev {

namespace {

// Keeps the cursor line inside the window without painting; word motion
// may cross many lines and scrolls the image once at its end.
void followCursorLine(EditBuffer& b)
{
    const std::int32_t rows = WindowRows(b);
    if (b.cursor.line < b.view.topLine) ScrollLines(b, b.cursor.line - b.view.topLine, false);
    else if (b.cursor.line - b.view.topLine >= rows) ScrollLines(b, b.cursor.line - b.view.topLine - rows + 1, false);
}

void scrollImageSince(EditBuffer& b, LineNo topBefore)
{
    if (b.view.topLine == topBefore) return;
    if (WindowPaints(b)) b.repaint.rowsScrolled += b.view.topLine - topBefore;
}

// Word motion moves by positions; the column is found once at its end
// (from the column anchor), so that it stays linear in the bytes passed.

// The bytes whose run word motion passes in one scan: separators or word
// bytes, without the line feed and carriage return, where moveRight and
// moveLeft cross lines.
ChunkChain::ByteSet runOf(const WordSeparators& separators, bool ofSeparators)
{
    ChunkChain::ByteSet set{};
    for (int c = 0; c < 256; ++c) set[static_cast<std::size_t>(c)] = separators.contains(static_cast<unsigned char>(c)) == ofSeparators;
    set[kLineFeed] = set[kCarriageReturn] = false;
    return set;
}

// A move right of word motion: one byte right, or at a line end the start
// of the next line. False at the end of the text.
bool moveRight(EditBuffer& b)
{
    if (!IsLineEnd(b, b.cursor.pos)) {
        ++b.cursor.pos;
        return true;
    }
    if (!NextLine(b)) return false;
    followCursorLine(b);
    return true;
}

// A move left of word motion: one byte left, or at the line start the end
// of the previous line. A cursor in a virtual column keeps its position on
// the first move (the column left of it is still beyond the line end), so
// it goes straight to the line above. The column is not kept while moving
// within a line; callers recompute it. False at the start of the text.
bool moveLeft(EditBuffer& b, bool& inVirtualColumn)
{
    if (inVirtualColumn) {
        inVirtualColumn = false;
    } else if (b.cursor.pos > b.cursor.lineStart) {
        --b.cursor.pos;
        return true;
    }
    if (!PrevLine(b)) return false;
    LineEnd(b);
    CursorToColumn(b, 1);
    followCursorLine(b);
    return true;
}

// Moves right while the byte under the cursor is a separator (or, with
// ofSeparators false, a word byte); false when the text ends first.
bool moveRightWhile(EditBuffer& b, const WordSeparators& separators, bool ofSeparators)
{
    const ChunkChain::ByteSet run = runOf(separators, ofSeparators);
    while (separators.contains(CharAt(b, b.cursor.pos)) == ofSeparators) {
        b.cursor.pos = b.chunks.skipForward(b.point, b.cursor.pos, run);
        if (separators.contains(CharAt(b, b.cursor.pos)) != ofSeparators) break;
        if (!moveRight(b)) return false;
    }
    return true;
}

// Moves left likewise; false when the text starts first.
bool moveLeftWhile(EditBuffer& b, const WordSeparators& separators, bool ofSeparators, bool& inVirtualColumn)
{
    const ChunkChain::ByteSet run = runOf(separators, ofSeparators);
    while (separators.contains(CharAt(b, b.cursor.pos)) == ofSeparators) {
        if (!inVirtualColumn && b.cursor.pos > b.cursor.lineStart) {
            // Back over the run before the cursor, within the line.
            const Pos other = b.chunks.skipBackward(b.point, b.cursor.lineStart, b.cursor.pos - 1, run);
            b.cursor.pos = std::max(other, b.cursor.lineStart);
            continue;
        }
        if (!moveLeft(b, inVirtualColumn)) return false;
    }
    return true;
}

}  // namespace

std::int32_t WindowRows(const EditBuffer& b)
{
    return std::max<std::int32_t>(1, b.view.rows);
}

int LinesDown(EditBuffer& b, std::int32_t n)
{
    int moved = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!(moved = NextLine(b))) break;
    const std::int32_t rows = WindowRows(b);
    if (b.cursor.line - b.view.topLine >= rows) ScrollLines(b, b.cursor.line - b.view.topLine - rows + 1, WindowPaints(b));
    CursorToColumn(b, 1);
    return moved;
}

int LinesUp(EditBuffer& b, std::int32_t n)
{
    int moved = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!(moved = PrevLine(b))) break;
    if (b.cursor.line < b.view.topLine) ScrollLines(b, b.cursor.line - b.view.topLine, WindowPaints(b));
    CursorToColumn(b, 1);
    return moved;
}

int PageForward(EditBuffer& b)
{
    const std::int32_t rows = WindowRows(b);
    const bool paint = WindowPaints(b);
    for (std::int32_t i = 0; i < rows; ++i)
        if (!NextLine(b)) break;
    ScrollLines(b, rows, paint);
    if (b.cursor.line < b.view.topLine) ScrollLines(b, -1, paint);
    CursorToColumn(b, 1);
    return 1;
}

int PageBackward(EditBuffer& b)
{
    const std::int32_t rows = WindowRows(b);
    for (std::int32_t i = 0; i < rows; ++i)
        if (!PrevLine(b)) break;
    ScrollLines(b, -rows, WindowPaints(b));
    CursorToColumn(b, 1);
    return 1;
}

int GotoDocStart(EditBuffer& b)
{
    GotoPosition(b, 0, true, true);
    RequestRepaint(b);
    CursorToColumn(b, 1);
    ColumnHome(b);
    CursorToColumn(b, 1);
    return 1;
}

int GotoDocEnd(EditBuffer& b)
{
    GotoPosition(b, b.length(), true, true);
    RequestRepaint(b);
    CursorToColumn(b, 1);
    LineEnd(b);
    CursorToColumn(b, 1);
    return 1;
}

int WordForward(EditBuffer& b)
{
    const WordSeparators separators(b);
    const LineNo topBefore = b.view.topLine;
    const Pos start = b.cursor.pos;
    if (moveRightWhile(b, separators, false)) moveRightWhile(b, separators, true);
    ColumnOfCursor(b);
    scrollImageSince(b, topBefore);
    return b.cursor.pos != start;
}

int WordBackward(EditBuffer& b)
{
    const WordSeparators separators(b);
    const LineNo topBefore = b.view.topLine;
    const Pos start = b.cursor.pos;
    bool inVirtualColumn =
        IsLineEnd(b, b.cursor.pos) && b.cursor.column > ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos);
    // At least one move, then back over separators and over the word; when
    // the text starts inside the word the cursor rests at its start.
    if (moveLeft(b, inVirtualColumn) && moveLeftWhile(b, separators, true, inVirtualColumn) &&
        moveLeftWhile(b, separators, false, inVirtualColumn))
        moveRight(b);  // back onto the first byte of the word
    ColumnOfCursor(b);
    scrollImageSince(b, topBefore);
    return b.cursor.pos != start;
}

void RunTextMotion(EditBuffer& b, CommandId motion, std::int32_t lines)
{
    switch (motion) {
    case cmd::CursorDown: LinesDown(b, lines); break;
    case cmd::CursorUp: LinesUp(b, lines); break;
    case cmd::CursorRight:
        ColumnRight(b);
        CursorToColumn(b, 1);
        break;
    case cmd::CursorLeft:
        ColumnLeft(b);
        CursorToColumn(b, 2);
        break;
    case cmd::CursorStartOfLine:
        ColumnHome(b);
        CursorToColumn(b, 1);
        break;
    case cmd::CursorEndOfLine:
        LineEnd(b);
        CursorToColumn(b, 1);
        break;
    case cmd::CursorPageDown: PageForward(b); break;
    case cmd::CursorPageUp: PageBackward(b); break;
    case cmd::CursorDocStart: GotoDocStart(b); break;
    case cmd::CursorDocEnd: GotoDocEnd(b); break;
    case cmd::CursorWordRight: WordForward(b); break;
    case cmd::CursorWordLeft: WordBackward(b); break;
    default: break;
    }
}

}  // namespace tev
