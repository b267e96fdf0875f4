// Box drawing with the cursor and frames around column blocks, in the
// line-drawing characters of the PC code pages (single and double lines),
// in ASCII (+ - |) or in asterisks; a UTF-8 document gets the same lines
// as Unicode box-drawing characters. Each drawn character overwrites the
// character under the cursor (a line end is never overwritten, a free
// column is filled with spaces first) and joins up with the lines already
// around it.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

enum class DrawDirection { Right, Left, Up, Down };

// Styles of the FrameDrawStyle setting.
constexpr int kDrawSingle = 1;
constexpr int kDrawDouble = 2;
constexpr int kDrawAscii = 3;
constexpr int kDrawAsterisk = 4;

// The neighbour kinds the drawn character joins: 0 none, 1 single line,
// 2 double line, 3 an ASCII line.
struct DrawNeighbours {
    int left = 0, right = 0, up = 0, down = 0;
};
// The character a stroke in `direction` draws among those neighbours, as
// a code page byte.
unsigned char DrawCharacter(DrawDirection direction, int style, const DrawNeighbours& n);

// One stroke at the cursor, then the cursor moves on in its direction.
// The style is passed in; insert mode and the fill settings do not apply.
void DrawStroke(EditBuffer& b, DrawDirection direction, int style);
// Draws a frame along the edges of the block's rectangle, whichever way it
// was marked; nothing without a block. One undo step.
int FrameBlock(EditBuffer& b, int style);

}  // namespace tev
