/*
 * Copies, moves and marks blocks, and turns a column block into column text and back. Many steps
 * find a position's line and column by moving the cursor there (GotoPosition, CursorToColumn).
 * Those steps are bracketed by SaveSlot and RestoreSlot on kGeneralSaveSlot so that the cursor
 * ends up back where it was. bytesOf reads raw bytes along the chunk chain. ExtractColumnText
 * walks the rectangle line by line and can delete it. InsertColumnText pads the text with line
 * breaks and then places each line at the cursor's column. InsertBlockText picks column or byte
 * insertion and makes the inserted range the new block.
 */
#include "commands/BlockCommands.h"

#include <algorithm>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/LineEnds.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/BlockMarking.h"
#include "commands/CommandSupport.h"
#include "commands/TypingCommands.h"

namespace tev {

namespace {

BlockCorner cursorCorner(const EditBuffer& b)
{
    return BlockCorner{b.cursor.pos, b.cursor.line, b.cursor.column};
}

void setBlock(EditBuffer& b, const BlockCorner& begin, const BlockCorner& end)
{
    b.block.begin = begin;
    b.block.end = end;
    // Marking a block always unhides it.
    b.block.hidden = 0;
}

// The line, column and position of a place in the text; the cursor goes
// there and is to be put back by the caller.
BlockCorner cornerAt(EditBuffer& b, Pos pos)
{
    GotoPosition(b, pos, false, !b.hexMode);
    // The corner is read from the cursor after the move.
    return cursorCorner(b);
}

// Appended chunk by chunk: the bytes are copied once, never first zeroed.
std::string bytesOf(EditBuffer& b, Pos from, Pos to)
{
    std::string out;
    // An empty or reversed range gives an empty string.
    if (to <= from) return out;
    out.reserve(static_cast<std::size_t>(to - from));
    ReadPoint p = b.point;
    // Seeks a copy of the buffer's read point, so b.point itself is left where it was.
    b.chunks.seek(p, from);
    std::int32_t c = p.chunk;
    std::int32_t offset = p.offset;
    Pos left = to - from;
    // Stops when the chunk chain ends, even if bytes remain. A range past the text's end therefore
    // yields fewer bytes than asked for.
    while (left > 0 && c >= 0) {
        const TextChunk& chunk = b.chunks[c];
        // Only the first chunk is read from the seek offset; later chunks start at 0. For example,
        // offset 10 in a 16-byte chunk takes 6 bytes, or fewer if less is left.
        const Pos n = std::min<Pos>(chunk.length - offset, left);
        out.append(reinterpret_cast<const char*>(chunk.data) + offset, static_cast<std::size_t>(n));
        left -= n;
        c = chunk.next;
        offset = 0;
    }
    return out;
}

// Puts the cursor on a column of the line starting at lineStart.
Pos positionOfColumn(EditBuffer& b, LineNo line, Pos lineStart, Column column)
{
    b.cursor.line = line;
    b.cursor.lineStart = lineStart;
    b.cursor.pos = lineStart;
    b.cursor.column = column;
    CursorToColumn(b, 1);
    return b.cursor.pos;
}

// The lines of a text to be inserted as a column block: split at line
// feeds, a carriage return before a line feed dropped, a final line break
// starting no further line.
template <class Each>
void forEachColumnLine(std::string_view text, Each each)
{
    // Example: "ab\r\ncd\n" gives "ab" and "cd" with no third line, because start reaches the
    // size. "a\n\nb" gives "a", "" and "b".
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        const bool last = lf == std::string_view::npos;
        if (last) lf = text.size();
        std::size_t end = lf;
        // A carriage return is dropped only before a line feed. One ending the last, unterminated
        // line is kept.
        if (!last && end > start && text[end - 1] == '\r') --end;
        each(text.substr(start, end - start));
        start = lf + 1;
    }
}

bool isWordByte(const WordSeparators& seps, unsigned char c)
{
    // Line-break bytes never belong to a word, whatever the separators are.
    return c != kLineFeed && c != kCarriageReturn && !seps.contains(c);
}

}  // namespace

bool ColumnBlockMode(const EditBuffer& b)
{
    return CurrentSettings().ColumnBlocks && !b.hexMode;
}

ColumnRect ColumnRectOf(const EditBuffer& b)
{
    ColumnRect r;
    r.first = std::min(b.block.begin.line, b.block.end.line);
    r.last = std::max(b.block.begin.line, b.block.end.line);
    // Both columns are raised to at least 1. right stays exclusive, so a block marked from column
    // 3 to column 7 covers columns 3 to 6.
    r.left = std::max<Column>(1, std::min(b.block.begin.column, b.block.end.column));
    r.right = std::max<Column>(1, std::max(b.block.begin.column, b.block.end.column));
    return r;
}

std::string ExtractColumnText(EditBuffer& b, ColumnTake take)
{
    std::string out;
    // If either corner is unset, there is no rectangle and the result is empty.
    if (b.block.begin.pos < 0 || b.block.end.pos < 0) return out;
    const ColumnRect r = ColumnRectOf(b);
    // positionOfColumn moves the cursor; this slot brings it back at the end.
    SaveSlot(b, kGeneralSaveSlot);
    // Each deletion announces its own line, so watchers rescan the block's
    // lines only.
    Pos lineStart = LineStartOf(b, std::min(b.block.begin.pos, b.block.end.pos));
    for (LineNo line = r.first; line <= r.last; ++line) {
        const Pos from = positionOfColumn(b, line, lineStart, r.left);
        // The max gives an empty slice when the line ends before the left column.
        const Pos to = std::max(from, positionOfColumn(b, line, lineStart, r.right));
        out += bytesOf(b, from, to);
        // Every line gets its CR LF, empty slices included, so the line count survives the trip
        // through the clipboard.
        out += "\r\n";
        if (take != ColumnTake::Copy && to > from) DeleteText(b, from, to - from, line);
        // The search can start at from because the deletion removed only bytes from there on.
        // Everything before from is unchanged.
        const Pos lineFeed = b.chunks.findLineFeed(b.point, from, b.length());
        // With no further line feed this is the text's last line, and the loop stops even if
        // r.last is not reached yet.
        if (lineFeed < 0) break;
        lineStart = lineFeed + 1;
    }
    RestoreSlot(b, kGeneralSaveSlot, false);
    if (take != ColumnTake::Copy) {
        RepaintLines(b, r.first, r.last);
        // After a cut or delete no block remains.
        b.block.begin.pos = b.block.end.pos = -1;
    }
    return out;
}

ColumnShape MeasureColumnText(std::string_view text, bool utf8)
{
    ColumnShape shape;
    forEachColumnLine(text, [&](std::string_view line) {
        ++shape.lines;
        // In a UTF-8 text a line is as wide as its characters' columns.
        std::size_t width = line.size();
        if (utf8) {
            width = 0;
            const auto* s = reinterpret_cast<const unsigned char*>(line.data());
            for (std::size_t i = 0; i < line.size();) {
                char32_t code = s[i];
                // Bytes that don't form a longer sequence count as one column each.
                const int n = Utf8SequenceAt(s + i, line.size() - i, &code);
                width += n > 1 ? static_cast<std::size_t>(CharColumns(code)) : 1;
                // Advances at least one byte, so a result below 1 still moves the loop on.
                i += static_cast<std::size_t>(std::max(n, 1));
            }
        }
        // The shape's width is the widest line, capped at kMaxColumn. For example, "ab" and "abcd"
        // give 2 lines of width 4.
        shape.width = std::max(shape.width, static_cast<Column>(std::min<std::size_t>(width, kMaxColumn)));
    });
    return shape;
}

bool InsertColumnText(EditBuffer& b, std::string_view text)
{
    const ColumnShape shape = MeasureColumnText(text, b.utf8);
    // Empty text inserts nothing and counts as success.
    if (shape.lines == 0) return true;
    const Column column = b.cursor.column;
    const LineNo top = b.cursor.line;
    SaveSlot(b, kGeneralSaveSlot);
    const std::int64_t missing = static_cast<std::int64_t>(top) + shape.lines - 1 - b.lineCount;
    if (missing > 0) {
        const std::string_view eol = LineBreakBytes(b);
        std::string breaks;
        for (std::int64_t i = 0; i < missing; ++i) breaks.append(eol);
        // The breaks use the document's own line-break bytes. A refusal here returns before any
        // line of the text has been inserted.
        if (!InsertText(b, b.length(), breaks.data(), static_cast<std::int32_t>(breaks.size()), b.lineCount)) return false;
        RestoreSlot(b, kGeneralSaveSlot, false);
    }
    bool ok = true;
    bool first = true;
    BlockCorner begin;
    forEachColumnLine(text, [&](std::string_view line) {
        // Once a step has failed, the remaining lines are skipped.
        if (!ok) return;
        if (!first) {
            // The column is set both before and after NextLine so that each line starts at the top
            // line's column.
            b.cursor.column = column;
            if (!NextLine(b)) {
                ok = false;
                return;
            }
            b.cursor.column = column;
        }
        // FillToCursor pads a cursor standing beyond its line's end, so the slice lands in the
        // right column.
        CursorToColumn(b, 1);
        if (!FillToCursor(b)) {
            ok = false;
            return;
        }
        const Pos at = b.cursor.pos;
        // An empty line inserts nothing but still extends the block by one line.
        if (!line.empty() && !InsertText(b, at, line.data(), static_cast<std::int32_t>(line.size()), b.cursor.line)) {
            ok = false;
            return;
        }
        if (first) {
            begin = cursorCorner(b);
            // Saving again here replaces the earlier saved place, so the non-CursorAfterBlock path
            // returns the cursor to the first line.
            SaveSlot(b, kGeneralSaveSlot);
            first = false;
        }
        // The end column is begin plus the widest line's width, so the rectangle covers the whole
        // text. The end position is this line's own end.
        const BlockCorner end{at + static_cast<Pos>(line.size()), b.cursor.line, begin.column + shape.width};
        setBlock(b, begin, end);
    });
    // The cursor is sent to the block's end only when a line actually set a block.
    if (CurrentSettings().CursorAfterBlock && b.block.end.pos >= 0) {
        GotoPosition(b, b.block.end.pos, true, true);
    } else {
        RestoreSlot(b, kGeneralSaveSlot, false);
    }
    RequestRepaint(b);
    return ok;
}

bool InsertBlockText(EditBuffer& b, std::string_view text, bool asColumns)
{
    if (text.empty()) return true;
    // Everything the insertion does, padding included, falls into this one undo step.
    UndoGroup group(b);
    // In hexadecimal mode the text always goes in as bytes.
    if (asColumns && !b.hexMode) return InsertColumnText(b, text);
    if (!b.hexMode && !FillToCursor(b)) return false;
    const BlockCorner begin = cursorCorner(b);
    if (!InsertText(b, begin.pos, text.data(), static_cast<std::int32_t>(text.size()), begin.line)) return false;
    // The corner lies right after the text even between a carriage return
    // and its line feed, where the cursor never stands.
    BlockCorner end;
    end.pos = begin.pos + static_cast<Pos>(text.size());
    // The end line is counted from line feeds alone; a lone carriage return starts no line.
    end.line = begin.line + static_cast<LineNo>(std::count(text.begin(), text.end(), '\n'));
    end.column = b.hexMode ? 0 : std::min(ColumnOfPosition(b, LineStartOf(b, end.pos), end.pos), kMaxColumn);
    // The cursor goes to the end first, and is then either kept there and scrolled into view or
    // sent back to the begin.
    GotoPosition(b, end.pos, false, !b.hexMode);
    setBlock(b, begin, end);
    if (CurrentSettings().CursorAfterBlock) EnsureCursorVisible(b, false, false);
    else GotoPosition(b, begin.pos, false, !b.hexMode);
    RequestRepaint(b);
    return true;
}

bool InsertBlockText(EditBuffer& b, std::string_view text)
{
    return InsertBlockText(b, text, ColumnBlockMode(b));
}

std::string BlockText(EditBuffer& b)
{
    if (!HasBlock(b)) return {};
    if (ColumnBlockMode(b)) return ExtractColumnText(b, ColumnTake::Copy);
    // A normal block is its bytes from begin.pos up to end.pos.
    return bytesOf(b, b.block.begin.pos, b.block.end.pos);
}

int CopyBlockHere(EditBuffer& b)
{
    if (!HasBlock(b)) return 0;
    // The text is read before inserting, because the insertion shifts the block.
    const std::string text = BlockText(b);
    // A failed insertion still returns 1.
    InsertBlockText(b, text);
    return 1;
}

int MoveBlockHere(EditBuffer& b)
{
    if (!HasBlock(b)) return 0;
    if (ColumnBlockMode(b)) {
        const ColumnRect r = ColumnRectOf(b);
        // Into its own rectangle: nowhere to go.
        if (b.cursor.line >= r.first && b.cursor.line <= r.last && b.cursor.column >= r.left && b.cursor.column < r.right)
            return 1;
        UndoGroup group(b);
        // Cut and reinsert share one undo group. The cut shifts the cursor along with the text, so
        // the insertion lands where the cursor now stands.
        const std::string text = ExtractColumnText(b, ColumnTake::Cut);
        InsertColumnText(b, text);
        return 1;
    }
    // Inside the block: the bytes would be copied into themselves.
    if (b.cursor.pos > b.block.begin.pos && b.cursor.pos < b.block.end.pos) return 1;
    // The bytes are read before the deletion removes them.
    const std::string text = bytesOf(b, b.block.begin.pos, b.block.end.pos);
    UndoGroup group(b);
    if (!b.hexMode && !FillToCursor(b)) return 1;
    // A refused deletion returns with the text unchanged.
    if (!DeleteText(b, b.block.begin.pos, b.block.end.pos - b.block.begin.pos, b.block.begin.line)) return 1;
    // The deletion may have shifted the cursor's line start and column, so both are recomputed
    // before inserting.
    LineStartOfCursor(b);
    if (!b.hexMode) ColumnOfCursor(b);
    // The text is reinserted as bytes whatever the mode, and becomes the new block.
    InsertBlockText(b, text, false);
    if (!b.hexMode) ColumnOfCursor(b);
    return 1;
}

void MarkCurrentWord(EditBuffer& b)
{
    const WordSeparators seps(b);
    const Pos length = b.length();
    // CharAt gives 0 outside the text: both scans stop at the ends first.
    Pos begin = std::min(b.cursor.pos, length);
    while (begin > 0 && isWordByte(seps, CharAt(b, begin - 1))) --begin;
    // Example: in "foo bar" with the cursor at 5, begin scans back to 4 and end forward to 7,
    // giving "bar".
    Pos end = begin;
    while (end < length && isWordByte(seps, CharAt(b, end))) ++end;
    SaveSlot(b, kGeneralSaveSlot);
    // Repaints the old block's lines before it is replaced, and the new one's afterwards.
    RepaintBlock(b);
    const BlockCorner first = cornerAt(b, begin);
    const BlockCorner second = cornerAt(b, end);
    setBlock(b, first, second);
    RestoreSlot(b, kGeneralSaveSlot, false);
    RepaintBlock(b);
}

void MarkCurrentLine(EditBuffer& b)
{
    SaveSlot(b, kGeneralSaveSlot);
    RepaintBlock(b);
    const Pos start = b.cursor.lineStart;
    const Pos lineFeed = b.chunks.findLineFeed(b.point, start, b.length());
    // The block takes in the line feed and ends at the next line's start. On the last line it ends
    // at the text's end.
    const Pos next = lineFeed < 0 ? b.length() : lineFeed + 1;
    const BlockCorner first = cornerAt(b, start);
    const BlockCorner second = cornerAt(b, next);
    setBlock(b, first, second);
    RestoreSlot(b, kGeneralSaveSlot, false);
    RepaintBlock(b);
}

void MoveToBlockCorner(EditBuffer& b, bool end)
{
    const Pos pos = end ? b.block.end.pos : b.block.begin.pos;
    // A corner of -1 means there is no block, so the cursor stays.
    if (pos < 0) return;
    GotoPosition(b, pos, true, !b.hexMode);
    RequestRepaint(b);
}

}  // namespace tev
