// The command table: one row per command id holding its name, the traits
// that gate it (where it may run, and whether a run on a worker hands it
// to the main thread), the schema of its argument and the handler that
// carries it out. The subsystem that owns
// a command fills in its handler; a command is available exactly when its
// row has one. The dispatcher, the menus, the toolbar and the batch mode
// all read these rows, so adding a command is adding its row's handler.
//
// The table comes up with the engine's own commands already handled (see
// commands/EditingCommands.h); other subsystems register theirs at start-up.
// Rows are filled on the main thread (at start-up and by tests); commands
// that workers run only read them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "commands/CommandTraits.h"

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

// What a request brings for its command besides the id and the count.
struct RequestArgs {
    // What cmd::TypedCharacter types: a byte, or in a UTF-8 text a
    // character; a signed char's value is taken as its byte.
    std::int32_t character = 0;
    // The key that asked for the command. Recordings keep it with the
    // step; no handler reads it.
    std::int32_t keyCode = 0;
    // The argument block that comes with the request (a key binding's, a
    // macro step's); borrowed for the call. None: the command asks for its
    // argument or is refused, as its traits say.
    const CommandArgs* block = nullptr;
};

// One request for a command, from whichever source asks: a key, a menu,
// the toolbar, the mouse, a macro step or a batch body. It travels whole
// from its source to the command's handler.
struct CommandRequest {
    CommandRequest() = default;
    explicit CommandRequest(CommandId command, std::int32_t merged = 0, RequestArgs arguments = {})
        : id(command), count(merged), args(arguments)
    {
    }

    CommandId id = cmd::TypedCharacter;
    // Further keystrokes of the same key merged into this one: vertical
    // motion moves 1 + count lines (rows).
    std::int32_t count = 0;
    RequestArgs args;
};

// A typed character (see RequestArgs::character).
inline CommandRequest TypedCharacterRequest(std::int32_t byte, std::int32_t keyCode = 0)
{
    return CommandRequest{cmd::TypedCharacter, 0, RequestArgs{byte, keyCode, nullptr}};
}

// A command with its argument block, borrowed for the call.
inline CommandRequest ArgumentRequest(CommandId id, const CommandArgs& block)
{
    return CommandRequest{id, 0, RequestArgs{0, 0, &block}};
}

// What a handler is given besides the buffer. It runs after the gating,
// under the document's lock.
struct CommandCall {
    std::int32_t count = 0;      // the request's count
    std::int32_t character = 0;  // the request's typed byte
    // The argument the command obtained; null for a command without
    // kTakesArgument, never null for one with it.
    const CommandArgs* argument = nullptr;
};

using CommandHandler = std::function<CommandStatus(EditBuffer&, const CommandCall&)>;

// Asks for a command's missing argument in the window of document `slot`
// and answers a block of the items of the command's schema; false when
// cancelled. Dialogs run on the main thread.
using ArgumentDialog = std::function<bool(int slot, std::vector<unsigned char>& argument)>;

struct CommandRow {
    std::string_view name;     // the catalogue name; empty for the typed character
    unsigned traits = 0;       // CommandTrait bits; kKnown in every row
    ArgumentSchema arguments;  // the items of its argument in files and dialogs
    CommandHandler handler;    // empty while the command is not built
    ArgumentDialog dialog;     // empty until the window layer registers it
};

// The row of a command id; null when no command has the id (unused ids,
// and macros of the key binding file, 500 and above). Id 20 is the unnamed
// second id of ClearBlock and shares its row.
const CommandRow* CommandRowOf(CommandId id);

// Fills in the handler of a command's row; an empty handler removes it and
// the command is no longer available. Ignored for an id without a row.
void SetCommandHandler(CommandId id, CommandHandler handler);
// Fills in the argument dialog of a command's row; empty removes it.
// Ignored for an id without a row.
void SetArgumentDialog(CommandId id, ArgumentDialog dialog);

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
