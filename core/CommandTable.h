// The command table: one row per command id holding its name, the traits
// that gate it (where it may run, and whether a run on a worker hands it
// to the main thread), the schema of its argument and the handler that
// carries it out. The subsystem that owns
// a command fills in its handler; a command is available exactly when its
// row has one. The dispatcher, the menus, the toolbar and the batch mode
// all read these rows, so adding a command is adding its row's handler.
//
// The table comes up with the engine's own commands already handled (see
// core/EditingCommands.h); other subsystems register theirs at start-up.
// Rows are filled on the main thread (at start-up and by tests); commands
// that workers run only read them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/CommandArgs.h"
#include "core/CommandCatalogue.h"
#include "core/CommandTraits.h"

namespace tev {

struct EditBuffer;

// What became of a command.
enum class CommandStatus {
    Done,                // carried out (it may have found nothing to do)
    NotAvailable,        // a known command that this program does not carry out yet
    Unknown,             // no command has this id
    RefusedViewer,       // the viewer window runs only cursor motion
    RefusedReadOnly,     // the program runs read-only: no text changes
    RefusedPrinting,     // the document is being printed: no text changes
    RefusedHexMode,      // a text-mode command in hexadecimal mode
    RefusedNoArgument,   // the argument is missing, or its dialog was cancelled
    RefusedBadArgument,  // the argument block is malformed
    NestingTooDeep,      // macros of the key binding file called each other too deeply: the run stopped
    Failed,              // ran, but the store refused its change (EditBuffer::refusal says why)
};

// What a handler is given besides the buffer. It runs after the gating,
// under the document's lock.
struct CommandCall {
    std::int32_t p1 = 0;  // keystrokes of the same key merged into this one (vertical motion)
    std::int32_t p3 = 0;  // the byte of a typed character
    // The argument the command obtained; null for a command without
    // kTakesArgument, never null for one with it.
    const CommandArgs* argument = nullptr;
};

using CommandHandler = std::function<CommandStatus(EditBuffer&, const CommandCall&)>;

struct CommandRow {
    std::string_view name;     // the catalogue name; empty for the typed character
    unsigned traits = 0;       // CommandTrait bits; kKnown in every row
    ArgumentSchema arguments;  // the items of its argument in files and dialogs
    CommandHandler handler;    // empty while the command is not built
};

// The row of a command id; null when no command has the id (unused ids,
// and macros of the key binding file, 500 and above). Id 20 is the unnamed
// second id of ClearBlock and shares its row.
const CommandRow* CommandRowOf(CommandId id);

// Fills in the handler of a command's row; an empty handler removes it and
// the command is no longer available. Ignored for an id without a row.
void SetCommandHandler(CommandId id, CommandHandler handler);

// The traits of the command's row; 0 for an id without a row.
inline unsigned CommandTraits(CommandId id)
{
    const CommandRow* row = CommandRowOf(id);
    return row ? row->traits : 0;
}

inline bool HasTrait(CommandId id, CommandTrait t)
{
    return (CommandTraits(id) & t) != 0;
}

// The argument schema of the command's row; empty for an id without a row.
inline ArgumentSchema ArgumentSchemaOf(CommandId id)
{
    const CommandRow* row = CommandRowOf(id);
    return row ? row->arguments : ArgumentSchema{};
}

}  // namespace tev
