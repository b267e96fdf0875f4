/*
 * Keeps the block's two ends in the buffer, each as a byte position, a line and a column, and
 * marks, extends, hides, collapses and deletes it. BeginMark takes the cursor before a marking
 * motion; FinishMark then decides whether that spot was a corner of the block and calls
 * ExtendBlock, which moves whichever end the anchor sat on to the cursor. The anchor is the
 * cursor's place after the last extension. An end below zero means no block, and HasBlock also
 * needs begin strictly before end.
 */
#include "core/BlockMarking.h"

#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "core/BlockCommands.h"
#include "core/CommandSupport.h"
#include "core/CursorCommands.h"
#include "core/Geometry.h"
#include "core/Journal.h"
#include "core/TextStore.h"
#include "core/BufferHost.h"

namespace tev {

namespace {

// Column blocks are rectangles of text; in hexadecimal mode every block is
// a run of bytes.
bool columnMode(const EditBuffer& b)
{
    // Column mode compares lines and columns, not byte positions.
    return CurrentSettings().ColumnBlocks && !b.hexMode;
}

void setBegin(EditBuffer& b, Pos pos, LineNo line, Column column)
{
    b.blockBeginPos = pos;
    b.blockBeginLine = line;
    b.blockBeginColumn = column;
}

void setEnd(EditBuffer& b, Pos pos, LineNo line, Column column)
{
    b.blockEndPos = pos;
    b.blockEndLine = line;
    b.blockEndColumn = column;
}

void beginAtCursor(EditBuffer& b)
{
    setBegin(b, b.cursorPos, b.cursorLine, b.cursorColumn);
}

void endAtCursor(EditBuffer& b)
{
    setEnd(b, b.cursorPos, b.cursorLine, b.cursorColumn);
}

void showBlock(EditBuffer& b)
{
    // Only a hidden block costs a repaint here.
    if (!b.blockHidden) return;
    b.blockHidden = 0;
    RepaintBlock(b);
}

}  // namespace

bool HasBlock(const EditBuffer& b)
{
    return b.blockBeginPos >= 0 && b.blockEndPos >= 0 && b.blockBeginPos < b.blockEndPos;
}

void RepaintBlock(EditBuffer& b)
{
    // Either end unset means there is nothing on screen to repaint.
    if (b.blockBeginPos < 0 || b.blockEndPos < 0) return;
    if (b.hexMode) RequestRepaint(b);
    else RepaintLines(b, std::min(b.blockBeginLine, b.blockEndLine), std::max(b.blockBeginLine, b.blockEndLine));
}

MarkStart BeginMark(const EditBuffer& b)
{
    return MarkStart{b.cursorPos, b.cursorLine, b.cursorColumn};
}

void FinishMark(EditBuffer& b, const MarkStart& start)
{
    bool onCorner;
    if (columnMode(b)) {
        onCorner = (start.column == b.blockBeginColumn && start.line == b.blockBeginLine) ||
                   (start.column == b.blockEndColumn && start.line == b.blockEndLine);
    } else {
        // Starting on a corner keeps the block and moves that corner; elsewhere the old block is
        // repainted away and a new empty one starts at the start point.
        onCorner = start.pos == b.blockBeginPos || start.pos == b.blockEndPos;
    }
    b.anchorPos = start.pos;
    b.anchorLine = start.line;
    b.anchorColumn = start.column;
    if (!onCorner) {
        if (HasBlock(b)) RepaintBlock(b);
        setBegin(b, start.pos, start.line, start.column);
        setEnd(b, start.pos, start.line, start.column);
    }
    ExtendBlock(b);
}

void ExtendBlock(EditBuffer& b)
{
    showBlock(b);
    // With no block, both ends and the anchor start at the cursor, so the checks below see an
    // empty block there.
    if (b.blockBeginPos < 0 || b.blockEndPos < 0) {
        beginAtCursor(b);
        endAtCursor(b);
        b.anchorPos = b.cursorPos;
        b.anchorLine = b.cursorLine;
        b.anchorColumn = b.cursorColumn;
    }
    const Pos c = b.cursorPos;
    const Pos p = b.anchorPos;
    const Pos begin = b.blockBeginPos;
    const Pos end = b.blockEndPos;
    const LineNo firstBefore = std::min(b.blockBeginLine, b.blockEndLine);
    const LineNo lastBefore = std::max(b.blockBeginLine, b.blockEndLine);
    // E.g. begin 10, end 20. Anchor 10, cursor 15 gives begin 15. Anchor 10, cursor 25 crosses the
    // end, giving begin 20 and end 25. Anchor 20, cursor 5 takes the else branch, giving begin 5
    // and end 10.
    if (begin < c || p < end) {
        if (c >= end && begin >= p) {
            // Started at the begin and crossed the end.
            setBegin(b, b.blockEndPos, b.blockEndLine, b.blockEndColumn);
            endAtCursor(b);
        } else if (p == begin) {
            beginAtCursor(b);
        } else if (p == end) {
            endAtCursor(b);
        }
    } else {
        // Started at the end and crossed the begin.
        setEnd(b, b.blockBeginPos, b.blockBeginLine, b.blockBeginColumn);
        beginAtCursor(b);
    }

    if (b.hexMode) {
        RequestRepaint(b);
    } else if (b.cursorLine != b.anchorLine || b.cursorColumn != b.anchorColumn) {
        LineNo first = std::min(b.anchorLine, b.cursorLine);
        LineNo last = std::max(b.anchorLine, b.cursorLine);
        if (columnMode(b) && b.cursorColumn != b.anchorColumn) {
            // A new column width shows on every line of the block.
            first = std::min({first, firstBefore, b.blockBeginLine});
            last = std::max({last, lastBefore, b.blockEndLine});
        }
        RepaintLines(b, first, last);
    }
    // The next extension starts from here.
    b.anchorPos = b.cursorPos;
    b.anchorLine = b.cursorLine;
    b.anchorColumn = b.cursorColumn;
}

void BeginBlockHere(EditBuffer& b)
{
    showBlock(b);
    RepaintBlock(b);
    beginAtCursor(b);
    // An end that is unset or before the new begin is pulled to the cursor, so the block stays
    // ordered.
    if (b.blockEndPos < b.blockBeginPos) endAtCursor(b);
    RepaintBlock(b);
}

void EndBlockHere(EditBuffer& b)
{
    showBlock(b);
    RepaintBlock(b);
    endAtCursor(b);
    if (b.blockEndPos < b.blockBeginPos) beginAtCursor(b);
    RepaintBlock(b);
}

void ToggleBlockHidden(EditBuffer& b)
{
    b.blockHidden = b.blockHidden ? 0 : 1;
    RepaintBlock(b);
}

int DeleteBlock(EditBuffer& b)
{
    if (!HasBlock(b)) return 0;
    UndoGroup group(b);
    if (columnMode(b)) {
        ExtractColumnText(b, ColumnTake::Delete);
    } else {
        const LineNo firstLine = b.blockBeginLine;
        const LineNo lastLine = b.blockEndLine;
        DeleteText(b, b.blockBeginPos, b.blockEndPos - b.blockBeginPos, firstLine);
        if (b.hexMode || firstLine < b.topLine || lastLine >= b.topLine + WindowRows(b)) {
            RequestRepaint(b);
        } else if (BufferHost* h = PaintingHost(b)) {
            h->repaintChange(TextLine(firstLine), TextPos(b.blockBeginPos), LineDelta(firstLine - lastLine));
        }
    }
    if (!b.hexMode) ColumnOfCursor(b);
    // After deleting, both ends sit on the cursor, leaving an empty block.
    beginAtCursor(b);
    endAtCursor(b);
    return 1;
}

void CollapseBlock(EditBuffer& b)
{
    if (!HasBlock(b)) return;
    // Only the end moves, onto the begin, so HasBlock turns false and the begin is kept.
    setEnd(b, b.blockBeginPos, b.blockBeginLine, b.blockBeginColumn);
    RequestRepaint(b);
}

}  // namespace tev
