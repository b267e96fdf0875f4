/*
 * Turns pixel sizes into rows, columns and cells and back, using the metrics of one character
 * cell, and derives from an EditBuffer what the view shows outside the text: the caret's
 * rectangle, the scroll bars' extents, positions and thumbs, and the status line's texts. Every
 * function reads the buffer without changing it and takes no lock. The vertical bar works on a
 * scale of 0 to 10000. VerticalScrollPosition and VerticalThumb fill that scale, and
 * SliderTrackDelta turns a point on it back into a line or row delta.
 */
#include "view/ViewGeometry.h"

#include <algorithm>
#include <cstdio>

#include "settings/Settings.h"
#include "text/LineColumns.h"
#include "text/TextStore.h"

namespace tev {

int RowsThatFit(int heightPx, const CellMetrics& m)
{
    // Integer division drops a partial row, and max(1, …) guards a zero line height. Example:
    // height 100, inset 4, lineHeight 16 gives 96 / 16 = 6 rows; a window no taller than the inset
    // still gets 1.
    return std::max(1, (heightPx - m.inset) / std::max(1, m.lineHeight));
}

int ColumnsThatFit(int widthPx, const CellMetrics& m)
{
    return std::max(1, (widthPx - m.inset) / std::max(1, m.charWidth));
}

int CellLeft(int column, const CellMetrics& m)
{
    return m.inset + column * m.charWidth;
}

int CellTop(int row, const CellMetrics& m)
{
    return m.inset + row * m.lineHeight;
}

Cell CellAt(int x, int y, const CellMetrics& m)
{
    // Negative offsets are clamped to 0 before dividing, so a pixel inside the inset maps to row
    // or column 0.
    return {std::max(0, y - m.inset) / std::max(1, m.lineHeight), std::max(0, x - m.inset) / std::max(1, m.charWidth)};
}

Cell PointerCell(int x, int y, const CellMetrics& m)
{
    // Example with inset 4 and lineHeight 16: y = -10 gives -14 / 16 = 0, the top row; y = -20
    // gives -24 / 16 = -1.
    return {(y - m.inset) / std::max(1, m.lineHeight), (x - m.inset) / std::max(1, m.charWidth)};
}

CaretRect CaretGeometry(const EditBuffer& b, const CellMetrics& m, bool insertMode, int widthPercent, int heightPercent)
{
    (void)insertMode;
    CaretRect r{};
    r.width = std::max(1, widthPercent * m.charWidth / 100);
    r.height = std::max(1, heightPercent * m.lineHeight / 100);
    int column;
    int row;
    if (b.hexMode) {
        // Digits part: three columns per byte from column 8, plus the nibble. Characters part: one
        // per byte from column 59. Example: pos 0x25, nibble 1 gives 5 * 3 + 1 + 8 = 24.
        const int byte = b.cursor.pos % 16;
        column = (b.hex.caretPart ? byte * 3 + b.hex.nibble + 8 : byte + 59) - b.view.leftColumn;
        row = static_cast<int>(std::clamp<Pos>((b.cursor.pos - b.hex.top) / 16, -1, Pos{b.hex.rows} + 1));
    } else {
        // A cursor far out of the window stays just outside it.
        column = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{b.cursor.column} - b.view.leftColumn - 1, -1,
                                                           std::int64_t{b.view.columns} + 1));
        // cursor.column is 1-based, hence the -1: column 1 with leftColumn 0 is window column 0.
        row = static_cast<int>(std::clamp<LineNo>(b.cursor.line - b.view.topLine, -1, LineNo{b.view.rows} + 1));
    }
    r.x = CellLeft(column, m);
    // The caret stands at the bottom of its cell.
    r.y = CellTop(row + 1, m) - r.height;
    return r;
}

Column HorizontalExtent(const EditBuffer& b)
{
    TextReader reader(b.chunks);
    const int tabSize = EffectiveTabSize();
    // The cursor's column and the window's right edge set a floor, so the bar never ends short of
    // either.
    WideColumn extent = std::max<WideColumn>(b.cursor.column, std::int64_t{b.view.leftColumn} + b.view.columns);
    Pos pos = b.view.topPos;
    for (int r = 0; r < b.view.rows && pos <= b.length(); ++r) {
        const Pos lf = b.chunks.findLineFeed(reader.point(), pos, b.length());
        const Pos end = lf < 0 ? b.length() : lf;
        extent = std::max(extent, LineWidthBound(b.chunks, reader.point(), pos, end, tabSize));
        // No line feed means the text's last line: nothing follows it.
        if (lf < 0) break;
        pos = lf + 1;
    }
    return static_cast<Column>(std::min<WideColumn>(extent, kMaxColumn));
}

int VerticalScrollPosition(const EditBuffer& b)
{
    std::int64_t a = b.hexMode ? b.hex.top : b.view.topLine - 1;
    std::int64_t c = b.hexMode ? b.length() : b.lineCount - 1;
    // Both values shrink by tens together, so their ratio, which is all that is used, holds.
    while (a > 21474836) {
        a /= 10;
        c /= 10;
    }
    if (c <= 0) return 0;
    // Rounds up to a whole percent, then scales to steps of 100. Example: a = 1, c = 3 gives (100
    // + 2) / 3 = 34, so 3400. A text of one line (c = 0) returns 0 above.
    return static_cast<int>(std::min<std::int64_t>((a * 100 + c - 1) / c * 100, 10000));
}

int VerticalThumb(const EditBuffer& b)
{
    // 10001 is clamped to 10000, a full-bar thumb, when neither branch applies: an empty text, or
    // a hex text of at most 16 bytes.
    std::int64_t thumb = 10001;
    if (!b.hexMode && b.lineCount > 0) {
        // Lines from topLine to the end, at most a window's worth. Example: 200 lines, 50 rows,
        // topLine 1 gives 50 * 10000 / 200 = 2500.
        const std::int64_t visible = std::min<std::int64_t>(b.lineCount - b.view.topLine + 1, b.view.rows);
        thumb = visible * 10000 / b.lineCount;
    } else if (b.hexMode && b.length() > 16) {
        const std::int64_t visible = std::min<std::int64_t>(b.length() / 16 - b.hex.top / 16 + 1, b.hex.rows);
        thumb = visible * 10000 / (b.length() / 16 + 1);
    }
    return static_cast<int>(std::clamp<std::int64_t>(thumb, 1, 10000));
}

std::int64_t SliderTrackDelta(const EditBuffer& b, int position)
{
    // Truncates to a whole percent: 5099 gives 50.
    const std::int64_t percent = std::clamp(position, 0, 10000) * 100LL / 10000;
    if (b.hexMode) {
        // For a long text the length is divided first, keeping the product small. The result is a
        // row difference from the top row.
        const std::int64_t target = b.length() > 19999999 ? percent * (b.length() / 100) : b.length() * percent / 100;
        return target / 16 - b.hex.top / 16;
    }
    const std::int64_t lines = b.lineCount - 1;
    const std::int64_t target = lines > 19999999 ? percent * (lines / 100) : lines * percent / 100;
    // target is a 0-based line and topLine is 1-based, hence the +1.
    return target - b.view.topLine + 1;
}

std::string PositionText(const EditBuffer& b)
{
    char text[32];
    if (b.hexMode) std::snprintf(text, sizeof text, "%10ld", static_cast<long>(b.cursor.pos));
    else std::snprintf(text, sizeof text, "%5u:%6lld", static_cast<unsigned>(b.cursor.column), static_cast<long long>(b.cursor.line));
    return text;
}

std::string ModifiedText(const EditBuffer& b, bool readOnly)
{
    if (readOnly) return "R";
    return b.modified ? "*" : "";
}

HexReadout ReadoutAt(EditBuffer& b)
{
    TextReader reader(b.chunks);
    std::uint32_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = reader.at(b.cursor.pos + i);
    // Bytes are combined little-endian: the byte at the cursor is lowest.
    return {bytes[0], bytes[0] | bytes[1] << 8, bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24};
}

std::string StatusMessageText(const std::string& text)
{
    // Keeps the first 99 bytes; a shorter text is returned whole.
    return text.substr(0, 99);
}

}  // namespace tev
