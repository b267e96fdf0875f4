// The menu tables and their rules, without windows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "settings/Settings.h"
#include "app/gui/MenuTree.h"
#include "text/EditBuffer.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/StubCommands.h"

namespace tev {
namespace {

// Returns the enabled flag of the first state whose id matches; an id with no state records a
// non-fatal failure and yields false, so the test still runs on and reports every missing id.
bool enabledIn(const std::vector<ItemState>& states, int id)
{
    for (const ItemState& s : states) {
        if (s.id == id) return s.enabled;
    }
    ADD_FAILURE() << "no state for " << id;
    return false;
}

// Same lookup as enabledIn, but for the tick. A missing id also records a failure and yields
// false.
bool checkedIn(const std::vector<ItemState>& states, int id)
{
    for (const ItemState& s : states) {
        if (s.id == id) return s.checked;
    }
    ADD_FAILURE() << "no state for " << id;
    return false;
}

// k counts from zero, and the mnemonic digit is k + 1, with k = 9 wrapping to ~0. A 35-character
// entry is kept whole. The 40-character entry "/" plus 39 y's keeps only its last 35 characters
// after "...".
TEST(MenuTreeTest, RecentFileItemTexts)
{
    struct Case {
        int k;
        std::string entry;
        std::string text;
    } cases[] = {
        {0, "/a.txt", "~1: /a.txt"},
        {8, "/b", "~9: /b"},
        {9, "/c", "~0: /c"},
        {2, "", "~3: "},
        {0, std::string(35, 'x'), "~1: " + std::string(35, 'x')},
        {0, "/" + std::string(39, 'y'), "~1: ..." + std::string(35, 'y')},
    };
    for (const Case& c : cases) EXPECT_EQ(RecentFileItemText(c.k, c.entry), c.text) << c.entry;
}

TEST(MenuTreeTest, ToolkitTextsKeepAmpersandsLiteral)
{
    // A tilde becomes the toolkit's & mnemonic marker and a literal & is doubled so it shows as
    // itself; the tab is kept. EscapeMenuText only doubles the &, which suits file names.
    EXPECT_EQ(ToToolkitMenuText("Cu~t & add to clipboard\t"), "Cu&t && add to clipboard\t");
    EXPECT_EQ(EscapeMenuText("/tmp/R&D.txt"), "/tmp/R&&D.txt");
}

TEST(MenuTreeTest, BlockItemsNeedANonEmptyBlock)
{
    SetBuiltInDefaults();
    EditBuffer b;
    test::LoadText(b, "one two\n");
    const int blockItems[] = {300, 301, 303, 311, 312, 314, 322, 323, 324, 326, 327, 351, 352, 364, 406};
    // The rule for built commands, whether their subsystem exists yet or not.
    std::vector<CommandId> commands;
    // value() throws if an id has no command, so every listed item must map to one. The stub holds
    // those commands as built for the whole loop.
    for (int id : blockItems) commands.push_back(CommandOfItem(id).value());
    const test::StubCommands built(commands);
    struct Case {
        Pos begin, end;
        bool block;
    } cases[] = {{-1, -1, false}, {2, -1, false}, {-1, 3, false}, {3, 3, false}, {1, 4, true}};
    for (const Case& c : cases) {
        b.block.begin.pos = c.begin;
        b.block.end.pos = c.end;
        const auto states = MenuItemStates(b, {});
        for (int id : blockItems) EXPECT_EQ(enabledIn(states, id), c.block) << id << " " << c.begin << "-" << c.end;
    }
}

TEST(MenuTreeTest, TicksFollowSettingsAndDocument)
{
    SetBuiltInDefaults();
    const test::StubCommands built{cmd::PlayMacro};
    EditBuffer b;
    test::LoadText(b, "x");
    // Each setting should show as a tick: ColumnBlocks = 1 ticks 217, WordWrap = 0 leaves 360
    // unticked, and the document's hexMode ticks 318.
    gSettings.ColumnBlocks = 1;
    gSettings.WordWrap = 0;
    gSettings.FrameDrawStyle = 3;
    b.hexMode = 1;
    auto states = MenuItemStates(b, {true, false});
    EXPECT_TRUE(checkedIn(states, 217));
    EXPECT_FALSE(checkedIn(states, 360));
    EXPECT_TRUE(checkedIn(states, 318));
    EXPECT_TRUE(checkedIn(states, 315));
    EXPECT_FALSE(enabledIn(states, 316));  // recording: nothing to play
    EXPECT_TRUE(checkedIn(states, 408));   // style 3 is item 408
    EXPECT_FALSE(checkedIn(states, 407));
    // Item 316 is enabled only when both flags are false; either flag set disables it.
    states = MenuItemStates(b, {false, false});
    EXPECT_TRUE(enabledIn(states, 316));
    states = MenuItemStates(b, {false, true});
    EXPECT_FALSE(enabledIn(states, 316));
    // gSettings is global and outlives the test, so the built-in values go back before the next
    // test reads them.
    SetBuiltInDefaults();
}

TEST(MenuTreeTest, EveryItemOfBothTreesHasItsState)
{
    // States and CommandOfItem are given by the standard tree; the
    // read-only tree uses its ids with the same commands.
    SetBuiltInDefaults();
    EditBuffer b;
    test::LoadText(b, "x");
    std::set<int> stated;
    for (const ItemState& s : MenuItemStates(b, {})) stated.insert(s.id);
    // A std::function rather than a plain lambda, so the lambda can call itself for each submenu.
    const std::function<void(const std::vector<MenuNode>&)> check = [&](const std::vector<MenuNode>& nodes) {
        for (const MenuNode& n : nodes) {
            // A submenu is walked and then skipped by the next test, since only Item nodes carry
            // an id and a command; separators are skipped the same way.
            if (n.kind == MenuNode::Kind::Submenu) check(n.children);
            if (n.kind != MenuNode::Kind::Item) continue;
            EXPECT_EQ(stated.count(n.id), 1u) << n.text;
            EXPECT_EQ(CommandOfItem(n.id), n.command) << n.text;
        }
    };
    check(StandardMenu());
    check(ReadOnlyMenu());
}

// Within one menu no two entries share a mnemonic letter, so each can be
// reached by its key.
TEST(MenuTreeTest, MnemonicsAreDistinctWithinEachMenu)
{
    const std::function<void(const std::string&, const std::vector<MenuNode>&)> check =
        [&](const std::string& menu, const std::vector<MenuNode>& nodes) {
            // seen is local to one call, so letters clash only among siblings. A submenu's title
            // counts in its parent's map, and its own entries are checked in their own call.
            std::map<char, std::string> seen;
            for (const MenuNode& n : nodes) {
                if (n.kind == MenuNode::Kind::Submenu) check(n.text, n.children);
                if (n.kind == MenuNode::Kind::Separator) continue;
                const std::size_t tilde = n.text.find('~');
                // Text with no tilde, or a tilde as its last character, has no mnemonic to check.
                if (tilde == std::string::npos || tilde + 1 >= n.text.size()) continue;
                // Compared in lower case so ~A and ~a clash; the unsigned char cast keeps tolower
                // defined for bytes above 127.
                const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(n.text[tilde + 1])));
                // emplace leaves an existing entry in place and points at it, so it->second names
                // the earlier item that already took the letter.
                const auto [it, fresh] = seen.emplace(letter, n.text);
                EXPECT_TRUE(fresh) << "menu " << menu << ": \"" << n.text << "\" and \"" << it->second << "\"";
            }
        };
    check("bar", StandardMenu());
    check("read-only bar", ReadOnlyMenu());
}

TEST(MenuTreeTest, EveryKeyTextRowHasItsItem)
{
    // The items that show a command's key text are found by the command.
    for (CommandId c : {cmd::Undo, cmd::CutBlockToClipbrd, cmd::ClearBlock, cmd::FindText, cmd::SaveText, cmd::Quit,
                        cmd::MultiFindText, cmd::MultiReplaceText, cmd::ConvertCodepage, cmd::ConvertLineEnds, cmd::NewFile})
        EXPECT_TRUE(ItemOfCommand(c).has_value()) << c;
    // Pins the exact item ids that the key-text rows rely on. Item 281 is one that has no command
    // at all.
    EXPECT_EQ(ItemOfCommand(cmd::SaveText), 308);
    EXPECT_EQ(ItemOfCommand(cmd::FindText), 280);
    EXPECT_EQ(ItemOfCommand(cmd::MultiFindText), 402);
    EXPECT_EQ(CommandOfItem(261), cmd::Quit);
    EXPECT_FALSE(CommandOfItem(281).has_value());
}

}  // namespace
}  // namespace tev
