// The commands that work on a marked block inside its document: copying
// and moving it to the cursor, marking a word or a line, the block kind
// switches, and the column text that column blocks travel as.
//
// Column text: one line per line of the column block, each followed by a
// carriage return and line feed. Text inserted as a column block may end
// its lines with a line feed alone too (text from a file, from another
// program); a final line break does not start another line.
#pragma once

#include <string>
#include <string_view>

#include "text/EditBuffer.h"

namespace tev {

// Column blocks are in force: the setting is on and the document is not in
// hexadecimal mode (where every block is a run of bytes).
bool ColumnBlockMode(const EditBuffer& b);

// The rectangle of a column block with its corners in order, whichever
// way it was marked.
struct ColumnRect {
    LineNo first = 0;
    LineNo last = 0;
    Column left = 0;   // first column inside
    Column right = 0;  // first column after
};
ColumnRect ColumnRectOf(const EditBuffer& b);

enum class ColumnTake { Copy, Cut, Delete };
// The column text of the block. Cut and Delete remove the rectangle from
// the text, and the block with it; Copy leaves both. The cursor stays
// where it was (shifted by the deletions).
std::string ExtractColumnText(EditBuffer& b, ColumnTake take);

// Lines and width of a text to be inserted as a column block.
struct ColumnShape {
    std::int32_t lines = 0;
    Column width = 0;
};
ColumnShape MeasureColumnText(std::string_view text, bool utf8);

// Inserts the text as a column block with its top left corner at the
// cursor, appending the lines the text needs below the last one; the
// inserted rectangle becomes the block. False when the store refused a
// change (the inserted part stays, inside the caller's undo group).
bool InsertColumnText(EditBuffer& b, std::string_view text);

// Inserts a text at the cursor as the new block: as a column block in
// column mode, else as bytes (a cursor in a virtual column is filled up to
// first). With CursorAfterBlock the cursor ends after it. One undo step.
bool InsertBlockText(EditBuffer& b, std::string_view text);
// The same with the kind given: a column block pasted back from the
// clipboard stays one whatever the setting.
bool InsertBlockText(EditBuffer& b, std::string_view text, bool asColumns);

// The block's text: the column text in column mode, else its bytes.
// Empty without a block.
std::string BlockText(EditBuffer& b);

// CopyBlock and MoveBlock: the block to the cursor. Moving a block into
// itself leaves everything as it was. 0 without a block.
int CopyBlockHere(EditBuffer& b);
int MoveBlockHere(EditBuffer& b);

// MarkWord and MarkLine; the cursor stays.
void MarkCurrentWord(EditBuffer& b);
void MarkCurrentLine(EditBuffer& b);

// MoveToBlock and MoveToBlockEnd.
void MoveToBlockCorner(EditBuffer& b, bool end);

}  // namespace tev
