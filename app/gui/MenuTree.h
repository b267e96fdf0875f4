// The menu bar trees of a document frame as plain data: item ids, texts
// and what each item does; the rules for enabled and ticked items; the
// texts of the recent-file items. No toolkit here, so the rules are
// tested on their own; the frame turns the trees into Qt menus.
//
// Texts use "~" before the mnemonic letter and end with a tab where the
// key text of the item's command goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandCatalogue.h"

namespace tev {

struct EditBuffer;

namespace menu {
// Items the frame handles itself rather than through a command.
enum : int {
    Settings = 229,
    Open = 258,
    Quit = 261,
    Terminate = 281,
    About = 307,
    Save = 308,
    HelpAbout = 330,
    KeysHelp = 331,
    FirstRecentFile = 332,
    LastRecentFile = 341,
    WindowMenu = 383,
    DrawStyle1 = 404,
    DrawStyle2 = 405,
    DrawStyle4 = 407,
    DrawStyle3 = 408,
    HelpContents = 431,
    FirstWindowItem = 500,
    LastWindowItem = 524,
    FirstMacroItem = 600,
    LastMacroItem = 700,
};
}  // namespace menu

// One node of a menu tree: a separator, an item or a submenu.
struct MenuNode {
    enum class Kind { Item, Submenu, Separator };
    Kind kind = Kind::Item;
    int id = 0;
    std::string text;
    std::optional<CommandId> command;  // the command the item executes, if any
    // For an item without a command: whether the frame carries it out in
    // this program (an item with a command is built when its command is).
    bool built = true;
    std::vector<MenuNode> children;
};

// The standard menu bar and the reduced one of read-only mode.
const std::vector<MenuNode>& StandardMenu();
const std::vector<MenuNode>& ReadOnlyMenu();

// The command an item id executes (the same in both trees), if any.
std::optional<CommandId> CommandOfItem(int id);
// The item id that shows `command`'s key text in the standard tree.
std::optional<int> ItemOfCommand(CommandId command);

// Number of recent-file items a tree carries (10, read-only 5).
int RecentFileItemCount(bool readOnly);
// "~1: name" for entry k (0-9; the tenth is numbered 0); a name of 36 or
// more characters shows as "..." and its last 35 characters.
std::string RecentFileItemText(int k, const std::string& entry);

// The state of the macro recorder as the menus show it.
struct MacroMenuState {
    bool recording = false;
    bool currentMacroEmpty = true;
};

// What a menu item shows: enabled and ticked.
struct ItemState {
    int id;
    bool enabled;
    bool checked;
    bool checkable;
};

// The state of every item of the standard tree (the read-only tree uses the
// same ids). An item is enabled when what it runs is built (the command's
// row has a handler) and the document allows it now; ticks follow the
// document and the settings. Reads the buffer: the caller holds its lock.
std::vector<ItemState> MenuItemStates(const EditBuffer& b, const MacroMenuState& macro);

// Menu texts for the toolkit: "~" marks the mnemonic, a literal "&"
// is doubled.
std::string ToToolkitMenuText(const std::string& text);
// A text shown as it stands (file names): every "&" doubled.
std::string EscapeMenuText(const std::string& text);

}  // namespace tev
