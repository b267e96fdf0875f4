// Word wrap and paragraph formatting to the right margin. A paragraph is a
// run of non-empty lines ended by an empty line or the end of the text.
// Lines are broken after blanks and after the word wrap separators, and
// joined with one space where one is needed. Every formatting command is
// one undo step and keeps the cursor on the same text.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

// Reflows from the cursor line to the end of its paragraph; true when the
// text changed. joinFirst false is the typing case: a cursor line that
// fits is left alone. keepCursor false leaves the cursor at the start of
// the next paragraph, so repeated use formats one paragraph after another.
bool FormatFrom(EditBuffer& b, bool joinFirst, bool keepCursor);
// The typing case with only the cursor line wrapped: breaks it before the
// word that crosses the margin and joins the new line to the next where
// both fit. True when the line was broken.
bool WrapCursorLine(EditBuffer& b);
// Formats every paragraph the block touches, once each, as one undo step.
void FormatParagraphsInBlock(EditBuffer& b);

// After typing or deleting with word wrap on (typing: `typed` true).
void WrapAfterEdit(EditBuffer& b, bool typed);
// Whether a deletion reflows its paragraph (word wrap on, not only the
// cursor line): the deletion and the reflow are then one undo step.
bool ReflowsAfterDeleting();


}  // namespace tev
