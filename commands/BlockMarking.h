// The block as the cursor commands and typing see it: marking its corners,
// dragging a corner with the Mark commands, hiding it, and deleting it.
//
// A block is a normal block (the bytes from block.begin.pos up to
// block.end.pos) or, with ColumnBlocks on, the rectangle between the corners'
// lines and display columns. No block: a corner position of -1. An empty
// block (begin = end) counts as none for the commands that need a block.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

// The cursor as it was before a Mark command moved it.
struct MarkStart {
    Pos pos = 0;
    LineNo line = 0;
    Column column = 0;
};

bool HasBlock(const EditBuffer& b);  // a non-empty block

MarkStart BeginMark(const EditBuffer& b);
// After the motion of a Mark command: a cursor that did not start on a
// corner of the block starts a new block where it stood; then the corner
// it started on follows it.
void FinishMark(EditBuffer& b, const MarkStart& start);
// Moves the corner that was at the anchor to the cursor.
void ExtendBlock(EditBuffer& b);

void BeginBlockHere(EditBuffer& b);
void EndBlockHere(EditBuffer& b);
void ToggleBlockHidden(EditBuffer& b);
// Deletes the block's text (in column mode its rectangle) as one undo step
// and leaves an empty block at the cursor. 0 without a block.
int DeleteBlock(EditBuffer& b);
// Collapses a non-empty block to an empty one at its begin corner.
void CollapseBlock(EditBuffer& b);

// Repaints the lines of the block (rows in hexadecimal mode).
void RepaintBlock(EditBuffer& b);

}  // namespace tev
