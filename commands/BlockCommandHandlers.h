// The handlers of the block commands: marking words and lines, the block
// kind switches, copying and moving, the clipboard, the transformations
// and line drawing. The engine's table takes them with its own.
#pragma once

#include <utility>
#include <vector>

#include "commands/CommandTable.h"

namespace tev {

std::vector<std::pair<CommandId, CommandHandler>> BlockCommandHandlers();

}  // namespace tev
