/*
 * Moves the cursor through the text as rows of 16 bytes and edits single bytes in hexadecimal
 * mode. Row, byte and nibble steps change the cursor position, its line number and its line start
 * together. When the cursor leaves the window of hex.rows rows starting at hex.top, they scroll
 * the view by whole rows through ScrollHexRows. Typing and deleting go through DeleteText and
 * InsertText, and an overwrite is grouped as one undo step. ToggleHexMode sets up and clears the
 * hex state that the other functions read.
 */
#include "commands/HexCommands.h"

#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/CommandSupport.h"

namespace tev {

namespace {

constexpr Pos kRowBytes = 16;

std::int32_t hexRows(const EditBuffer& b)
{
    // Never below one row, so the window arithmetic below still works when the row count is zero
    // or not set.
    return std::max<std::int32_t>(1, b.hex.rows);
}

bool painting(EditBuffer& b)
{
    return WindowPaints(b);
}

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int RowDown(EditBuffer& b)
{
    // The cursor may end exactly at the text's end, and the 64-bit sum keeps the addition from
    // wrapping. Example: at 10 in a 25-byte text, 26 > 25, so the cursor does not move.
    if (static_cast<std::int64_t>(b.cursor.pos) + kRowBytes > b.length()) return 0;
    // Line feeds among the 16 bytes crossed advance the cursor's line, and the line start is then
    // searched for the new position.
    const LineNo lineFeeds = b.chunks.countLineFeeds(b.point, b.cursor.pos, b.cursor.pos + kRowBytes);
    b.cursor.pos += kRowBytes;
    if (lineFeeds > 0) {
        b.cursor.line += lineFeeds;
        LineStartOfCursor(b);
    }
    return 1;
}

int RowUp(EditBuffer& b)
{
    if (b.cursor.pos < kRowBytes) return 0;
    const LineNo lineFeeds = b.chunks.countLineFeeds(b.point, b.cursor.pos - kRowBytes, b.cursor.pos);
    b.cursor.pos -= kRowBytes;
    if (lineFeeds > 0) {
        b.cursor.line -= lineFeeds;
        LineStartOfCursor(b);
    }
    return 1;
}

int RowsDown(EditBuffer& b, std::int32_t n)
{
    // moved holds only the last step's result, so this returns 1 only when every one of the n
    // steps moved, and 0 when any step failed or n is 0.
    int moved = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!(moved = RowDown(b))) break;
    // The cursor's row in the window, with both positions reduced to whole rows. Example: top 32,
    // cursor 100, 4 rows gives 6 - 2 = 4, past the last row, so one row is scrolled.
    const Pos row = b.cursor.pos / kRowBytes - b.hex.top / kRowBytes;
    if (row >= hexRows(b)) ScrollHexRows(b, row - hexRows(b) + 1, painting(b));
    return moved;
}

int RowsUp(EditBuffer& b, std::int32_t n)
{
    int moved = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!(moved = RowUp(b))) break;
    const Pos row = b.cursor.pos / kRowBytes - b.hex.top / kRowBytes;
    if (row < 0) ScrollHexRows(b, row, painting(b));
    return moved;
}

int ByteRight(EditBuffer& b)
{
    if (b.cursor.pos >= b.length()) return 0;
    // Read before the step: crossing a line feed puts the cursor at the start of the next line.
    const bool lineFeed = CharAt(b, b.cursor.pos) == kLineFeed;
    ++b.cursor.pos;
    // Scrolls once the cursor passes the window's last byte. With top 0 and 2 rows, that happens
    // on reaching position 32.
    if (static_cast<std::int64_t>(b.cursor.pos) - b.hex.top >= static_cast<std::int64_t>(hexRows(b)) * kRowBytes)
        ScrollHexRows(b, 1, painting(b));
    if (lineFeed) {
        ++b.cursor.line;
        b.cursor.lineStart = b.cursor.pos;
    }
    return 1;
}

int ByteLeft(EditBuffer& b)
{
    if (b.cursor.pos <= 0) return 0;
    --b.cursor.pos;
    if (b.cursor.pos < b.hex.top) ScrollHexRows(b, -1, painting(b));
    // The byte stepped onto is a line feed, so the cursor is now in the previous line, whose start
    // must be searched for.
    if (CharAt(b, b.cursor.pos) == kLineFeed) {
        --b.cursor.line;
        LineStartOfCursor(b);
    }
    return 1;
}

int NibbleRight(EditBuffer& b)
{
    // Past the last byte there is no second digit to go to.
    if (b.hex.caretPart == 1 && b.cursor.pos >= b.length()) return 0;
    // Nibble 0 is the high digit. In the digits column only the step from a low digit onto the
    // next byte's high digit crosses a byte; in the character column every step does.
    b.hex.nibble = static_cast<std::int16_t>(b.hex.nibble ^ 1);
    if (b.hex.nibble == 0 || b.hex.caretPart == 0) return ByteRight(b);
    return 1;
}

int NibbleLeft(EditBuffer& b)
{
    // On the first digit (or character) of the text there is nothing left.
    if (b.cursor.pos == 0 && (b.hex.nibble == 0 || b.hex.caretPart == 0)) return 0;
    b.hex.nibble = static_cast<std::int16_t>(b.hex.nibble ^ 1);
    // From a high digit the step lands on the low digit of the byte before.
    if (b.hex.nibble == 1 || b.hex.caretPart == 0) return ByteLeft(b);
    return 1;
}

int HexPageDown(EditBuffer& b)
{
    std::int32_t moved = 0;
    while (moved < hexRows(b) && RowDown(b)) ++moved;
    // Scrolling by the rows actually moved keeps the cursor on the same window row; a short page
    // near the end scrolls less.
    ScrollHexRows(b, moved, painting(b));
    return moved > 0;
}

int HexPageUp(EditBuffer& b)
{
    std::int32_t moved = 0;
    while (moved < hexRows(b) && RowUp(b)) ++moved;
    ScrollHexRows(b, -moved, painting(b));
    return moved > 0;
}

int HexDocStart(EditBuffer& b)
{
    GotoPosition(b, 0, false, false);
    b.hex.top = 0;
    RequestRepaint(b);
    return 1;
}

int HexDocEnd(EditBuffer& b)
{
    GotoPosition(b, b.length(), false, false);
    const Pos window = hexRows(b) * kRowBytes;
    if (b.cursor.pos - b.hex.top >= window) {
        // Example: top 0 and 4 rows (64 bytes) with length 100 gives a new top of 36, so 36/16 + 1
        // = 3 rows are scrolled.
        const Pos newTop = std::max<Pos>(0, b.cursor.pos - window);
        ScrollHexRows(b, (newTop - b.hex.top) / kRowBytes + 1, painting(b));
    }
    return 1;
}

void RunHexMotion(EditBuffer& b, CommandId motion, std::int32_t rows)
{
    switch (motion) {
    case cmd::CursorDown: RowsDown(b, rows); break;
    case cmd::CursorUp: RowsUp(b, rows); break;
    case cmd::CursorRight: NibbleRight(b); break;
    case cmd::CursorLeft: NibbleLeft(b); break;
    case cmd::CursorPageDown: HexPageDown(b); break;
    case cmd::CursorPageUp: HexPageUp(b); break;
    case cmd::CursorDocStart: HexDocStart(b); break;
    case cmd::CursorDocEnd: HexDocEnd(b); break;
    default: break;  // line and word motion mean nothing in rows of bytes
    }
}

void ToggleHexMode(EditBuffer& b)
{
    if (!b.hexMode) {
        b.hexMode = 1;
        // The top is aligned to the row holding the cursor: position 37 gives 32.
        b.hex.top = b.cursor.pos / kRowBytes * kRowBytes;
        b.hex.caretPart = 0;
        b.hex.nibble = 0;
        b.view.leftColumn = 0;
    } else {
        b.hexMode = 0;
        b.hex.top = 0;
        b.hex.caretPart = 0;
        b.hex.nibble = 0;
        // Bytes were edited one by one: the cursor may stand between a CR
        // and its LF, which text mode never allows.
        GotoPosition(b, b.cursor.pos, false, false);
        // The column is recomputed for the settled position before the view is scrolled to it.
        ColumnOfCursor(b);
        EnsureCursorVisible(b, false, false);
    }
    RequestRepaint(b);
}

void SwitchHexColumn(EditBuffer& b)
{
    b.hex.caretPart = static_cast<std::int16_t>(b.hex.caretPart ? 0 : 1);
    // Either column starts on the high digit.
    b.hex.nibble = 0;
}

void HexTypeCharacter(EditBuffer& b, unsigned char c)
{
    unsigned char byte = c;
    const bool digits = b.hex.caretPart == 1;
    if (digits) {
        const int d = hexDigit(c);
        if (d < 0) return;
        // At the text's end there is no byte yet, so the digit goes into a zero byte. Example:
        // with current 0x3A, 'f' on the high digit gives 0xFA and on the low digit 0x3F.
        const unsigned char current = b.cursor.pos < b.length() ? CharAt(b, b.cursor.pos) : 0;
        byte = b.hex.nibble == 0 ? static_cast<unsigned char>((d << 4) | (current & 0x0F))
                                 : static_cast<unsigned char>((current & 0xF0) | d);
    }
    // A byte the text cannot hold leaves the cursor where it is.
    if (!CurrentSettings().InsertMode || digits) {
        // An overwrite deletes the byte and inserts the new one as a single undo step.
        UndoGroup group(b);
        DeleteText(b, b.cursor.pos, 1, b.cursor.line);
        if (!InsertText(b, b.cursor.pos, &byte, 1, b.cursor.line)) return;
    } else if (!InsertText(b, b.cursor.pos, &byte, 1, b.cursor.line)) {
        return;
    }
    RequestRepaint(b);
    // After the high digit the caret moves to the low one; after the low digit it moves to the
    // next byte's high one.
    if (digits) {
        if (b.hex.nibble == 1) ByteRight(b);
        b.hex.nibble = static_cast<std::int16_t>(b.hex.nibble ^ 1);
    } else {
        ByteRight(b);
    }
    EnsureCursorVisible(b, false, false);  // the whole window is painted anyway
}

void HexDelete(EditBuffer& b)
{
    // At the text's end there is no byte under the cursor.
    if (b.cursor.pos >= b.length()) return;
    UndoGroup group(b);
    DeleteText(b, b.cursor.pos, 1, b.cursor.line);
    RequestRepaint(b);
}

void HexBackSpace(EditBuffer& b)
{
    // At the first byte there is nothing to the left to delete.
    if (!ByteLeft(b)) return;
    HexDelete(b);
}

}  // namespace tev
