// What one screen row shows: the display characters and the colour
// attribute of every display column in the window, for a text line or a
// hex row. Pure: no toolkit, read through a reader of its own under the
// document's lock. The Qt painter draws runs of equal attribute from it.
// A text row holds the window's columns only, from its left column on, so
// that a row of a line of any length costs what the window shows (and a
// walk to the left column that skips whole chunks without tabs).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "text/BufferState.h"
#include "text/LineColumns.h"
#include "text/TextChunk.h"
#include "text/Types.h"

namespace tev {
class SyntaxWatcher;
}

namespace tev {

// Attribute byte: foreground colour index in bits 0-3, background in bits
// 4-7. Equal halves mean "that foreground on the text background".
using Attr = std::uint8_t;
constexpr Attr MakeAttr(int fg, int bg) { return static_cast<Attr>((fg & 15) | ((bg & 15) << 4)); }

constexpr unsigned char kTabMark = 0xFA;  // shown for a tab while tabs are shown
// The tab mark in a UTF-8 row: the character the PC code pages show for it.
constexpr char32_t kTabMarkGlyph = 0x00B7;
// Display columns of a line that syntax colours reach; further right the
// text keeps the text colour.
constexpr int kSyntaxColumns = 10000;

struct RowRange {
    Pos start;  // first position
    Pos end;    // one past the last position
    Attr attr;
};

struct RowStyle {
    Attr text = MakeAttr(7, 0);
    Attr block = MakeAttr(0, 7);
    Attr highlight = MakeAttr(0, 1);
    Attr error = MakeAttr(0, 2);
    int tabSize = 8;
    bool showTabs = false;
    bool syntaxHighlighting = false;
    bool columnBlocks = false;  // the setting; the row context says what is in force
    // The document is read as UTF-8 (EditBuffer::utf8): a cell per
    // character, two for a wide one.
    bool utf8 = false;
};

// Everything about the document that decides a row's colours.
struct RowContext {
    Column leftColumn = 0;       // columns scrolled out to the left
    int visibleColumns = 80;     // window width in characters
    ColumnAnchor anchor;         // the buffer's column anchor; used for the line it serves
    // The document's block (no block: a corner position of -1), with
    // `column` set while column blocks are in force.
    Block block;
    Pos highlightStart = 0;      // the search highlight, while a search runs
    std::int32_t highlightLength = 0;
    bool searchRunning = false;
    bool errorLine = false;      // the line has an entry in the error list
    std::span<const RowRange> ranges;  // multi-line ranges overlapping the line
    // Colours a display line by the document's syntax tables; it is given
    // the row's text, which starts at the window's left column.
    std::function<void(const unsigned char* text, Attr* attrs, int length)> highlightLine;
    // The document's syntax definition and multi-line ranges, when it has
    // one (read under the document's lock). Its lines are coloured whole,
    // from their first column, whatever part the window shows.
    const SyntaxWatcher* syntax = nullptr;
};

// What a row of a UTF-8 text holds in the cell after a wide character's
// first: the character is drawn once, from its first cell.
constexpr char32_t kWideContinuation = 0x110000;
// The byte a UTF-8 row's text holds for a cell of a character beyond
// ASCII: no separator, so the syntax tables see such a character as part
// of a word, and no keyword or delimiter of ASCII text.
constexpr unsigned char kNonAsciiCell = 0xFF;

// Index 0 of a text row's text and attributes is display column
// leftColumn + 1, the window's first; index 0 of a hex row is column 0.
struct Row {
    // Display characters, at least one: bytes of the code page, or for a
    // UTF-8 text the ASCII bytes as they are and kNonAsciiCell for every
    // cell of another character.
    std::string text;
    // For a UTF-8 text only, one per cell of `text`: the character to draw
    // there (a byte below 0x80 is drawn as the code page draws it,
    // kReplacementGlyph stands for a byte outside any valid sequence), or
    // kWideContinuation. Empty for a single-byte text and a hex row.
    std::u32string chars;
    std::vector<Attr> attrs;  // one per column, up to the right edge of the window
    Pos next = 0;             // start of the next line (text length + 1 at the end)
};

// Builds the row of the line that starts at lineStart (line number `line`).
Row BuildTextRow(TextReader& reader, Pos length, Pos lineStart, LineNo line, const RowStyle& style, const RowContext& ctx);

// Columns of a hex row: label 0-4, blanks 5-7, digits 8-55, blanks 56-58,
// characters 59-74.
constexpr int kHexDigitsColumn = 8;
constexpr int kHexCharsColumn = 59;
constexpr int kHexRowWidth = 75;

// The 16 bytes from `start`; `rowIndex` counts rows from the first shown
// (the label is its offset, rowIndex * 16).
Row BuildHexRow(TextReader& reader, Pos length, Pos start, int rowIndex, const RowStyle& style, const RowContext& ctx);

struct ColourPair {
    int foreground;
    int background;
};
// The colours an attribute is drawn in: equal halves draw that foreground
// on the text background.
ColourPair ResolveColours(Attr a, Attr text);

}  // namespace tev
