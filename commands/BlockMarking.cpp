/*
 * Keeps the block's corners in step with the cursor as Mark commands move it, using an anchor that
 * records which corner followed the cursor last. A Mark command calls BeginMark before its motion
 * and FinishMark after it. FinishMark starts a fresh empty block if the cursor did not start on a
 * corner, then ExtendBlock moves the anchored corner to the cursor, swapping corners when the
 * cursor crosses the other one. Repaints cover only the affected lines, except in hexadecimal
 * mode, where the whole window is repainted.
 */
#include "commands/BlockMarking.h"

#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BlockCommands.h"
#include "commands/BufferHost.h"
#include "commands/CommandSupport.h"
#include "commands/CursorCommands.h"

namespace tev {

namespace {

// Column blocks are rectangles of text; in hexadecimal mode every block is
// a run of bytes.
bool columnMode(const EditBuffer& b)
{
    return CurrentSettings().ColumnBlocks && !b.hexMode;
}

void setBegin(EditBuffer& b, Pos pos, LineNo line, Column column)
{
    b.block.begin.pos = pos;
    b.block.begin.line = line;
    b.block.begin.column = column;
}

void setEnd(EditBuffer& b, Pos pos, LineNo line, Column column)
{
    b.block.end.pos = pos;
    b.block.end.line = line;
    b.block.end.column = column;
}

void beginAtCursor(EditBuffer& b)
{
    setBegin(b, b.cursor.pos, b.cursor.line, b.cursor.column);
}

void endAtCursor(EditBuffer& b)
{
    setEnd(b, b.cursor.pos, b.cursor.line, b.cursor.column);
}

void showBlock(EditBuffer& b)
{
    // Only a hidden block is unhidden and repainted.
    if (!b.block.hidden) return;
    b.block.hidden = 0;
    RepaintBlock(b);
}

}  // namespace

bool HasBlock(const EditBuffer& b)
{
    // Unset corners, an empty block and a block whose begin lies after its end all count as no
    // block.
    return b.block.begin.pos >= 0 && b.block.end.pos >= 0 && b.block.begin.pos < b.block.end.pos;
}

void RepaintBlock(EditBuffer& b)
{
    if (b.block.begin.pos < 0 || b.block.end.pos < 0) return;
    if (b.hexMode) RequestRepaint(b);
    else RepaintLines(b, std::min(b.block.begin.line, b.block.end.line), std::max(b.block.begin.line, b.block.end.line));
}

MarkStart BeginMark(const EditBuffer& b)
{
    return MarkStart{b.cursor.pos, b.cursor.line, b.cursor.column};
}

void FinishMark(EditBuffer& b, const MarkStart& start)
{
    bool onCorner;
    if (columnMode(b)) {
        // Column corners are matched by line and column; normal corners by position.
        onCorner = (start.column == b.block.begin.column && start.line == b.block.begin.line) ||
                   (start.column == b.block.end.column && start.line == b.block.end.line);
    } else {
        onCorner = start.pos == b.block.begin.pos || start.pos == b.block.end.pos;
    }
    // The anchor is set to the start position, so that ExtendBlock moves whichever corner stood
    // there.
    b.block.anchor.pos = start.pos;
    b.block.anchor.line = start.line;
    b.block.anchor.column = start.column;
    if (!onCorner) {
        // The old block's lines are repainted before it is replaced by an empty block at the
        // start.
        if (HasBlock(b)) RepaintBlock(b);
        setBegin(b, start.pos, start.line, start.column);
        setEnd(b, start.pos, start.line, start.column);
    }
    ExtendBlock(b);
}

void ExtendBlock(EditBuffer& b)
{
    showBlock(b);
    // With no block, an empty block and the anchor are set at the cursor, and the steps below
    // change nothing.
    if (b.block.begin.pos < 0 || b.block.end.pos < 0) {
        beginAtCursor(b);
        endAtCursor(b);
        b.block.anchor.pos = b.cursor.pos;
        b.block.anchor.line = b.cursor.line;
        b.block.anchor.column = b.cursor.column;
    }
    const Pos c = b.cursor.pos;
    const Pos p = b.block.anchor.pos;
    const Pos begin = b.block.begin.pos;
    const Pos end = b.block.end.pos;
    const LineNo firstBefore = std::min(b.block.begin.line, b.block.end.line);
    const LineNo lastBefore = std::max(b.block.begin.line, b.block.end.line);
    // Example with block 10..20: from anchor 20 to cursor 25 gives 10..25. From anchor 20 to 5,
    // the else branch gives 5..10. From anchor 10 to 25, the first inner branch gives 20..25.
    if (begin < c || p < end) {
        if (c >= end && begin >= p) {
            // Started at the begin and crossed the end.
            setBegin(b, b.block.end.pos, b.block.end.line, b.block.end.column);
            endAtCursor(b);
        } else if (p == begin) {
            beginAtCursor(b);
        } else if (p == end) {
            endAtCursor(b);
        }
    } else {
        // Started at the end and crossed the begin.
        setEnd(b, b.block.begin.pos, b.block.begin.line, b.block.begin.column);
        beginAtCursor(b);
    }

    if (b.hexMode) {
        RequestRepaint(b);
    } else if (b.cursor.line != b.block.anchor.line || b.cursor.column != b.block.anchor.column) {
        LineNo first = std::min(b.block.anchor.line, b.cursor.line);
        LineNo last = std::max(b.block.anchor.line, b.cursor.line);
        // A column change widens the repaint to the old and new line span of the block.
        if (columnMode(b) && b.cursor.column != b.block.anchor.column) {
            // A new column width shows on every line of the block.
            first = std::min({first, firstBefore, b.block.begin.line});
            last = std::max({last, lastBefore, b.block.end.line});
        }
        RepaintLines(b, first, last);
    }
    // The anchor follows the cursor for the next motion.
    b.block.anchor.pos = b.cursor.pos;
    b.block.anchor.line = b.cursor.line;
    b.block.anchor.column = b.cursor.column;
}

void BeginBlockHere(EditBuffer& b)
{
    showBlock(b);
    RepaintBlock(b);
    beginAtCursor(b);
    // A begin after the end, or an unset end, pulls the end to the cursor too.
    if (b.block.end.pos < b.block.begin.pos) endAtCursor(b);
    RepaintBlock(b);
}

void EndBlockHere(EditBuffer& b)
{
    showBlock(b);
    RepaintBlock(b);
    endAtCursor(b);
    if (b.block.end.pos < b.block.begin.pos) beginAtCursor(b);
    RepaintBlock(b);
}

void ToggleBlockHidden(EditBuffer& b)
{
    // Hiding leaves the corners alone; only the display changes.
    b.block.hidden = b.block.hidden ? 0 : 1;
    RepaintBlock(b);
}

int DeleteBlock(EditBuffer& b)
{
    if (!HasBlock(b)) return 0;
    UndoGroup group(b);
    if (columnMode(b)) {
        // Deleting the column text clears the corners; they are reset at the cursor below.
        ExtractColumnText(b, ColumnTake::Delete);
    } else {
        const LineNo firstLine = b.block.begin.line;
        const LineNo lastLine = b.block.end.line;
        DeleteText(b, b.block.begin.pos, b.block.end.pos - b.block.begin.pos, firstLine);
        if (b.hexMode || firstLine < b.view.topLine || lastLine >= b.view.topLine + WindowRows(b)) {
            RequestRepaint(b);
        } else if (WindowPaints(b)) {
            b.repaint.addChange(TextLine(firstLine), TextPos(b.block.begin.pos), LineDelta(firstLine - lastLine));
        }
    }
    if (!b.hexMode) ColumnOfCursor(b);
    // Leaves an empty block at the cursor.
    beginAtCursor(b);
    endAtCursor(b);
    return 1;
}

void CollapseBlock(EditBuffer& b)
{
    if (!HasBlock(b)) return;
    // The corners stay set but equal, so HasBlock is false from now on.
    setEnd(b, b.block.begin.pos, b.block.begin.line, b.block.begin.column);
    RequestRepaint(b);
}

}  // namespace tev
