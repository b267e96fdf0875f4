// What the dispatcher needs to know about each command before it runs it:
// in which states it may run, whether it is a block or mark command, and
// whether it takes an argument. This is the source the command table fills
// its rows from; code reads the traits from the row (CommandTraits and
// HasTrait in core/CommandTable.h).
#pragma once

#include "core/CommandCatalogue.h"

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
};

// The traits a command id is given when the command table comes up; 0 for
// ids that name no command (ids of key binding file macros, 500 and above,
// are handled apart).
unsigned CatalogueTraits(CommandId id);

}  // namespace tev
