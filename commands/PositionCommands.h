// The commands that remember and revisit places in a document: ten
// markers, a stack of saved positions, bracket matching, jumps to a line
// or position and between error lines; the line alignment commands; word
// wrap and paragraph formatting; the date typed by InsertDate.
#pragma once

#include <utility>
#include <vector>

#include "text/EditBuffer.h"
#include "commands/CommandTable.h"

namespace tev {

// Markers 1 to 9 are slots 0 to 8, marker 0 is slot 9; the saved-position
// stack uses slots 0 to 14 in push order, so pushes overwrite markers.
void SetMarker(EditBuffer& b, int marker);
void MoveToMarker(EditBuffer& b, int marker);
void SavePosition(EditBuffer& b);
void MoveToSavedPosition(EditBuffer& b, int direction);  // +1 next, -1 previous

// Moves from a bracket at the cursor to its partner, or to the start or
// end of the text when it has none.
void MatchBracket(EditBuffer& b);

enum class LineAlignment { Center, Right, Left };
void AlignLine(EditBuffer& b, LineAlignment how);

// The next (direction +1) or previous error mark's line.
void GotoErrorLine(EditBuffer& b, int direction);

// Handlers of the commands above, of the paragraph commands and of
// JumpToLine, JumpToPos and InsertDate.
std::vector<std::pair<CommandId, CommandHandler>> PositionCommandHandlers();

}  // namespace tev
