// The commands the engine carries out itself: cursor motion and marking,
// typing and line editing, the switches (insert, auto-indent, hexadecimal
// mode, screen updates), the block corners, undo and redo, the repeat
// count and InsertString.
#pragma once

#include <utility>
#include <vector>

#include "commands/CommandTable.h"

namespace tev {

// The engine's handlers by command id. The command table takes them when it
// comes up, so every program and test has them without registering them.
std::vector<std::pair<CommandId, CommandHandler>> EditingCommandHandlers();

}  // namespace tev
