// What the dispatcher needs to know about each command before it runs it:
// in which states it may run, whether it is a block or mark command,
// whether a run must hand it to the main thread, whether it takes an
// argument and what the items of that argument are. This is the source the
// command table fills its rows from; code reads these facts from the row
// (CommandTraits, HasTrait and ArgumentSchemaOf in commands/CommandTable.h).
#pragma once

#include <cstdint>
#include <span>

#include "commands/CommandCatalogue.h"

namespace tev {

enum CommandTrait : unsigned {
    kKnown = 1u << 0,           // a catalogue command or the typed character
    kRefusedReadOnly = 1u << 1, // not while the program runs read-only
    kRefusedPrinting = 1u << 2, // not while the document is being printed
    kTextModeOnly = 1u << 3,    // does nothing in hexadecimal mode
    kViewerCommand = 1u << 4,   // runs in the viewer window
    kBlockCommand = 1u << 5,    // works on the block: cursor motion keeps it
    kMarkCommand = 1u << 6,     // cursor motion that extends the block
    kTakesArgument = 1u << 7,   // reads an argument block
    kArgumentDialog = 1u << 8,  // asks for a missing argument in a dialog
    kDialogMarksShown = 1u << 9,// its dialog sets the dialog-shown flag
    kMergesRepeats = 1u << 10,  // auto-repeats of its key may be merged
    kArgumentOptional = 1u << 11, // runs without an argument when none is given
    kMainThread = 1u << 12,     // a step of a run on a worker is handed to the main thread
};

// The kind of one item of an argument block (commands/CommandArgs.h).
enum class ArgItem : std::uint8_t {
    Text,      // a text with its NUL
    Number,    // a 32-bit number
    CodePage,  // a 16-bit code page number
};

// The items of a command's argument as files write them between
// parentheses: the key binding parser reads them, the macro export writes
// them, the batch mode's macro bodies and the argument dialogs produce
// them. Empty: the command takes no argument list in a file.
struct ArgumentSchema {
    std::span<const ArgItem> items;
    // Only a step of a macro may give the argument; a key binding may not.
    bool macroStepsOnly = false;
};

// The traits a command id is given when the command table comes up; 0 for
// ids that name no command (ids of key binding file macros, 500 and above,
// are handled apart).
unsigned CatalogueTraits(CommandId id);
// The argument schema a command id is given when the table comes up; empty
// for ids without one.
ArgumentSchema CatalogueArguments(CommandId id);

}  // namespace tev
