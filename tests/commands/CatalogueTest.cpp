/*
 * Checks the command catalogue: its size, the ids and names it holds and their order, lookups by
 * name and by id, the toolbar test, and the per-command traits and rows. The 133 entries are the
 * ids 0 to 137 less the five unused ids 20, 104, 105, 106 and 111. Id 20 is an alias that finds
 * the ClearBlock entry, whose own id is 78. Name lookup ignores case but needs the whole name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/CommandCatalogue.h"
#include "settings/Settings.h"
#include "commands/CommandTable.h"

namespace tev {
namespace {

TEST(Catalogue, HoldsEveryIdOnceWithUniqueNames)
{
    const auto all = CommandCatalogue();
    ASSERT_EQ(all.size(), 133u);
    std::set<CommandId> ids;
    std::set<std::string> names;
    for (const CommandInfo& c : all) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // Each name must leave room for its terminating NUL.
        EXPECT_LT(std::string(c.name).size(), 32u) << c.name;  // fits the 32-byte name field
        // A toolbar picture comes with its description, and only then.
        EXPECT_EQ(c.toolbarImage >= 0, c.description != nullptr) << c.name;
    }
    for (CommandId id = 0; id <= 137; ++id) {
        // Id 20 has no entry of its own; FindCommandById resolves it to ClearBlock.
        const bool unused = id == 20 || id == 104 || id == 105 || id == 106 || id == 111;
        EXPECT_EQ(ids.count(id) == 1, !unused) << id;
    }
}

TEST(Catalogue, KeepsItsOrder)
{
    // Key binding files look names up in this order.
    const auto all = CommandCatalogue();
    EXPECT_STREQ(all.front().name, "CursorUp");
    EXPECT_STREQ(all[1].name, "CursorDown");
    EXPECT_STREQ(all[20].name, "ClearBlock");
    EXPECT_STREQ(all.back().name, "ConvertLineEnds");
}

TEST(Catalogue, FindsNamesWithoutRegardToCase)
{
    struct Case {
        const char* name;
        CommandId id;
    };
    // Case is ignored letter by letter, as in pastEBLOCKfromclipbrd.
    for (const Case c : {Case{"CursorDown", 0}, Case{"cursordown", 0}, Case{"CURSORDOWN", 0}, Case{"pastEBLOCKfromclipbrd", 54},
                         Case{"PrevError", 136}, Case{"convertlineends", 137}, Case{"insertstring", 120}}) {
        const CommandInfo* info = FindCommandByName(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->id, c.id) << c.name;
    }
    // A prefix such as CursorDow and a longer name such as CursorDownX both fail, so only a match
    // of the whole name counts.
    for (const char* bad : {"", "Cursor", "CursorDownX", "CursorDow", "+++", "ClearBlock2"})
        EXPECT_EQ(FindCommandByName(bad), nullptr) << bad;
}

TEST(Catalogue, FindsIdsAndTheUnnamedClearBlock)
{
    const CommandInfo* alias = FindCommandById(20);
    ASSERT_NE(alias, nullptr);
    EXPECT_STREQ(alias->name, "ClearBlock");
    EXPECT_EQ(alias->id, 78);
    // 138 is one past the last id, and negative ids or ids far beyond the range find nothing.
    for (CommandId unused : {104, 105, 106, 111, 138, -1, -2, 500}) EXPECT_EQ(FindCommandById(unused), nullptr) << unused;
    const CommandInfo* undo = FindCommandById(56);
    ASSERT_NE(undo, nullptr);
    EXPECT_STREQ(undo->name, "Undo");
    EXPECT_EQ(undo->toolbarImage, 14);
    EXPECT_STREQ(undo->description, "Undo");
    const CommandInfo* paste = FindCommandById(54);
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->toolbarImage, 12);
    EXPECT_STREQ(paste->description, "Paste block from clipboard");
}

// The test a profile's toolbar is read with: commands with a picture only.
TEST(Catalogue, TellsTheToolbarsCommands)
{
    // Only ids whose entry has a picture count; unused ids, ids out of range and the spacer do
    // not.
    const std::pair<std::int32_t, bool> cases[] = {
        {100, true}, {56, true}, {54, true}, {0, false}, {104, false}, {-1, false}, {500, false}, {kToolbarSpacer, false},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(IsToolbarCommand(id), expected) << id;
}

TEST(Catalogue, EveryCommandHasItsGate)
{
    for (const CommandInfo& c : CommandCatalogue()) EXPECT_TRUE(HasTrait(c.id, kKnown)) << c.name;
    EXPECT_TRUE(HasTrait(cmd::TypedCharacter, kKnown));
    EXPECT_TRUE(HasTrait(cmd::ClearBlockAlias, kKnown));
    // The alias shares ClearBlock's traits, while unused ids below have none at all.
    EXPECT_EQ(CommandTraits(cmd::ClearBlockAlias), CommandTraits(cmd::ClearBlock));
    for (CommandId unused : {104, 105, 106, 111, 138, -2}) EXPECT_EQ(CommandTraits(unused), 0u) << unused;
}

TEST(Catalogue, EveryCommandHasOneRowUnderItsName)
{
    for (const CommandInfo& c : CommandCatalogue()) {
        const CommandRow* row = CommandRowOf(c.id);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->name, c.name);
        // A row's traits must match what CatalogueTraits gives for the same id.
        EXPECT_EQ(row->traits, CatalogueTraits(c.id)) << c.name;
    }
    ASSERT_NE(CommandRowOf(cmd::TypedCharacter), nullptr);
    // The typed-character command has a row but no name, so it cannot be found by name.
    EXPECT_TRUE(CommandRowOf(cmd::TypedCharacter)->name.empty());
    // The unnamed second id of ClearBlock is the same row, not a copy.
    EXPECT_EQ(CommandRowOf(cmd::ClearBlockAlias), CommandRowOf(cmd::ClearBlock));
    for (CommandId unused : {104, 105, 106, 111, 138, -2, 500}) EXPECT_EQ(CommandRowOf(unused), nullptr) << unused;
}

}  // namespace
}  // namespace tev
