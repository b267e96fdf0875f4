#include "commands/TypingCommands.h"

#include <algorithm>
#include <string>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/BlockMarking.h"
#include "commands/BufferHost.h"
#include "commands/CommandSupport.h"
#include "commands/CursorCommands.h"
#include "commands/HexCommands.h"
#include "commands/Paragraphs.h"

namespace tev {

namespace {

// Whether the cursor stands in a virtual column: at its line end, in a
// column beyond the end's own column.
bool inVirtualColumn(EditBuffer& b)
{
    if (b.hexMode || !IsLineEnd(b, b.cursor.pos)) return false;
    return b.cursor.column > ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos);
}

// Moves the cursor over `count` bytes just inserted at it, keeping its line
// and line start right (the inserted text may hold line breaks).
void advanceOverInserted(EditBuffer& b, std::int32_t count)
{
    if (!b.hexMode) {
        GotoPosition(b, b.cursor.pos + count, false, false);
        return;
    }
    // Hexadecimal mode may leave the cursor between a CR and its LF.
    const LineNo lineFeeds = b.chunks.countLineFeeds(b.point, b.cursor.pos, b.cursor.pos + count);
    b.cursor.pos += count;
    if (lineFeeds > 0) {
        b.cursor.line += lineFeeds;
        LineStartOfCursor(b);
    }
}

// Repaint after an edit on `line` that added (removed) line breaks.
void repaintEdit(EditBuffer& b, LineNo line, Pos lineStart, LineNo lineDelta)
{
    if (!WindowPaints(b)) return;
    if (lineDelta != 0) b.repaint.addChange(TextLine(line), TextPos(lineStart), LineDelta(lineDelta));
    b.repaint.addLines(line, std::max(line, b.cursor.line));
}

// The byte at pos is the first of a line break: the position after it.
Pos afterLineBreak(EditBuffer& b, Pos pos)
{
    return CharAt(b, pos) == kLineFeed ? pos + 1 : pos + 2;
}

// Bytes of a fill from column `from` up to `end`: with tabs, one tab per tab
// stop passed, then blanks.
std::int64_t fillLength(Column from, Column end, Column tabSize, bool useTabs)
{
    if (from >= end) return 0;
    const std::int64_t firstStop = (std::int64_t{from} + tabSize - 1) / tabSize * tabSize;
    if (!useTabs || firstStop >= end) return end - from;
    const std::int64_t tabs = 1 + (end - 1 - firstStop) / tabSize;
    const std::int64_t afterTabs = firstStop + (tabs - 1) * tabSize + 1;
    return tabs + (end - afterTabs);
}

// The bytes of the character at pos: in a UTF-8 text a whole valid
// sequence, otherwise (and for a byte outside any sequence) one.
std::int32_t characterLength(EditBuffer& b, Pos pos)
{
    if (!b.utf8) return 1;
    return std::max(1, Utf8SequenceAt(b.chunks, b.point, pos));
}

// The characters of typed bytes, as characterLength counts them.
std::int32_t charactersOf(const EditBuffer& b, std::string_view bytes)
{
    if (!b.utf8) return static_cast<std::int32_t>(bytes.size());
    std::int32_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); ++n)
        i += static_cast<std::size_t>(std::max(1, Utf8SequenceAt(s + i, bytes.size() - i)));
    return n;
}

}  // namespace

bool FillToColumn(EditBuffer& b, Column end, bool useTabs)
{
    end = std::min(end, kMaxColumn);
    const Column tabSize = EffectiveTabSize();
    // A far virtual column asks for a long fill: refused before it is built.
    const std::int64_t length = fillLength(b.cursor.column, end, tabSize, useTabs);
    if (length == 0) return true;
    if (!RoomToGrow(b, length)) return false;
    std::string fill;
    fill.reserve(static_cast<std::size_t>(length));
    for (Column k = b.cursor.column; k < end;) {
        const Column stop = (k + tabSize - 1) / tabSize * tabSize;  // the tab that starts in k ends before stop + 1
        if (useTabs && stop < end) {
            fill += '\t';
            k = stop + 1;
        } else {
            fill += ' ';
            ++k;
        }
    }
    if (!InsertText(b, b.cursor.pos, fill.data(), static_cast<std::int32_t>(fill.size()), b.cursor.line)) return false;
    b.cursor.pos += static_cast<Pos>(fill.size());
    ColumnOfCursor(b);
    return true;
}

bool FillToCursor(EditBuffer& b)
{
    CursorToColumn(b, 1);
    const Column wanted = b.cursor.column;
    ColumnOfCursor(b);
    if (FillToColumn(b, wanted, CurrentSettings().OptimalFill != 0)) return true;
    b.cursor.column = wanted;  // still in its virtual column
    return false;
}

void TypeText(EditBuffer& b, std::string_view bytes)
{
    const auto count = static_cast<std::int32_t>(bytes.size());
    const LineNo line = b.cursor.line;
    const Pos lineStart = b.cursor.lineStart;
    const bool virtualColumn = inVirtualColumn(b);
    const bool overwrite = !CurrentSettings().InsertMode;
    {
        UndoGroupIf group(b, virtualColumn || overwrite || CurrentSettings().WordWrap);
        if (virtualColumn && !FillToCursor(b)) return;
        if (overwrite) {
            // Overwrite replaces as many characters as it types, whatever
            // their bytes, on this line only: never its line end.
            const std::int32_t characters = charactersOf(b, bytes);
            std::int32_t n = 0;
            for (std::int32_t k = 0; k < characters && !IsLineEnd(b, b.cursor.pos + n); ++k)
                n += characterLength(b, b.cursor.pos + n);
            if (n > 0) DeleteText(b, b.cursor.pos, n, b.cursor.line);
        }
        if (!InsertText(b, b.cursor.pos, bytes.data(), count, b.cursor.line)) return;
        advanceOverInserted(b, count);
        if (!b.hexMode) ColumnOfCursor(b);
        if (!b.hexMode) WrapAfterEdit(b, true);
    }
    if (b.hexMode) RequestRepaint(b);
    else repaintEdit(b, line, lineStart, b.cursor.line - line);
}

bool BlockGoesWhenTyping(const EditBuffer& b)
{
    return !CurrentSettings().PersistentBlocks && HasBlock(b);
}

bool ClearBlockForTyping(EditBuffer& b)
{
    if (!BlockGoesWhenTyping(b)) return false;
    GotoPosition(b, b.block.begin.pos, true, !b.hexMode);
    DeleteBlock(b);
    return true;
}

bool TypableCharacter(const EditBuffer& b, std::int64_t c)
{
    if (!b.utf8 || b.hexMode) return c >= 0 && c <= 255;
    return c >= 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void TypeCharacter(EditBuffer& b, char32_t c)
{
    UndoGroupIf group(b, BlockGoesWhenTyping(b));
    ClearBlockForTyping(b);
    if (b.hexMode) {
        HexTypeCharacter(b, static_cast<unsigned char>(c));
        return;
    }
    std::string bytes;
    if (b.utf8) AppendUtf8(bytes, c);
    else bytes += static_cast<char>(c);
    TypeText(b, bytes);
}

void TabCommand(EditBuffer& b)
{
    UndoGroupIf group(b, BlockGoesWhenTyping(b));
    ClearBlockForTyping(b);
    if (CurrentSettings().UseTabChar) {
        TypeText(b, "\t");
        return;
    }
    // Blanks up to the next tab stop, also across the gap of a virtual column.
    const Column column = b.cursor.column;
    const Column stop = NextTabColumn(column);
    ColumnOfCursor(b);
    if (!FillToColumn(b, stop, false)) {
        b.cursor.column = column;
        return;
    }
    RepaintLines(b, b.cursor.line, b.cursor.line);
    ColumnOfCursor(b);
}

bool BreakLine(EditBuffer& b)
{
    UndoGroupIf outer(b, BlockGoesWhenTyping(b));
    ClearBlockForTyping(b);
    // On an empty line the cursor's column, virtual or not, is the indentation to keep.
    const Column candidate = IsLineEnd(b, b.cursor.lineStart) ? b.cursor.column : 0;
    LineNo oldLine;
    Pos oldLineStart;
    {
        UndoGroup group(b);
        if (!InsertLineBreak(b, b.cursor.pos, b.cursor.line)) return false;
        ColumnHome(b);
        CursorToColumn(b, 1);
        oldLine = b.cursor.line;
        oldLineStart = b.cursor.lineStart;

        Column indentation = 0;
        if (CurrentSettings().AutoIndent) {
            if (candidate > 0) {
                indentation = candidate - 1;
            } else {
                Column col = 1;
                for (Pos p = oldLineStart; !IsLineEnd(b, p); ++p) {
                    const unsigned char c = CharAt(b, p);
                    if (c != ' ' && c != kTab) break;
                    const Column next = c == kTab ? NextTabColumn(col) : col + 1;
                    if (next > kMaxColumn) break;
                    col = next;
                }
                indentation = col - 1;
            }
        }
        NextLine(b);
        b.cursor.column = 1;
        // An empty new line gets its indentation as a virtual column: no
        // blanks are stored until something is typed there.
        if (indentation == 0 || IsLineEnd(b, b.cursor.pos)) b.cursor.column = indentation + 1;
        else FillToColumn(b, indentation + 1, CurrentSettings().OptimalFill != 0);
    }
    const bool paint = WindowPaints(b);
    if (b.cursor.line - b.view.topLine >= WindowRows(b)) ScrollLines(b, 1, paint);
    repaintEdit(b, oldLine, oldLineStart, 1);
    return true;
}

void InsertNewLineCommand(EditBuffer& b)
{
    UndoGroupIf group(b, BlockGoesWhenTyping(b));
    ClearBlockForTyping(b);
    if (!BreakLine(b)) return;
    LinesUp(b, 1);
    LineEnd(b);
    CursorToColumn(b, 1);
}

int DeleteAtCursor(EditBuffer& b)
{
    if (ClearBlockForTyping(b)) return 1;
    if (inVirtualColumn(b)) return 0;
    const Pos pos = b.cursor.pos;
    if (pos >= b.length()) return 0;
    const bool lineBreak = IsLineEnd(b, pos);
    const Pos count = lineBreak ? afterLineBreak(b, pos) - pos : characterLength(b, pos);
    DeleteText(b, pos, count, b.cursor.line);
    repaintEdit(b, b.cursor.line, b.cursor.lineStart, lineBreak ? -1 : 0);
    return 1;
}

void DeleteLeft(EditBuffer& b)
{
    if (ClearBlockForTyping(b)) return;
    if (inVirtualColumn(b)) {
        // Left of a virtual column is blank space: only the cursor moves.
        ColumnLeft(b);
        CursorToColumn(b, 2);
        return;
    }
    if (b.cursor.pos == 0) return;
    if (b.cursor.pos == b.cursor.lineStart) {
        // Join with the line above by deleting its line break (both bytes
        // of a CR LF), however long that line is.
        const Pos lineStart = b.cursor.lineStart;
        PrevLine(b);
        if (b.cursor.line < b.view.topLine) ScrollLines(b, -1, WindowPaints(b));
        const Pos lineFeed = lineStart - 1;
        const Pos breakStart =
            lineFeed > b.cursor.lineStart && CharAt(b, lineFeed - 1) == kCarriageReturn ? lineFeed - 1 : lineFeed;
        b.cursor.pos = breakStart;
        DeleteText(b, breakStart, lineStart - breakStart, b.cursor.line);
        ColumnOfCursor(b);
        repaintEdit(b, b.cursor.line, b.cursor.lineStart, -1);
        return;
    }
    ColumnLeft(b);
    CursorToColumn(b, 2);
    DeleteAtCursor(b);
}

void DeleteWordCommand(EditBuffer& b)
{
    const Pos start = b.cursor.pos;
    if (start >= b.length()) return;
    const WordSeparators separators(b);
    const unsigned char first = CharAt(b, start);
    const bool word = !separators.contains(first);
    // A word goes with the rest of its word; a separator with the run of
    // that same separator, so a line break takes the empty lines after it.
    auto sameClass = [&](unsigned char c) { return word ? !separators.contains(c) : c == first; };
    Pos end = start;
    while (end < b.length() && sameClass(CharAt(b, end))) end = IsLineEnd(b, end) ? afterLineBreak(b, end) : end + 1;
    end = std::min(end, b.length());
    if (end <= start) return;
    const LineNo line = b.cursor.line;
    const LineNo linesBefore = b.lineCount;
    DeleteText(b, start, end - start, line);
    ColumnOfCursor(b);
    repaintEdit(b, line, b.cursor.lineStart, b.lineCount - linesBefore);
}

void DeleteLineCommand(EditBuffer& b)
{
    const Pos start = b.cursor.lineStart;
    const LineNo line = b.cursor.line;
    const bool lastLine = b.cursor.line >= b.lineCount;
    // The line with its line break; the last line has none, so only its
    // content goes there.
    const Pos end = lastLine ? b.length() : LineEndOf(b, start) + 1;
    b.cursor.pos = start;
    b.cursor.column = 1;
    if (end > start) DeleteText(b, start, end - start, line);
    ColumnOfCursor(b);
    repaintEdit(b, line, start, lastLine ? 0 : -1);
}

void DeleteToLineEnd(EditBuffer& b)
{
    if (inVirtualColumn(b)) return;
    Pos end = LineEndOf(b, b.cursor.pos);
    if (end < b.length() && end > b.cursor.pos && CharAt(b, end - 1) == kCarriageReturn) --end;
    if (end > b.cursor.pos) DeleteText(b, b.cursor.pos, end - b.cursor.pos, b.cursor.line);
    RepaintLines(b, b.cursor.line, b.cursor.line);
    ColumnOfCursor(b);
}

void InsertStringCommand(EditBuffer& b, std::string_view text)
{
    TypeText(b, text);
    EnsureCursorVisible(b, false, false);  // the whole window is painted anyway
    RequestRepaint(b);
}

}  // namespace tev
