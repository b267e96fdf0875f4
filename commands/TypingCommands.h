// Typing and line editing in text mode: characters in insert and overwrite
// mode, the free cursor (a gap between the line end and the cursor's
// column is filled with blanks before anything is typed there), auto-indent,
// tabs, the deletions, and the insertion of a given text. Each command is
// one undo step.
#pragma once

#include <string_view>

#include "text/EditBuffer.h"

namespace tev {

// Inserts blanks at the cursor from its column up to column `end` (tabs at
// tab stops when useTabs) and moves the cursor over them. False when the
// text could not hold them (the store's refusal); nothing changes then.
bool FillToColumn(EditBuffer& b, Column end, bool useTabs);
// Fills the gap between the line end and a cursor in a virtual column.
bool FillToCursor(EditBuffer& b);
// Types the bytes at the cursor (the common path of characters, Space and
// InsertString). In overwrite mode it replaces bytes of the line, never its
// line end.
void TypeText(EditBuffer& b, std::string_view bytes);
// With blocks not persistent, deletes a non-empty block before typing;
// true when it did.
bool ClearBlockForTyping(EditBuffer& b);
// Whether ClearBlockForTyping would delete a block now.
bool BlockGoesWhenTyping(const EditBuffer& b);

// The commands. Each deletes a non-persistent block first where typing
// does, and is one undo step with it.
// The typed character and Space: a byte in a single-byte text; in a UTF-8
// text a character (a Unicode scalar value), typed as its UTF-8 bytes.
void TypeCharacter(EditBuffer& b, char32_t c);
// Whether `c` is a character TypeCharacter takes for this buffer.
bool TypableCharacter(const EditBuffer& b, std::int64_t c);
void TabCommand(EditBuffer& b);
bool BreakLine(EditBuffer& b);                         // NewLine; false when refused
void InsertNewLineCommand(EditBuffer& b);              // split the line, cursor stays
int DeleteAtCursor(EditBuffer& b);                     // Delete
void DeleteLeft(EditBuffer& b);                        // BackSpace
void DeleteWordCommand(EditBuffer& b);
void DeleteLineCommand(EditBuffer& b);
void DeleteToLineEnd(EditBuffer& b);                   // DeleteToEOL
void InsertStringCommand(EditBuffer& b, std::string_view text);

}  // namespace tev
