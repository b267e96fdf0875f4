/*
 * Builds the two menu bar trees once each as static data and answers questions about them: which
 * command an item id runs, which item shows a command's key text, how the recent-file items are
 * numbered and which items are enabled or ticked. Lookups walk the standard tree depth first and
 * match only item nodes, so submenu and separator ids never answer a query. MenuItemStates
 * combines each item's build status with the buffer's block, undo and redo state, the macro
 * recorder and the global settings. The two text converters turn the tree's tilde mnemonics and
 * literal ampersands into the toolkit's ampersand form.
 */
#include "app/gui/MenuTree.h"

#include <algorithm>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Journal.h"
#include "commands/Dispatcher.h"

namespace tev {

namespace {

using Kind = MenuNode::Kind;

// A plain item: built is true and it has no children; with no command, the id itself is what the
// frame must act on.
MenuNode item(int id, const char* text, std::optional<CommandId> command = std::nullopt)
{
    return MenuNode{Kind::Item, id, text, command, true, {}};
}

// A submenu carries no command, and its id is never returned by findItem or findCommand, which
// match item nodes only.
MenuNode sub(int id, const char* text, std::vector<MenuNode> children)
{
    return MenuNode{Kind::Submenu, id, text, std::nullopt, true, std::move(children)};
}

// Every separator has id 0 and an empty text; the lookups and forEachItem pass over them.
MenuNode sep()
{
    return MenuNode{Kind::Separator, 0, {}, std::nullopt, true, {}};
}

// Appends count items with ids from FirstRecentFile up and a one-space placeholder text; 10 items
// take 332 to 341, exactly FirstRecentFile to LastRecentFile, and 5 items end at 336.
void addRecentItems(std::vector<MenuNode>& items, int count)
{
    for (int k = 0; k < count; ++k) items.push_back(item(menu::FirstRecentFile + k, " "));
}

std::vector<MenuNode> buildStandard()
{
    std::vector<MenuNode> file = {
        item(359, "~New\t", cmd::NewFile),
        item(menu::Open, "~Open...\t", cmd::LoadFile),
        item(344, "O~pen in same window...\t", cmd::LoadFileInSameBuffer),
        item(menu::Save, "~Save\t", cmd::SaveText),
        item(309, "Save ~As...\t", cmd::SaveAs),
        sep(),
        item(381, "P~rint...\t", cmd::Print),
        sep(),
        item(menu::Quit, "~Quit\t", cmd::Quit),
        sep(),
    };
    // The recent-file items come after the separator that follows Quit; this count of 10 must
    // agree with RecentFileItemCount(false).
    addRecentItems(file, 10);

    // Code page 850 line-drawing characters, shown as Unicode.
    const char* style1 = "~1. \u2500\u253C\u2500";
    const char* style2 = "~2. \u2550\u256C\u2550";

    // Tree order matters: findCommand returns the first item in this order that runs a command, so
    // a command on two items reports the earlier one.
    return {
        sub(257, "~File", std::move(file)),
        sub(272, "~Edit",
            {
                item(273, "~Undo\t", cmd::Undo),
                item(274, "~Redo\t", cmd::Redo),
                sep(),
                item(300, "Cu~t\t", cmd::CutBlockToClipbrd),
                item(301, "~Copy\t", cmd::CopyBlockToClipbrd),
                item(303, "C~lear\t", cmd::ClearBlock),
                item(326, "~Add to clipboard\t", cmd::AddBlockToClipbrd),
                item(327, "Cut & add to clip~board\t", cmd::CutAndAddBlockToClipbrd),
                item(302, "~Paste\t", cmd::PasteBlockFromClipbrd),
                sep(),
                item(313, "Read block from di~sk...\t", cmd::ReadBlock),
                item(314, "~Write block to disk...\t", cmd::WriteBlock),
                sep(),
                item(422, "Convert codepa~ge...\t", cmd::ConvertCodepage),
                item(423, "Convert line e~nds\t", cmd::ConvertLineEnds),
                sep(),
                sub(310, "~Edit block\t",
                    {
                        item(311, "~Indent block\t", cmd::IndentBlock),
                        item(312, "~Unindent block\t", cmd::UnindentBlock),
                        item(322, "Convert block to u~pper-case\t", cmd::BlockToUpper),
                        item(323, "Convert block to ~lower-case\t", cmd::BlockToLower),
                        item(324, "~Toggle case of block\t", cmd::BlockToggle),
                        item(351, "Convert t~abs to spaces\t", cmd::BlockSpaceFix),
                        item(352, "Convert ~spaces to tabs\t", cmd::BlockTabFix),
                        item(364, "~Format paragraphs in block\t", cmd::FormatParagraphsInBlock),
                    }),
                sep(),
                item(217, "C~olumn blocks\t", cmd::ToggleColumn),
                sep(),
                item(361, "~Format paragraph\t", cmd::FormatParagraph),
                item(360, "Wor~d wrap\t", cmd::ToggleWordWrap),
                sep(),
                sub(1, "L~ine",
                    {
                        item(409, "~Center line\t", cmd::CenterLine),
                        item(410, "~Right adjust line\t", cmd::RightAdjustLine),
                        item(411, "~Left adjust line\t", cmd::LeftAdjustLine),
                    }),
                sep(),
                sub(1, "Draw",
                    {
                        item(406, "~Frame column block\t", cmd::FrameBlock),
                        sep(),
                        item(menu::DrawStyle1, style1),
                        item(menu::DrawStyle2, style2),
                        item(menu::DrawStyle4, "~3. ***"),
                        item(menu::DrawStyle3, "~4. -+-"),
                    }),
            }),
        sub(310, "F~ind",
            {
                item(280, "~Find...\t", cmd::FindText),
                item(305, "~Replace...\t", cmd::ReplaceText),
                item(306, "R~epeat find/replace\t", cmd::RepeatFind),
                sub(0, "F~iles/Buffers",
                    {
                        item(402, "~Find...\t", cmd::MultiFindText),
                        item(403, "~Replace...\t", cmd::MultiReplaceText),
                    }),
                sep(),
                item(342, "~Jump to line\t", cmd::JumpToLine),
                item(343, "Jump to ~pos\t", cmd::JumpToPos),
            }),
        sub(386, "~Misc",
            {
                item(318, "Edit ~Hex\t", cmd::HexEdit),
                sep(),
                item(382, "~ASCII table...\t", cmd::ASCIITable),
                sep(),
                item(401, "~Repeat command...\t", cmd::RepeatNextCommand),
                sep(),
                item(325, "~Memo...\t", cmd::Memo),
                sep(),
                item(menu::Terminate, "~Terminate Command\t"),
            }),
        sub(317, "M~acro",
            {
                item(315, "~Record macro\t", cmd::RecordMacro),
                item(316, "~Play macro\t", cmd::PlayMacro),
                sep(),
                item(384, "~Save macro...\t", cmd::SaveMacro),
                item(385, "~Edit macros...\t", cmd::EditMacros),
            }),
        item(menu::Settings, "~Settings"),
        sub(menu::WindowMenu, "~Window", {}),
        sub(349, "~Help",
            {
                item(menu::HelpAbout, "~Help about Tev...\t"),
                item(menu::HelpContents, "~Contents...\t"),
                item(menu::KeysHelp, "~Keys help...\t"),
                sep(),
                item(menu::About, "~About...\t"),
            }),
    };
}

// The read-only tree reuses the standard ids for the items it keeps, so CommandOfItem and
// MenuItemStates, which only read the standard tree, serve it as well; it drops the save, cut,
// paste, replace and macro items.
std::vector<MenuNode> buildReadOnly()
{
    std::vector<MenuNode> file = {
        item(359, "~New\t", cmd::NewFile),
        item(menu::Open, "~Open...\t", cmd::LoadFile),
        item(344, "O~pen in same window...\t", cmd::LoadFileInSameBuffer),
        sep(),
        item(381, "P~rint...\t", cmd::Print),
        sep(),
        item(menu::Quit, "~Quit\t", cmd::Quit),
        sep(),
    };
    // Five recent-file items here, matching RecentFileItemCount(true).
    addRecentItems(file, 5);
    return {
        sub(257, "~File", std::move(file)),
        sub(272, "~Edit",
            {
                item(301, "~Copy\t", cmd::CopyBlockToClipbrd),
                item(326, "~Add to clipboard\t", cmd::AddBlockToClipbrd),
                sep(),
                item(217, "C~olumn blocks\t", cmd::ToggleColumn),
            }),
        sub(310, "F~ind",
            {
                item(280, "~Find...\t", cmd::FindText),
                item(306, "R~epeat find\t", cmd::RepeatFind),
                sub(0, "F~iles/Buffers", {item(402, "~Find...\t", cmd::MultiFindText)}),
                sep(),
                item(342, "~Jump to line\t", cmd::JumpToLine),
                item(343, "Jump to ~pos\t", cmd::JumpToPos),
            }),
        sub(317, "~Misc",
            {
                item(318, "View ~Hex\t", cmd::HexEdit),
                sep(),
                item(325, "~Memo...\t", cmd::Memo),
                sep(),
                item(menu::Terminate, "~Terminate command\t"),
            }),
        item(menu::Settings, "~Settings"),
        sub(menu::WindowMenu, "~Window", {}),
        sub(349, "~Help",
            {
                item(menu::HelpAbout, "~Help about Tev...\t"),
                item(menu::KeysHelp, "~Keys help...\t"),
                sep(),
                item(menu::About, "~About...\t"),
            }),
    };
}

// Depth-first search for the first item node with that id; submenu nodes are only descended into,
// never returned, so a submenu sharing an item's id does not hide that item.
const MenuNode* findItem(const std::vector<MenuNode>& nodes, int id)
{
    for (const MenuNode& n : nodes) {
        if (n.kind == Kind::Item && n.id == id) return &n;
        if (n.kind == Kind::Submenu) {
            if (const MenuNode* found = findItem(n.children, id)) return found;
        }
    }
    return nullptr;
}

// An item without a command holds nullopt, which never compares equal to a CommandId, so only
// items that run a command can match; the first match in tree order wins.
std::optional<int> findCommand(const std::vector<MenuNode>& nodes, CommandId command)
{
    for (const MenuNode& n : nodes) {
        if (n.kind == Kind::Item && n.command == command) return n.id;
        if (n.kind == Kind::Submenu) {
            if (const auto found = findCommand(n.children, command)) return found;
        }
    }
    return std::nullopt;
}

// Calls f on each item node in tree order, recursing into submenus and skipping separators.
template <class F>
void forEachItem(const std::vector<MenuNode>& nodes, F&& f)
{
    for (const MenuNode& n : nodes) {
        if (n.kind == Kind::Item) f(n);
        else if (n.kind == Kind::Submenu) forEachItem(n.children, f);
    }
}

// A block counts only when both ends are set (-1 marks an unset end) and differ: begin 5 and end 5
// is an empty block, so the block items stay disabled.
bool hasBlock(const EditBuffer& b)
{
    return b.block.begin.pos != -1 && b.block.end.pos != -1 && b.block.begin.pos != b.block.end.pos;
}

}  // namespace

// Built on the first call and kept for the program's life; static-local initialisation runs that
// first build once even with concurrent callers.
const std::vector<MenuNode>& StandardMenu()
{
    static const std::vector<MenuNode> tree = buildStandard();
    return tree;
}

const std::vector<MenuNode>& ReadOnlyMenu()
{
    static const std::vector<MenuNode> tree = buildReadOnly();
    return tree;
}

// Searches only the standard tree, which the read-only tree's ids share. A submenu or unknown id
// gives nullopt, and so does an item the frame handles itself.
std::optional<CommandId> CommandOfItem(int id)
{
    const MenuNode* n = findItem(StandardMenu(), id);
    return n ? n->command : std::nullopt;
}

std::optional<int> ItemOfCommand(CommandId command)
{
    return findCommand(StandardMenu(), command);
}

// Must match the counts that buildStandard and buildReadOnly pass to addRecentItems.
int RecentFileItemCount(bool readOnly)
{
    return readOnly ? 5 : 10;
}

std::string RecentFileItemText(int k, const std::string& entry)
{
    // The digit is k + 1 modulo 10: k = 0 gives "~1: ", k = 9 gives "~0: ", so the tenth item's
    // mnemonic is 0.
    std::string text = "~" + std::to_string((k + 1) % 10) + ": ";
    // A 35-character name shows whole; a 50-character one becomes "..." followed by its characters
    // 15 to 49.
    if (entry.size() < 36) return text + entry;
    return text + "..." + entry.substr(entry.size() - 35);
}

std::vector<ItemState> MenuItemStates(const EditBuffer& b, const MacroMenuState& macro)
{
    // Items that work on the block.
    static constexpr int kBlockItems[] = {300, 301, 303, 311, 312, 314, 322, 323, 324, 326, 327, 351, 352, 364, 406};
    // Worked out once here, not per item.
    const bool block = hasBlock(b);
    // Whether the document lets a built item run now.
    const auto allowedNow = [&](int id) {
        // Undo and redo ask the buffer, Play macro needs the recorder stopped and a non-empty
        // macro, block items need a non-empty block; any other id needs nothing beyond being
        // built.
        if (id == 273) return CanUndo(b);
        if (id == 274) return CanRedo(b);
        if (id == 316) return !macro.recording && !macro.currentMacroEmpty;
        if (std::ranges::find(kBlockItems, id) != std::end(kBlockItems)) return block;
        return true;
    };
    // The tick of a checkable item; none for the others.
    const auto tickOf = [&](int id) -> std::optional<bool> {
        // nullopt marks an item with no tick; the four draw-style items tick when FrameDrawStyle
        // equals the number in their id's name.
        switch (id) {
        case 217: return gSettings.ColumnBlocks != 0;
        case 360: return gSettings.WordWrap != 0;
        case 315: return macro.recording;
        case 318: return b.hexMode != 0;
        case menu::DrawStyle1: return gSettings.FrameDrawStyle == 1;
        case menu::DrawStyle2: return gSettings.FrameDrawStyle == 2;
        case menu::DrawStyle3: return gSettings.FrameDrawStyle == 3;
        case menu::DrawStyle4: return gSettings.FrameDrawStyle == 4;
        default: return std::nullopt;
        }
    };

    std::vector<ItemState> states;
    forEachItem(StandardMenu(), [&](const MenuNode& n) {
        // An item with a command is built when IsCommandAvailable says so and its own built flag
        // is ignored; without a command the node's flag decides, and item() always sets it true.
        const bool built = n.command ? IsCommandAvailable(*n.command) : n.built;
        const std::optional<bool> tick = tickOf(n.id);
        // Example: Copy (301) with no block is built but not allowed now, so enabled is false and
        // it is not checkable; Word wrap (360) with WordWrap set comes out enabled, checked and
        // checkable.
        states.push_back({n.id, built && allowedNow(n.id), tick.value_or(false), tick.has_value()});
    });
    return states;
}

// Example: "Cut & add to clip~board" becomes "Cut && add to clip&board", so the toolkit shows the
// ampersand and underlines b.
std::string ToToolkitMenuText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '~') out += '&';
        else if (c == '&') out += "&&";
        else out += c;
    }
    return out;
}

// Unlike ToToolkitMenuText a tilde stays as it is, and "a&b.txt" becomes "a&&b.txt" so no letter
// of a file name turns into a mnemonic.
std::string EscapeMenuText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '&') out += "&&";
        else out += c;
    }
    return out;
}

}  // namespace tev
