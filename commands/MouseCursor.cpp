/*
 * Maps mouse events to configured actions and moves the cursor to the screen cell under the
 * pointer. MouseActionFor and MouseButtonBound read the current profile's mouseFunctions records.
 * MouseToCursor places the cursor by the text or hexadecimal layout, then removes, extends or
 * keeps the block, and moves the block's anchor to the cursor. A single recorder function,
 * installed from outside and cleared by the program reset, receives the cursor position of each
 * recorded mouse jump.
 */
#include "commands/MouseCursor.h"

#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/CommandSupport.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

MouseJumpRecorder gRecorder;

// The core layer's reset drops the installed recorder.
const ResetRegistration kReset{kLayerCore, [] { gRecorder = nullptr; }};

void textToCursor(EditBuffer& b, int row, int column)
{
    // Row 0 is the window's top line. Targets outside the text are clamped to its first and last
    // lines, and columns to 1..kMaxColumn, with 64-bit sums keeping the additions from
    // overflowing.
    const std::int64_t target = static_cast<std::int64_t>(row) + b.view.topLine;
    GotoLine(b, static_cast<LineNo>(std::clamp<std::int64_t>(target, 1, b.lineCount)), false);
    const std::int64_t wanted = static_cast<std::int64_t>(column) + b.view.leftColumn + 1;
    b.cursor.column = static_cast<Column>(std::clamp<std::int64_t>(wanted, 1, kMaxColumn));
    CursorToColumn(b, 1);
    const std::int32_t rows = std::max(1, b.view.rows);
    // A cursor above or below the window scrolls it just far enough to bring the cursor onto its
    // first or last row.
    if (b.cursor.line < b.view.topLine) ScrollLines(b, b.cursor.line - b.view.topLine, false);
    else if (b.cursor.line >= b.view.topLine + rows) ScrollLines(b, b.cursor.line - b.view.topLine - rows + 1, false);
    const std::int32_t columns = std::max(1, b.view.columns);
    Column left = b.view.leftColumn;
    // The cursor column must lie in left+1..left+columns. Example: with 80 columns, left 0 and
    // cursor 100, left becomes 20.
    if (b.cursor.column > left + columns) left = b.cursor.column - columns;
    left = std::min(left, b.cursor.column - 1);
    if (left != b.view.leftColumn) ScrollColumns(b, left - b.view.leftColumn, true);
}

void hexToCursor(EditBuffer& b, int row, int column)
{
    // Screen column, counted from 1, with at most 100 columns of horizontal scroll taken into
    // account. Columns up to 55 are the digits: from column 9 each byte takes three columns, the
    // first for its high digit. Example: column 15 gives m 6, byte 2, high digit, and column 16
    // gives its low digit. Columns from 60 on are the characters, one per byte.
    int c = column + static_cast<int>(std::min<Column>(b.view.leftColumn, 100)) + 1;
    int byte;
    if (c <= 55) {
        c = std::clamp(c, 9, 55);
        const int m = c - 9;
        byte = m / 3;
        b.hex.nibble = static_cast<std::int16_t>(m % 3 == 0 ? 0 : 1);
        b.hex.caretPart = 1;
    } else {
        c = std::clamp(c, 60, 75);
        byte = c - 60;
        b.hex.nibble = 0;
        b.hex.caretPart = 0;
    }
    // Byte position: 16 per row from the window's top, clamped to 0..length.
    const std::int64_t pos = static_cast<std::int64_t>(row) * 16 + b.hex.top + byte;
    GotoPosition(b, static_cast<Pos>(std::clamp<std::int64_t>(pos, 0, b.length())), false, false);
    ColumnOfCursor(b);
    const std::int32_t rows = std::max(1, b.hex.rows);
    // The first count is a floor division in whole rows, so a cursor above the window scrolls it
    // up far enough to include the cursor's row.
    if (b.cursor.pos < b.hex.top) ScrollHexRows(b, (b.cursor.pos - b.hex.top) / 16 - ((b.cursor.pos - b.hex.top) % 16 ? 1 : 0), false);
    else if (b.cursor.pos >= b.hex.top + 16 * rows) ScrollHexRows(b, (b.cursor.pos - b.hex.top - 16 * rows) / 16 + 1, false);
}

}  // namespace

MouseAction MouseActionFor(int button, int modifiers, int click)
{
    // Every record is checked, and a later match overrides an earlier one; a record's index is its
    // action.
    MouseAction found = MouseAction::None;
    for (int i = 0; i < kMouseFunctionCount; ++i) {
        const MouseFunction& f = CurrentProfile().mouseFunctions[static_cast<std::size_t>(i)];
        if (f.Button == button && f.Modifiers == modifiers && f.Click == click) found = static_cast<MouseAction>(i);
    }
    return found;
}

bool MouseButtonBound(int button)
{
    // A record with click 0 binds nothing.
    return std::any_of(CurrentProfile().mouseFunctions.begin(), CurrentProfile().mouseFunctions.end(),
                       [button](const MouseFunction& f) { return f.Button == button && f.Click != 0; });
}

void MouseToCursor(EditBuffer& b, int row, int column, MouseMode mode)
{
    if (b.hexMode) hexToCursor(b, row, column);
    else textToCursor(b, row, column);
    if (mode == MouseMode::Click) {
        // A click repaints the old block, then removes it by setting both ends to -1.
        RepaintBlock(b);
        b.block.begin.pos = b.block.end.pos = -1;
    } else if (mode == MouseMode::Drag) {
        ExtendBlock(b);
    }
    // In every mode the anchor follows the cursor, so a later drag extends from here.
    b.block.anchor.pos = b.cursor.pos;
    b.block.anchor.line = b.cursor.line;
    b.block.anchor.column = b.cursor.column;
}

bool CursorInBlock(const EditBuffer& b)
{
    if (!HasBlock(b)) return false;
    // The block's end position itself lies outside the block; in column mode the cursor's column
    // must also lie in left..right-1.
    if (b.cursor.pos < b.block.begin.pos || b.cursor.pos >= b.block.end.pos) return false;
    if (!ColumnBlockMode(b)) return true;
    const ColumnRect r = ColumnRectOf(b);
    return b.cursor.column >= r.left && b.cursor.column < r.right;
}

void SetMouseJumpRecorder(MouseJumpRecorder recorder)
{
    gRecorder = std::move(recorder);
}

void RecordMouseJump(EditBuffer& b)
{
    // With no recorder installed, nothing is recorded.
    if (gRecorder) gRecorder(b, b.cursor.pos);
}

}  // namespace tev
