// The local menu of the edit window: the block's commands when the cursor
// lies inside the block, the general editing commands elsewhere. Each item
// runs the same command as the menu bar's item and is greyed out and
// ticked as the menu bar's is; the Macro submenu ends with the named
// macros, as the menu bar's does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/CommandCatalogue.h"

class QMenu;
class QWidget;

namespace tev {

struct LocalItemState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

struct LocalMenuActions {
    std::function<void(CommandId)> run;
    std::function<void()> terminate;  // stops the running command
    // What the menu bar shows for the command's item; without it an item
    // is enabled when its command is available.
    std::function<LocalItemState(CommandId)> state;
    // The named macros, in store order, and how to play one.
    std::vector<std::string> macroNames;
    std::function<void(std::size_t)> playMacro;
};

// A menu owned by `parent`; the caller shows it and deletes it.
QMenu* MakeLocalMenu(QWidget* parent, bool insideBlock, const LocalMenuActions& actions);

}  // namespace tev
