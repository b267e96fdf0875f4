// Blocks to and from the clipboard, through the shell (platform/Shell.h):
// copy, cut, append and paste. A column block travels as its column text
// and is marked as a column block, so that pasting it back keeps its
// shape.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

// Copies the block to the clipboard, after the clipboard's text with
// `append`. 0 without a block, or when the clipboard refused the text
// (a beep tells the user).
int BlockToClipboard(EditBuffer& b, bool append);
// The same, then the block is deleted as one undo step; nothing is deleted
// when the clipboard refused the text.
int CutBlockToClipboard(EditBuffer& b, bool append);
// Inserts the clipboard's text at the cursor as the new block: as a column
// block in column mode or when it was one. Nothing without a text.
int PasteBlockFromClipboard(EditBuffer& b);
// While one lives (main thread), PasteBlockFromClipbrd takes the primary
// selection instead: a middle click pastes through the command's gating.
class SelectionPasteScope {
public:
    SelectionPasteScope();
    ~SelectionPasteScope();
    SelectionPasteScope(const SelectionPasteScope&) = delete;
    SelectionPasteScope& operator=(const SelectionPasteScope&) = delete;
};

}  // namespace tev
