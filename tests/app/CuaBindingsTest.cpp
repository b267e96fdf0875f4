// The second shipped key binding file: the keys Linux desktop programs
// share, beside the rest of the standard set, without two bindings on one
// key and without a key that starts another binding's sequence.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "keys/KeyBindings.h"
#include "platform/Paths.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

// Fixture that loads the shipped CUA.KBD binding file into a fresh set once per test, so both
// tests inspect exactly what that file binds.
class CuaBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from the reset program state, so globals left behind by an earlier test cannot
        // change what the parse produces.
        ResetProgramState();
        std::ifstream in(FindDataFile("CUA.KBD"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // ParseKeyBindings fills this set, so a new set is made before every parse rather than one
        // being reused across tests.
        set = KeyBindingSet::CatalogueOnly();
        const std::optional<KeyBindingError> error = ParseKeyBindings(text.str(), set);
        // The streamed message runs only when the assertion fails, so error is dereferenced only
        // when it holds a value.
        ASSERT_FALSE(error) << error->message << " (line " << error->line << ")";
    }
    void TearDown() override { ResetProgramState(); }

    // Parses the key text with the same parser the binding file uses, then returns the command of
    // the first binding with the same key count and keys; nullopt when no binding matches.
    std::optional<CommandId> commandOf(const char* keys)
    {
        KeyBinding wanted;
        // A spec the parser refuses fails the test, but the search still runs with whatever wanted
        // holds.
        EXPECT_FALSE(ParseKeySpec(keys, wanted)) << keys;
        for (const KeyBinding& b : set.bindings)
            if (b.keyCount == wanted.keyCount && std::equal(b.keys.begin(), b.keys.begin() + b.keyCount, wanted.keys.begin()))
                return b.command;
        return std::nullopt;
    }

    KeyBindingSet set;
};

TEST_F(CuaBindingsTest, DesktopKeysRunTheirCommands)
{
    const std::pair<const char*, CommandId> keys[] = {
        {"Ctrl-C", cmd::CopyBlockToClipbrd}, {"Ctrl-X", cmd::CutBlockToClipbrd}, {"Ctrl-V", cmd::PasteBlockFromClipbrd},
        {"Ctrl-Z", cmd::Undo},        {"Ctrl-Y", cmd::Redo},       {"Ctrl-S", cmd::SaveText},
        {"Ctrl-F", cmd::FindText},    {"Ctrl-O", cmd::LoadFile},   {"Ctrl-N", cmd::NewFile},
        {"Ctrl-W", cmd::Quit},        {"Shift-RightArrow", cmd::MarkRight}, {"Shift-DownArrow", cmd::MarkDown},
        {"Ctrl-K+Ctrl-B", cmd::BeginBlock}, {"F2", cmd::SaveText}, {"Ctrl-Shift-Y", cmd::DeleteLine},
    };
    // A missing binding gives nullopt, which compares unequal to any command, and the key text is
    // printed beside the failure.
    for (const auto& [key, command] : keys) EXPECT_EQ(commandOf(key), command) << key;
    const std::optional<CommandId> all = commandOf("Ctrl-A");
    // Asserted first because the next comparison would also pass if the binding and the command
    // name were both missing.
    ASSERT_TRUE(all);
    EXPECT_EQ(all, set.findCommand("SelectAll"));
}

TEST_F(CuaBindingsTest, NoKeyIsBoundTwiceOrStartsAnotherSequence)
{
    for (std::size_t i = 0; i < set.bindings.size(); ++i) {
        for (std::size_t j = 0; j < set.bindings.size(); ++j) {
            if (i == j) continue;
            const KeyBinding& a = set.bindings[i];
            const KeyBinding& b = set.bindings[j];
            // Only a binding that is no longer than b can be its prefix; equal counts with equal
            // keys means one key bound twice, so one check covers both faults.
            if (a.keyCount > b.keyCount) continue;
            // Safe to read a.keyCount keys of b, because the previous line guarantees b has at
            // least that many.
            const bool prefix = std::equal(a.keys.begin(), a.keys.begin() + a.keyCount, b.keys.begin());
            EXPECT_FALSE(prefix) << "binding " << i << " (command " << a.command << ") and " << j << " (command "
                                 << b.command << ")";
        }
    }
}

}  // namespace
}  // namespace tev
