// The local menu of the edit window: the block's commands when the cursor
// lies inside the block, the general editing commands elsewhere. Each item
// runs the same command as the menu bar's item; items whose command is not
// available are greyed out.
#pragma once

#include <functional>

#include "core/CommandCatalogue.h"

class QMenu;
class QWidget;

namespace tev {

struct LocalMenuActions {
    std::function<void(CommandId)> run;
    std::function<void()> terminate;  // stops the running command
};

// A menu owned by `parent`; the caller shows it and deletes it.
QMenu* MakeLocalMenu(QWidget* parent, bool insideBlock, const LocalMenuActions& actions);

}  // namespace tev
