// Cursor motion and byte editing in hexadecimal mode. A row shows 16
// bytes; the cursor is a byte position, in the digits column (on the high
// or the low digit) or in the character column. The cursor's line and line
// start are kept right while it moves, for the status line and for the
// return to text mode.
#pragma once

#include "text/EditBuffer.h"
#include "commands/CommandCatalogue.h"

namespace tev {

int RowDown(EditBuffer& b);
int RowUp(EditBuffer& b);
int RowsDown(EditBuffer& b, std::int32_t n);
int RowsUp(EditBuffer& b, std::int32_t n);
int ByteRight(EditBuffer& b);
int ByteLeft(EditBuffer& b);
int NibbleRight(EditBuffer& b);
int NibbleLeft(EditBuffer& b);
int HexPageDown(EditBuffer& b);
int HexPageUp(EditBuffer& b);
int HexDocStart(EditBuffer& b);
int HexDocEnd(EditBuffer& b);

// Runs one of the Cursor commands in hexadecimal mode (line and word
// commands do nothing there).
void RunHexMotion(EditBuffer& b, CommandId motion, std::int32_t rows);

// Enters hexadecimal mode (top row on the cursor, character column) or
// leaves it (the cursor back on a text position with its column).
void ToggleHexMode(EditBuffer& b);
// Tab: between the digits and the character column.
void SwitchHexColumn(EditBuffer& b);

// Typing a character: in the digits column a hexadecimal digit replaces
// the digit under the cursor (other characters are ignored); in the
// character column the character is the byte.
void HexTypeCharacter(EditBuffer& b, unsigned char c);
void HexDelete(EditBuffer& b);
void HexBackSpace(EditBuffer& b);

}  // namespace tev
