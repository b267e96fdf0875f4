// Cursor motion in text mode. Vertical motion keeps the column the user
// put the cursor in (it may lie beyond a short line's end); the window
// scrolls just enough to keep the cursor visible.
#pragma once

#include "text/EditBuffer.h"
#include "commands/CommandCatalogue.h"

namespace tev {

// Down (up) n lines or until the last (first) line; 1 when the last step
// moved.
int LinesDown(EditBuffer& b, std::int32_t n);
int LinesUp(EditBuffer& b, std::int32_t n);
int PageForward(EditBuffer& b);
int PageBackward(EditBuffer& b);
int GotoDocStart(EditBuffer& b);
int GotoDocEnd(EditBuffer& b);
// To the start of the next word; a line end is a separator, so the word
// after a line end is the first word of the next line that has one.
int WordForward(EditBuffer& b);
// To the start of the word before the cursor (position 0 when the text
// starts inside it).
int WordBackward(EditBuffer& b);

// Runs one of the Cursor commands in text mode; `lines` is the count of a
// vertical motion (1 plus the merged repeats of its key).
void RunTextMotion(EditBuffer& b, CommandId motion, std::int32_t lines);

// Rows of the window as motion uses them (at least 1).
std::int32_t WindowRows(const EditBuffer& b);

}  // namespace tev
