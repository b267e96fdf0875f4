// Key bindings: the table that maps keys and sequences of up to three keys
// to commands, the command macros of the key binding file, the program-wide
// lookup state, and the key texts shown in the menus.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandCatalogue.h"
#include "keys/KeyCode.h"

namespace tev {

constexpr int kMaxKeysPerBinding = 3;

struct KeyBinding {
    std::int32_t keyCount = 0;
    std::array<KeyCode, kMaxKeysPerBinding> keys{};
    CommandId command = 0;
    std::vector<unsigned char> args;  // a stored argument block; empty: none
};

struct CommandMacroStep {
    CommandId command = -1;  // -1 ends a macro
    std::vector<unsigned char> args;
};

struct CommandName {
    std::string name;  // at most 31 characters
    CommandId id = 0;
};

// Everything a key binding file defines, replaced only as a whole.
struct KeyBindingSet {
    std::vector<KeyBinding> bindings;
    std::vector<CommandMacroStep> macroSteps;
    std::vector<CommandName> names;  // the catalogue, then the macros in order of definition

    // The catalogue's names alone, no bindings, no macros.
    static KeyBindingSet CatalogueOnly();
    // The 105 built-in bindings.
    static KeyBindingSet BuiltIn();
    // Last name that matches (any case): a macro named like a command hides it.
    // A scan of all names; the parsers keep an index instead.
    std::optional<CommandId> findCommand(std::string_view name) const;
};

// A parse error of a key binding file, with the message the user sees.
struct KeyBindingError {
    std::string message;
    bool keyError = false;  // the key message has a Cancel button, the others OK
    int line = 0;           // where the statement or step at fault starts, from 1; 0: not known
};

// Parses key binding file text into `out` (which starts as CatalogueOnly()).
// A UTF-8 byte-order mark at the start is skipped. Returns the first error,
// if any; the caller then falls back to the built-in table.
std::optional<KeyBindingError> ParseKeyBindings(std::string_view text, KeyBindingSet& out);

// Parses a macro body (steps only: command names with optional argument
// lists, and quoted texts of any length that are typed) against the names
// of `names`.
std::optional<KeyBindingError> ParseMacroBody(std::string_view text, const KeyBindingSet& names,
                                              std::vector<CommandMacroStep>& steps);

// Parses a key specification such as "Ctrl-K+Ctrl-B" into a binding.
std::optional<KeyBindingError> ParseKeySpec(std::string_view keys, KeyBinding& binding);

// The bindings in force.
const KeyBindingSet& KeyBindings();
// The bindings in force, kept alive for a worker running a binding macro.
std::shared_ptr<const KeyBindingSet> KeyBindingsSnapshot();
// Grows each time the bindings are replaced; stored macro references compare it.
std::uint64_t KeyBindingsGeneration();

// Replaces the bindings by the catalogue alone, with the built-ins when asked.
void ResetKeyBindings(bool installDefaults);
// The largest key binding file that is read.
constexpr std::size_t kMaxKeyBindingFileSize = 4 << 20;

// Reads a key binding file. Never fails: a file that cannot be opened (or
// is no regular file) gives the built-ins silently; a parse error, a file
// over kMaxKeyBindingFileSize or one that cannot be read is shown through
// the shell, naming the file (and the line), and gives the built-ins.
void LoadKeyBindings(const std::string& path);
// Installs a parsed set (tests, the batch mode).
void InstallKeyBindings(KeyBindingSet set);

// The program-wide lookup state: a sequence begun in one window goes on in
// another. Replacing the bindings returns it to idle.
struct KeyLookupState {
    std::int32_t pendingBinding = -1;
    std::int32_t keysMatched = 0;
};
const KeyLookupState& KeyLookup();
void ResetKeyLookup();

// An unbound key that types nothing (a function key, a cursor key).
constexpr CommandId kNoCommandVirtual = -2;
// A key that begins or goes on with a sequence not complete yet: nothing
// runs and nothing is typed.
constexpr CommandId kKeySequencePending = -3;

struct LookupResult {
    // A command; cmd::TypedCharacter for a key that types its character;
    // kNoCommandVirtual; kKeySequencePending.
    CommandId command = cmd::TypedCharacter;
    KeyCode code = 0;
    char16_t character = 0;
    std::int32_t binding = -1;  // the binding that completed, when it has stored arguments
};

// Translates and looks the key up, advancing the lookup state.
LookupResult LookupKey(unsigned flags, char16_t character, std::uint8_t virtualKey);
// The same answer without changing the state (for merging queued repeats).
LookupResult PeekKey(unsigned flags, char16_t character, std::uint8_t virtualKey);

// First step index of the binding macro `id` (500 + index), when the id
// names the start of a macro in the bindings in force (or in `set`).
std::optional<std::int32_t> MacroStartIndex(CommandId id);
std::optional<std::int32_t> MacroStartIndex(const KeyBindingSet& set, CommandId id);

// The key text of the first binding of a command, as menus show it
// ("Ctrl+K-B", "Alt+BackSpace"); nothing when no binding has the command.
std::optional<std::string> MenuKeyText(CommandId command);

// The menu items that show key texts, in order; `command` is empty for the
// item that shows "ESC" (terminating background work).
struct MenuKeyRow {
    const char* item;
    std::optional<CommandId> command;
};
std::span<const MenuKeyRow> MenuKeyRows();
// The text for one row: "ESC", the binding's key text, or nothing.
std::optional<std::string> MenuKeyTextForRow(const MenuKeyRow& row);

}  // namespace tev
