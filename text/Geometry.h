// Lines and display columns over byte positions: the cursor's line, line
// start and column, the window's first line and left column, and the
// position slots.
#pragma once

#include "text/EditBuffer.h"
#include "text/LineColumns.h"

namespace tev {

void LineStartOfCursor(EditBuffer& b);
// Sets cursor.column from the cursor's position; the position stays (a
// column beyond kMaxColumn is stored as kMaxColumn).
void ColumnOfCursor(EditBuffer& b);
// Moves the cursor within its line to cursor.column (kept within 1 to
// kMaxColumn), onto a character start. mode 1: a column inside a tab (or
// a wide character) goes after it; mode 2: onto it. A cursor already
// standing in that column stays.
void CursorToColumn(EditBuffer& b, int mode);
int NextLine(EditBuffer& b);
int PrevLine(EditBuffer& b);
int ColumnRight(EditBuffer& b);
int ColumnLeft(EditBuffer& b);
int ColumnHome(EditBuffer& b);
int LineEnd(EditBuffer& b);
int GotoPosition(EditBuffer& b, Pos pos, bool ensureVisible, bool setColumn);
int GotoLine(EditBuffer& b, LineNo line, bool ensureVisible);
// The scroll functions move the view; with `repaint` they also record the
// move in the buffer's RepaintRequest, for the window's next update.
int ScrollLines(EditBuffer& b, LineNo delta, bool repaint);
int ScrollColumns(EditBuffer& b, std::int32_t delta, bool repaint);
int EnsureCursorVisible(EditBuffer& b, bool repaint, bool repaintAll);
// Hex view: moves the top offset by delta rows of 16 bytes.
int ScrollHexRows(EditBuffer& b, Pos delta, bool repaint);
int SaveSlot(EditBuffer& b, int n);
int RestoreSlot(EditBuffer& b, int n, bool restoreView);

// How the buffer's columns are counted: the tab size of the settings, and
// whether the text is UTF-8.
ColumnRules ColumnRulesOf(const EditBuffer& b);

// Column of `pos` on the line starting at lineStart, at most kMaxColumn.
// Reads through the main point; counts from the column anchor where it
// serves, and on the cursor's line leaves the anchor at pos.
Column ColumnOfPosition(EditBuffer& b, Pos lineStart, Pos pos);
// Start of the line holding pos, and end (its LF, or length).
Pos LineStartOf(EditBuffer& b, Pos pos);
Pos LineEndOf(EditBuffer& b, Pos pos);
// Start position of line `line` (clamped to 1..lineCount).
Pos PositionOfLine(EditBuffer& b, LineNo line);
// Line number of pos, counted from the nearest known place.
LineNo LineOfPosition(EditBuffer& b, Pos pos);
// The column a tab that starts in column c ends before: M + 1.
Column NextTabColumn(Column c);

}  // namespace tev
