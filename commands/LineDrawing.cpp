#include "commands/LineDrawing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <string>

#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/CommandSupport.h"
#include "commands/CursorCommands.h"
#include "commands/TypingCommands.h"

namespace tev {

namespace {

constexpr unsigned char kNone = 1;  // a neighbour that does not exist: in no set

using ByteList = std::initializer_list<unsigned char>;

bool in(ByteList set, unsigned char c)
{
    return std::find(set.begin(), set.end(), c) != set.end();
}

// Bytes that connect towards the cursor from each side.
constexpr ByteList kLeftSingle{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xD0, 0xD2, 0xD3, 0xD6, 0xD7, 0xDA};
constexpr ByteList kRightSingle{0xB4, 0xB6, 0xB7, 0xBD, 0xBF, 0xC1, 0xC2, 0xC4, 0xC5, 0xD0, 0xD7, 0xD9};
constexpr ByteList kUpSingle{0xB4, 0xB3, 0xB5, 0xB8, 0xBF, 0xC2, 0xC3, 0xC5, 0xD1, 0xD5, 0xD8, 0xDA};
constexpr ByteList kDownSingle{0xB3, 0xB4, 0xB5, 0xBE, 0xC0, 0xC1, 0xC3, 0xC5, 0xC6, 0xCF, 0xD4, 0xD8, 0xD9};
constexpr ByteList kLeftDouble{0xC6, 0xC9, 0xC8, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD5, 0xD8};
constexpr ByteList kRightDouble{0xB5, 0xB8, 0xB9, 0xBB, 0xBC, 0xBE, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF, 0xD1, 0xD8};
constexpr ByteList kUpDouble{0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xC7, 0xC9, 0xCB, 0xCC, 0xCE, 0xD2, 0xD6, 0xD7};
constexpr ByteList kDownDouble{0xB6, 0xB9, 0xBA, 0xBC, 0xBD, 0xC7, 0xC8, 0xCA, 0xCC, 0xCE, 0xD3, 0xD0, 0xD7};

int kindOf(unsigned char c, ByteList single, ByteList dbl, bool vertical, int style)
{
    if (style == kDrawAscii) return c == '+' || c == (vertical ? '|' : '-') ? 3 : 0;
    if (in(single, c)) return 1;
    if (in(dbl, c)) return 2;
    return 0;
}

// An entry of a stroke's table: the kinds of its three neighbours (in the
// order the table names them) and the byte drawn.
struct Entry {
    int a, b, c;
    unsigned char byte;
};
using Table = std::initializer_list<Entry>;

// DrawRight: L U D; DrawLeft: R U D; DrawUp: L R D; DrawDown: L R U.
constexpr Table kRightSingleTable{{1, 2, 2, 0xD7}, {1, 1, 1, 0xC5}, {1, 2, 0, 0xD0}, {1, 0, 2, 0xD2},
                                  {1, 1, 0, 0xC1}, {1, 0, 1, 0xC2}, {0, 1, 1, 0xC3}, {0, 2, 2, 0xC7},
                                  {0, 2, 0, 0xD3}, {0, 1, 0, 0xC0}, {0, 0, 2, 0xD6}, {0, 0, 1, 0xDA}};
constexpr Table kLeftSingleTable{{1, 1, 1, 0xC5}, {1, 2, 2, 0xD7}, {1, 1, 0, 0xC1}, {1, 2, 0, 0xD0},
                                 {1, 0, 1, 0xC2}, {1, 0, 2, 0xD2}, {0, 1, 1, 0xB4}, {0, 2, 2, 0xB6},
                                 {0, 1, 0, 0xD9}, {0, 2, 0, 0xBD}, {0, 0, 1, 0xBF}, {0, 0, 2, 0xB7}};
constexpr Table kUpSingleTable{{1, 1, 1, 0xC5}, {2, 2, 1, 0xD8}, {1, 1, 0, 0xC1}, {2, 2, 0, 0xCF},
                               {1, 0, 1, 0xB4}, {2, 0, 1, 0xB5}, {0, 1, 1, 0xC3}, {0, 2, 1, 0xC6},
                               {1, 0, 0, 0xD9}, {2, 0, 0, 0xBE}, {0, 1, 0, 0xC0}, {0, 2, 0, 0xD4}};
constexpr Table kDownSingleTable{{1, 1, 1, 0xC5}, {2, 2, 1, 0xD8}, {1, 1, 0, 0xC2}, {2, 2, 0, 0xD1},
                                 {1, 0, 1, 0xB4}, {2, 0, 1, 0xB5}, {0, 1, 1, 0xC3}, {0, 2, 1, 0xC6},
                                 {1, 0, 0, 0xBF}, {2, 0, 0, 0xB8}, {0, 1, 0, 0xDA}, {0, 2, 0, 0xD5}};
constexpr Table kRightDoubleTable{{2, 2, 2, 0xCE}, {2, 1, 1, 0xD8}, {2, 1, 0, 0xCF}, {2, 0, 1, 0xD1},
                                  {2, 2, 0, 0xCA}, {2, 0, 2, 0xCB}, {0, 2, 2, 0xCC}, {0, 1, 1, 0xC6},
                                  {0, 2, 0, 0xC8}, {0, 1, 0, 0xD4}, {0, 0, 2, 0xC9}, {0, 0, 1, 0xD5}};
constexpr Table kLeftDoubleTable{{2, 2, 2, 0xCE}, {2, 1, 1, 0xD8}, {2, 2, 0, 0xCA}, {2, 1, 0, 0xCF},
                                 {2, 0, 2, 0xCB}, {2, 0, 1, 0xD1}, {0, 2, 2, 0xB9}, {0, 1, 1, 0xB5},
                                 {0, 2, 0, 0xBC}, {0, 1, 0, 0xBE}, {0, 0, 2, 0xBB}, {0, 0, 1, 0xB8}};
constexpr Table kUpDoubleTable{{2, 2, 2, 0xCE}, {1, 1, 2, 0xD7}, {2, 2, 0, 0xCA}, {1, 1, 0, 0xD0},
                               {2, 0, 2, 0xB9}, {1, 0, 2, 0xB6}, {0, 2, 2, 0xCC}, {0, 1, 2, 0xC7},
                               {2, 0, 0, 0xBC}, {1, 0, 0, 0xBD}, {0, 2, 0, 0xC8}, {0, 1, 0, 0xD3}};
constexpr Table kDownDoubleTable{{2, 2, 2, 0xCE}, {1, 1, 2, 0xD7}, {2, 2, 0, 0xCB}, {1, 1, 0, 0xD2},
                                 {2, 0, 2, 0xB9}, {1, 0, 2, 0xB6}, {0, 2, 2, 0xCC}, {0, 1, 2, 0xC7},
                                 {2, 0, 0, 0xBB}, {1, 0, 0, 0xB8}, {0, 2, 0, 0xC9}, {0, 1, 0, 0xD6}};

// The box-drawing characters of the PC code pages (bytes B3 to DA) in
// Unicode: what a UTF-8 document holds where a single-byte one holds the
// byte, so that strokes are read back as the lines they are.
constexpr unsigned char kFirstBoxByte = 0xB3;
constexpr char32_t kBoxCharacters[] = {
    0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,  // B3-BC
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E,  // BD-C6
    0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,  // C7-D0
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,  // D1-DA
};

// The bytes of the character at pos: a whole valid sequence in a UTF-8
// document, otherwise one.
std::int32_t characterLength(EditBuffer& b, Pos pos)
{
    if (!b.utf8) return 1;
    return std::max(1, Utf8SequenceAt(b.chunks, b.point, pos));
}

// The code page byte a character stands for in the neighbour sets: the
// byte itself in a single-byte document; in UTF-8 an ASCII character or a
// box-drawing character's byte, and 0 (in no set) for any other.
unsigned char drawingByteAt(EditBuffer& b, Pos pos)
{
    if (!b.utf8) return CharAt(b, pos);
    char32_t code = 0;
    if (Utf8SequenceAt(b.chunks, b.point, pos, &code) == 0) return 0;  // a stray byte
    if (code < 0x80) return static_cast<unsigned char>(code);
    for (std::size_t i = 0; i < std::size(kBoxCharacters); ++i)
        if (kBoxCharacters[i] == code) return static_cast<unsigned char>(kFirstBoxByte + i);
    return 0;
}

// The bytes that draw a chosen code page byte in the document.
std::string drawnBytes(const EditBuffer& b, unsigned char byte)
{
    std::string out;
    if (b.utf8 && byte >= kFirstBoxByte && byte < kFirstBoxByte + std::size(kBoxCharacters))
        AppendUtf8(out, kBoxCharacters[byte - kFirstBoxByte]);
    else
        out += static_cast<char>(byte);
    return out;
}

// What stands at display column `column` of the line starting at
// lineStart (the tab or wide character that covers it); kNone beyond the
// line's end.
unsigned char byteAtColumn(EditBuffer& b, Pos lineStart, Column column)
{
    const LinePlace at = PlaceOfColumn(b.chunks, b.point, LinePlace{lineStart, 1}, column, ColumnRulesOf(b));
    if (at.pos >= b.length() || IsLineEnd(b, at.pos)) return kNone;
    return drawingByteAt(b, at.pos);
}

DrawNeighbours neighbours(EditBuffer& b, int style)
{
    const Pos pos = b.cursor.pos;
    const bool virtualColumn = IsLineEnd(b, pos) && ColumnOfPosition(b, b.cursor.lineStart, pos) < b.cursor.column;
    unsigned char left = kNone;
    unsigned char right = kNone;
    if (!virtualColumn) {
        if (pos > 0) left = drawingByteAt(b, b.utf8 ? CharacterStart(b.chunks, b.point, pos - 1) : pos - 1);
        const Pos next = pos + characterLength(b, pos);
        if (!IsLineEnd(b, pos) && next < b.length()) right = drawingByteAt(b, next);
    }
    unsigned char up = kNone;
    unsigned char down = kNone;
    if (b.cursor.line > 1) up = byteAtColumn(b, LineStartOf(b, b.cursor.lineStart - 1), b.cursor.column);
    if (b.cursor.line < b.lineCount) {
        const Pos lf = LineEndOf(b, b.cursor.lineStart);
        down = byteAtColumn(b, lf + 1, b.cursor.column);
    }
    DrawNeighbours n;
    n.left = kindOf(left, kLeftSingle, kLeftDouble, false, style);
    n.right = kindOf(right, kRightSingle, kRightDouble, false, style);
    n.up = kindOf(up, kUpSingle, kUpDouble, true, style);
    n.down = kindOf(down, kDownSingle, kDownDouble, true, style);
    return n;
}

unsigned char lookUp(Table table, int a, int b, int c, unsigned char plain)
{
    for (const Entry& e : table)
        if (e.a == a && e.b == b && e.c == c) return e.byte;
    return plain;
}

// Overwrites the character under the cursor (inserts at a line end, after
// filling a free column with spaces) with the drawn byte's character and
// steps over it.
bool putByte(EditBuffer& b, unsigned char byte)
{
    CursorToColumn(b, 1);
    const Column wanted = b.cursor.column;
    const Column reached = ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos);
    if (reached < wanted) {
        b.cursor.column = reached;
        if (!FillToColumn(b, wanted, false)) return false;
    }
    const std::string bytes = drawnBytes(b, byte);
    const auto count = static_cast<std::int32_t>(bytes.size());
    if (IsLineEnd(b, b.cursor.pos)) {
        if (!InsertText(b, b.cursor.pos, bytes.data(), count, b.cursor.line)) return false;
    } else if (!OverwriteText(b, b.cursor.pos, bytes.data(), characterLength(b, b.cursor.pos), count, b.cursor.line)) {
        return false;
    }
    b.cursor.pos += count;
    ColumnOfCursor(b);
    return true;
}

}  // namespace

unsigned char DrawCharacter(DrawDirection direction, int style, const DrawNeighbours& n)
{
    const bool horizontal = direction == DrawDirection::Right || direction == DrawDirection::Left;
    if (style == kDrawAsterisk) return '*';
    if (style == kDrawAscii) {
        if (horizontal) return n.up == 3 || n.down == 3 ? '+' : '-';
        return n.left == 3 || n.right == 3 ? '+' : '|';
    }
    const bool dbl = style == kDrawDouble;
    switch (direction) {
    case DrawDirection::Right: return lookUp(dbl ? kRightDoubleTable : kRightSingleTable, n.left, n.up, n.down, dbl ? 0xCD : 0xC4);
    case DrawDirection::Left: return lookUp(dbl ? kLeftDoubleTable : kLeftSingleTable, n.right, n.up, n.down, dbl ? 0xCD : 0xC4);
    case DrawDirection::Up: return lookUp(dbl ? kUpDoubleTable : kUpSingleTable, n.left, n.right, n.down, dbl ? 0xBA : 0xB3);
    case DrawDirection::Down: return lookUp(dbl ? kDownDoubleTable : kDownSingleTable, n.left, n.right, n.up, dbl ? 0xBA : 0xB3);
    }
    return '*';
}

void DrawStroke(EditBuffer& b, DrawDirection direction, int style)
{
    if (style < kDrawSingle || style > kDrawAsterisk) style = kDrawSingle;
    UndoGroup group(b);
    const Column column = b.cursor.column;
    if (direction == DrawDirection::Up && b.cursor.line == 1) {
        // A new first line for the stroke to go up into: the character is
        // drawn where the cursor stands, now on line 2.
        if (!InsertLineBreak(b, 0, 1)) return;
        b.cursor.column = column;
        CursorToColumn(b, 1);
    } else if (direction == DrawDirection::Down && b.cursor.line == b.lineCount) {
        if (!InsertLineBreak(b, b.length(), b.lineCount)) return;
    }
    const DrawNeighbours n = neighbours(b, style);
    if (!putByte(b, DrawCharacter(direction, style, n))) return;
    switch (direction) {
    case DrawDirection::Right: break;
    case DrawDirection::Left:
        b.cursor.column = std::max<Column>(1, column - 1);
        CursorToColumn(b, 1);
        break;
    case DrawDirection::Up:
        b.cursor.column = column;
        if (!LinesUp(b, 1)) CursorToColumn(b, 1);
        break;
    case DrawDirection::Down:
        b.cursor.column = column;
        if (!LinesDown(b, 1)) CursorToColumn(b, 1);
        break;
    }
    RepaintLines(b, std::max<LineNo>(1, b.cursor.line - 1), b.cursor.line + 1);
}

int FrameBlock(EditBuffer& b, int style)
{
    if (!HasBlock(b)) return 0;
    const ColumnRect r = ColumnRectOf(b);
    const Column w = r.right - r.left;
    const LineNo h = r.last - r.first;
    if (w < 1) return 0;
    UndoGroup group(b);
    GotoLine(b, r.first, false);
    const auto at = [&](Column column) {
        b.cursor.column = column;
        CursorToColumn(b, 1);
    };
    at(r.left);
    for (Column i = 0; i + 1 < w; ++i) DrawStroke(b, DrawDirection::Right, style);
    const Column rightEdge = b.cursor.column;
    for (LineNo i = 0; i < h; ++i) {
        at(rightEdge);
        DrawStroke(b, DrawDirection::Down, style);
    }
    at(rightEdge);
    for (Column i = 0; i + 1 < w; ++i) DrawStroke(b, DrawDirection::Left, style);
    for (LineNo i = 0; i < h; ++i) {
        at(r.left);
        DrawStroke(b, DrawDirection::Up, style);
    }
    at(r.left);
    DrawStroke(b, DrawDirection::Right, style);
    RequestRepaint(b);
    return 1;
}

}  // namespace tev
