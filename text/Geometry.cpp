/*
 * Maps byte positions in an EditBuffer to line numbers, line starts and display columns, and moves
 * the cursor, the text view and the hex view over them. Every line number here is found by
 * counting line feeds from the nearest place whose line is already known: the text start, the
 * cursor, the view's top or the last line. Walking that way only gives right answers while
 * cursor.line matches cursor.pos and view.topPos is the start of view.topLine. The column anchor
 * records one counted place on the cursor's line, so later column walks can start there instead of
 * at the line start. cursor.column may name a virtual column beyond the line's end, which the
 * line-stepping and column-stepping functions keep.
 */
#include "text/Geometry.h"

#include <algorithm>
#include <cstdlib>

#include "settings/Settings.h"
#include "text/LineColumns.h"
#include "text/TextStore.h"
#include "text/Utf8.h"

namespace tev {

namespace {

// True at the end of the text, on an LF, or on a CR directly followed by an LF.
bool atLineEnd(EditBuffer& b, Pos pos)
{
    if (pos >= b.length()) return true;
    const unsigned char c = CharAt(b, pos);
    if (c == kLineFeed) return true;
    return c == kCarriageReturn && CharAt(b, pos + 1) == kLineFeed;
}

// Never between the CR and the LF of a line end; a CR takes one column.
void stepOffLineFeedOfCrLf(EditBuffer& b)
{
    if (b.cursor.pos > 0 && CharAt(b, b.cursor.pos) == kLineFeed && CharAt(b, b.cursor.pos - 1) == kCarriageReturn) {
        --b.cursor.pos;
        ColumnAnchor& a = b.cursor.columnAnchor;
        // An anchor that named the LF now names the CR, one column to its left, so it stays valid
        // for the cursor's new place.
        if (a.lineStart == b.cursor.lineStart && a.pos == b.cursor.pos + 1) {
            a.pos = b.cursor.pos;
            a.column -= 1;
        }
    }
}

// A line feed or the end of the text: where a column walk ends.
bool atLineFeedOrEnd(EditBuffer& b, Pos pos)
{
    return pos >= b.length() || CharAt(b, pos) == kLineFeed;
}

Column storedColumn(WideColumn c)
{
    // Clamps an unbounded column into the range the cursor and slots can store, 1 to kMaxColumn.
    return static_cast<Column>(std::clamp<WideColumn>(c, 1, kMaxColumn));
}

// Notes a place on the cursor's line as the column anchor.
void anchorOnCursorLine(EditBuffer& b, Pos pos, WideColumn column)
{
    const ColumnRules rules = ColumnRulesOf(b);
    // The tab size and UTF-8 flag are stored with the anchor, so a later check can refuse an
    // anchor that was counted under other rules.
    b.cursor.columnAnchor = ColumnAnchor{b.cursor.lineStart, pos, column, rules.tabSize, rules.utf8};
}

// Start of line `target` counted from a known line start.
Pos lineStartFrom(EditBuffer& b, Pos anchorPos, LineNo anchorLine, LineNo target)
{
    // Walks forward or backward by line feeds from a place known to start anchorLine.
    if (target == anchorLine) return anchorPos;
    if (target > anchorLine) {
        // Counting from a line start, the k-th line feed ends line anchorLine+k-1, so the byte
        // after it starts the target line. If there is no such line feed, the text's length is
        // used.
        const Pos lf = b.chunks.nthLineFeedForward(b.point, anchorPos, target - anchorLine);
        return lf < 0 ? b.length() : lf + 1;
    }
    const Pos lf = b.chunks.nthLineFeedBackward(b.point, anchorPos, static_cast<std::int64_t>(anchorLine - target) + 1);
    return lf < 0 ? 0 : lf + 1;
}

}  // namespace

ColumnRules ColumnRulesOf(const EditBuffer& b)
{
    return ColumnRules{EffectiveTabSize(), b.utf8};
}

Column NextTabColumn(Column c)
{
    const int t = EffectiveTabSize();
    // Rounds c up to a multiple of the tab size. With size 8, c=1 gives 9, c=8 gives 9 and c=9
    // gives 17.
    const Column m = (c + t - 1) / t * t;
    return m + 1;
}

Pos LineStartOf(EditBuffer& b, Pos pos)
{
    pos = std::clamp<Pos>(pos, 0, b.length());
    const Pos lf = b.chunks.findLineFeedBackward(b.point, 0, pos);
    return lf < 0 ? 0 : lf + 1;
}

Pos LineEndOf(EditBuffer& b, Pos pos)
{
    const Pos lf = b.chunks.findLineFeed(b.point, pos, b.length());
    return lf < 0 ? b.length() : lf;
}

Column ColumnOfPosition(EditBuffer& b, Pos lineStart, Pos pos)
{
    const WideColumn column = ColumnOfPlace(b.chunks, b.point, lineStart, b.cursor.columnAnchor, pos, ColumnRulesOf(b));
    // The column is that of the character holding pos; an anchor names the
    // character's start, which stays one while the bytes before it stay.
    if (b.utf8) pos = CharacterStart(b.chunks, b.point, pos);
    if (lineStart == b.cursor.lineStart) anchorOnCursorLine(b, pos, column);
    return storedColumn(column);
}

Pos PositionOfLine(EditBuffer& b, LineNo line)
{
    line = std::clamp<LineNo>(line, 1, b.lineCount);
    struct Anchor {
        Pos pos;
        LineNo line;
    };
    Anchor best{0, 1};
    for (const Anchor a : {Anchor{b.cursor.lineStart, b.cursor.line}, Anchor{b.view.topPos, b.view.topLine}})
        if (std::abs(a.line - line) < std::abs(best.line - line)) best = a;
    if (b.lineCount - line < std::abs(best.line - line)) best = Anchor{LineStartOf(b, b.length()), b.lineCount};
    return lineStartFrom(b, best.pos, best.line, line);
}

LineNo LineOfPosition(EditBuffer& b, Pos pos)
{
    pos = std::clamp<Pos>(pos, 0, b.length());
    // Counts from 0 when pos is nearer the text start than the cursor. Otherwise it counts the
    // line feeds between pos and the cursor, which relies on cursor.line being right.
    if (pos < std::abs(pos - b.cursor.pos)) return 1 + b.chunks.countLineFeeds(b.point, 0, pos);
    if (pos >= b.cursor.pos) return b.cursor.line + b.chunks.countLineFeeds(b.point, b.cursor.pos, pos);
    return b.cursor.line - b.chunks.countLineFeeds(b.point, pos, b.cursor.pos);
}

void LineStartOfCursor(EditBuffer& b)
{
    b.cursor.lineStart = LineStartOf(b, b.cursor.pos);
}

void ColumnOfCursor(EditBuffer& b)
{
    b.cursor.column = ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos);
}

void CursorToColumn(EditBuffer& b, int mode)
{
    const ColumnRules rules = ColumnRulesOf(b);
    b.cursor.column = std::clamp<Column>(b.cursor.column, 1, kMaxColumn);
    const WideColumn target = b.cursor.column;
    const ColumnAnchor& a = b.cursor.columnAnchor;
    // Past kMaxColumn many bytes share the stored column: the cursor's own
    // byte is the one it stands on.
    if (a.serves(b.cursor.lineStart, rules) && a.pos == b.cursor.pos && storedColumn(a.column) == target &&
        (!rules.utf8 || CharacterStart(b.chunks, b.point, b.cursor.pos) == b.cursor.pos)) {
        stepOffLineFeedOfCrLf(b);
        return;
    }
    // FindColumn can stop short of the target. Past the line's end, cursor.column keeps the target
    // as a virtual column, while the anchor records the column actually reached.
    const LinePlace at = FindColumn(b.chunks, b.point, b.cursor.lineStart, a, target, rules);
    b.cursor.pos = at.pos;
    WideColumn reached = at.column;
    // With a tab size of 8, a tab in column 1 followed by text, and a target of 5: mode 1 moves
    // past the tab to column 9, while mode 2 stays on it in column 1.
    if (at.column < target && !atLineFeedOrEnd(b, at.pos)) {
        // A tab or a wide character takes in the column beyond its start.
        const LinePlace after = StepOverCharacter(b.chunks, b.point, at, rules);
        if (CharAt(b, at.pos) == kTab && atLineFeedOrEnd(b, after.pos)) {
            // A tab that ends the line is blank space: the cursor stands
            // after it, in a virtual column.
            b.cursor.pos = after.pos;
            reached = after.column;
        } else if (mode == 1 && after.column <= kMaxColumn) {
            b.cursor.pos = after.pos;
            b.cursor.column = static_cast<Column>(after.column);
            reached = after.column;
        } else {
            // One that ends beyond the last column cannot be stepped over:
            // the cursor stays on it, whatever the mode.
            b.cursor.column = storedColumn(at.column);
        }
    }
    anchorOnCursorLine(b, b.cursor.pos, reached);
    stepOffLineFeedOfCrLf(b);
}

int NextLine(EditBuffer& b)
{
    // Returns 0 on the last line. cursor.column is left unchanged, so it keeps naming the wanted
    // column rather than the one at the new position.
    if (b.cursor.line >= b.lineCount) return 0;
    const Pos lf = b.chunks.findLineFeed(b.point, b.cursor.pos, b.length());
    b.cursor.pos = lf < 0 ? b.length() : lf + 1;
    b.cursor.lineStart = b.cursor.pos;
    ++b.cursor.line;
    return 1;
}

int PrevLine(EditBuffer& b)
{
    if (b.cursor.line <= 1) return 0;
    // lineStart-1 is the last byte of the line above, so its line start is the previous line's
    // start.
    b.cursor.lineStart = LineStartOf(b, std::max<Pos>(b.cursor.lineStart - 1, 0));
    b.cursor.pos = b.cursor.lineStart;
    --b.cursor.line;
    return 1;
}

int ColumnRight(EditBuffer& b)
{
    // The column-stepping functions only change the wanted column. The position stays until
    // CursorToColumn walks to it, and each returns whether the column changed.
    if (b.cursor.column >= kMaxColumn) return 0;
    ++b.cursor.column;
    return 1;
}

int ColumnLeft(EditBuffer& b)
{
    if (b.cursor.column <= 1) return 0;
    --b.cursor.column;
    return 1;
}

int ColumnHome(EditBuffer& b)
{
    if (b.cursor.column == 1) return 0;
    b.cursor.column = 1;
    return 1;
}

int LineEnd(EditBuffer& b)
{
    int moved = 0;
    // Returns 1 whenever the cursor was not at the end of the text, even if it already stood at
    // its line's end. The column is recomputed either way.
    if (b.cursor.pos < b.length()) {
        b.cursor.pos = LineEndOf(b, b.cursor.pos);
        stepOffLineFeedOfCrLf(b);
        moved = 1;
    }
    ColumnOfCursor(b);
    return moved;
}

int GotoPosition(EditBuffer& b, Pos pos, bool ensureVisible, bool setColumn)
{
    pos = std::clamp<Pos>(pos, 0, b.length());
    // The line must be adjusted from the old position before cursor.pos is overwritten.
    if (pos > b.cursor.pos) b.cursor.line += b.chunks.countLineFeeds(b.point, b.cursor.pos, pos);
    else if (pos < b.cursor.pos) b.cursor.line -= b.chunks.countLineFeeds(b.point, pos, b.cursor.pos);
    b.cursor.pos = pos;
    stepOffLineFeedOfCrLf(b);
    LineStartOfCursor(b);
    if (setColumn) ColumnOfCursor(b);
    if (ensureVisible) EnsureCursorVisible(b, false, false);
    return 1;
}

int GotoLine(EditBuffer& b, LineNo line, bool ensureVisible)
{
    const LineNo target = std::clamp<LineNo>(line, 1, b.lineCount);
    if (target != b.cursor.line) {
        b.cursor.lineStart = PositionOfLine(b, target);
        b.cursor.pos = b.cursor.lineStart;
        b.cursor.line = target;
    }
    if (ensureVisible) EnsureCursorVisible(b, false, false);
    // Runs even when the line is unchanged, placing the cursor on the wanted column of the target
    // line.
    CursorToColumn(b, 1);
    return 1;
}

int ScrollLines(EditBuffer& b, LineNo delta, bool repaint)
{
    const LineNo before = b.view.topLine;
    const auto target =
        static_cast<LineNo>(std::clamp<std::int64_t>(static_cast<std::int64_t>(b.view.topLine) + delta, 1, b.lineCount));
    if (std::abs(b.cursor.line - target) < std::abs(b.view.topLine - target)) {
        b.view.topLine = b.cursor.line;
        b.view.topPos = b.cursor.lineStart;
    }
    if (target != b.view.topLine) {
        b.view.topPos = lineStartFrom(b, b.view.topPos, b.view.topLine, target);
        b.view.topLine = target;
    }
    if (repaint) b.repaint.rowsScrolled += b.view.topLine - before;
    return b.view.topLine != before;
}

int ScrollColumns(EditBuffer& b, std::int32_t delta, bool repaint)
{
    const auto left = std::clamp<std::int64_t>(std::int64_t{b.view.leftColumn} + delta, 0, kMaxColumn);
    // delta becomes the change actually made after clamping, so the repaint request records only
    // real movement.
    delta = static_cast<std::int32_t>(left - b.view.leftColumn);
    b.view.leftColumn = static_cast<Column>(left);
    if (repaint) b.repaint.columnsScrolled += delta;
    return delta != 0;
}

int ScrollHexRows(EditBuffer& b, Pos delta, bool repaint)
{
    const Pos before = b.hex.top;
    std::int64_t top = static_cast<std::int64_t>(b.hex.top) + 16LL * delta;
    // A top past the end is set to the start of the last row, so a length of 100 gives 96.
    if (top > b.length()) top = b.length() / 16 * 16;
    if (top < 0) top = 0;
    b.hex.top = static_cast<Pos>(top);
    if (repaint) b.repaint.rowsScrolled += (b.hex.top - before) / 16;
    return b.hex.top != before;
}

int EnsureCursorVisible(EditBuffer& b, bool repaint, bool repaintAll)
{
    const Column leftBefore = b.view.leftColumn;
    const LineNo topBefore = b.view.topLine;
    const Pos hexTopBefore = b.hex.top;
    std::int64_t rowsMoved = 0;
    if (!b.hexMode) {
        LineNo d = b.cursor.line - b.view.topLine;
        // A cursor above the top scrolls up to it. A cursor below the last row scrolls just enough
        // to land on that row: with the top on 10, 20 rows and the cursor on 35, d=25 becomes 6
        // and the top becomes 16.
        if (d >= 0) d = b.cursor.line > b.view.topLine + b.view.rows - 1 ? d + 1 - b.view.rows : 0;
        ScrollLines(b, d, false);
        // Keeps leftColumn < cursor.column <= leftColumn + columns.
        if (b.view.leftColumn + b.view.columns < b.cursor.column) b.view.leftColumn = b.cursor.column - b.view.columns;
        if (b.view.leftColumn >= b.cursor.column) b.view.leftColumn = b.cursor.column - 1;
        rowsMoved = b.view.topLine - topBefore;
    } else {
        Pos d = b.cursor.pos / 16 - b.hex.top / 16;
        if (d >= 0) d = d < b.hex.rows ? 0 : d + 1 - b.hex.rows;
        ScrollHexRows(b, d, false);
        rowsMoved = (b.hex.top - hexTopBefore) / 16;
    }
    const bool sideways = b.view.leftColumn != leftBefore;
    const bool moved = rowsMoved != 0 || sideways;
    // Moving both ways cannot be recorded as one scroll, so the whole window is marked instead. In
    // hex mode leftColumn is never changed here.
    if (repaintAll || (repaint && rowsMoved != 0 && sideways)) {
        b.repaint.whole = true;
    } else if (repaint && rowsMoved != 0) {
        b.repaint.rowsScrolled += rowsMoved;
    } else if (repaint && sideways) {
        b.repaint.columnsScrolled += b.view.leftColumn - leftBefore;
    }
    return moved;
}

int SaveSlot(EditBuffer& b, int n)
{
    // Only slots 0 to kSlotCount-1 exist. view.topPos is not saved, and a restore finds it again
    // from the saved line.
    if (n < 0 || n >= kSlotCount) return 0;
    PositionSlot& s = b.slots[static_cast<std::size_t>(n)];
    s.inUse = 1;
    s.position = b.cursor.pos;
    s.line = b.cursor.line;
    s.column = b.cursor.column;
    s.topLine = b.view.topLine;
    s.leftColumn = b.view.leftColumn;
    return 1;
}

int RestoreSlot(EditBuffer& b, int n, bool restoreView)
{
    if (n < 0 || n >= kSlotCount) return 0;
    const PositionSlot& s = b.slots[static_cast<std::size_t>(n)];
    if (!s.inUse) return 0;
    // Stored values are clamped because the text may have shrunk since they were saved.
    b.cursor.pos = std::clamp<Pos>(s.position, 0, b.length());
    b.cursor.line = std::clamp<LineNo>(s.line, 1, b.lineCount);
    // The left column is restored even when restoreView is false.
    b.view.leftColumn = std::clamp<Column>(s.leftColumn, 0, kMaxColumn);
    LineStartOfCursor(b);
    // The position was shifted by edits, the column was not: derive the
    // column from the position, keeping a virtual column at a line end.
    const Column col = std::min(ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos), kMaxColumn);
    b.cursor.column = atLineEnd(b, b.cursor.pos) && s.column > col ? std::min(s.column, kMaxColumn) : col;
    if (!restoreView) return 1;
    // A cursor already inside the window leaves the view as it is.
    if (!b.hexMode && b.cursor.line >= b.view.topLine && b.cursor.line < b.view.topLine + b.view.rows) return 1;
    if (b.hexMode) {
        EnsureCursorVisible(b, true, false);
        return 1;
    }
    // The top is kept between 1 and the cursor's line so the cursor cannot sit above the window.
    // It is then found by walking back from the cursor's line start.
    b.view.topLine = std::clamp<LineNo>(s.topLine, 1, b.cursor.line);
    b.view.topPos = lineStartFrom(b, b.cursor.lineStart, b.cursor.line, b.view.topLine);
    CursorToColumn(b, 1);
    return 1;
}

}  // namespace tev
