// Recorded macros: what the user did in any document — every command,
// typed character and the argument each command obtained — recorded at
// the dispatcher and played back later in any document.
//
// The store holds several macros: the last one is the recording slot that
// the next recording fills, the ones before it are named macros (kept in
// the macro store file, keys/MacroStoreFile.h). The store belongs to the
// main thread. A playback owns a copy of its macro and its own position:
// nothing done to the store meanwhile (a new recording, a rename, a
// delete, another playback) reaches a playback that runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/EditBuffer.h"
#include "commands/CommandArgs.h"
#include "commands/CommandTable.h"

namespace tev {

// A recorded request: the fields are kept in this order in the macro
// store file.
struct RecordedStep {
    CommandId command = 0;       // cmd::TypedCharacter; 500 and above a command macro of the key binding file
    std::int32_t count = 0;      // merged keystrokes of vertical motion
    std::int32_t keyCode = 0;    // the key that asked for it
    std::int32_t character = 0;  // a typed character's byte
    std::optional<CommandArgs> argument;

    // The request that plays the step; the block is borrowed from the step.
    CommandRequest request() const
    {
        return CommandRequest{command, count, RequestArgs{character, keyCode, argument ? &*argument : nullptr}};
    }

    bool operator==(const RecordedStep& o) const
    {
        return command == o.command && count == o.count && keyCode == o.keyCode && character == o.character &&
               argument.has_value() == o.argument.has_value() && (!argument || argument->bytes() == o.argument->bytes());
    }
};

struct RecordedMacro {
    std::string name;  // at most kMaxMacroNameLength bytes
    std::vector<RecordedStep> steps;

    bool operator==(const RecordedMacro&) const = default;
};

constexpr std::size_t kMaxMacroNameLength = 48;
// A recording stops taking steps here (and the store file refuses more):
// far beyond what anyone records by hand.
constexpr std::size_t kMaxRecordedSteps = std::size_t{1} << 24;
// Named macros and the recording slot together.
constexpr std::size_t kMaxMacros = 10000;

struct MacroStore {
    // Never empty: the last macro is the recording slot.
    std::vector<RecordedMacro> macros{RecordedMacro{}};
    // The macro PlayMacro plays.
    std::size_t currentMacro = 0;
    bool recording = false;

    std::size_t recordIndex() const { return macros.size() - 1; }
    std::size_t namedCount() const { return macros.size() - 1; }
    bool operator==(const MacroStore& o) const
    {
        return macros == o.macros && currentMacro == o.currentMacro;
    }
};

// The program's store (main thread).
MacroStore& Macros();

// RecordMacro: starts a recording into an emptied recording slot, or
// stops the one that runs. The command that stops a recording is taken
// back from the recording only when it was recorded (a RecordMacro inside
// a command macro or a repetition is not).
void ToggleRecording();
// Ends a recording from within the command `stopping` (RecordMacro,
// PlayMacro, SaveMacro, EditMacros): that command's step is taken back
// when, and only when, it was recorded.
void StopRecording(CommandId stopping);

// Records a step that does not come through the dispatcher: a mouse click
// or drag is recorded once, as a JumpToPos to where it left the cursor
// (argument: the position). Nothing while no recording runs or while
// a run goes on in `b` (what a run does is not recorded). Main thread.
void RecordMacroStep(const EditBuffer& b, const CommandRequest& request);

// Plays a copy of macro `index` on the document as a run of
// commands/CommandRuns.h. An index past the store plays nothing.
CommandStatus PlayMacroAt(EditBuffer& b, std::size_t index);

// Names the recording slot and appends a new, empty recording slot.
// Names are cut to kMaxMacroNameLength bytes (never inside a UTF-8 character).
void NameRecording(const std::string& name);
void RenameMacro(std::size_t index, const std::string& name);
// Deletes named macro `index` (never the recording slot). currentMacro
// keeps designating the same macro; when that is the one deleted it
// designates the recording slot.
void DeleteMacro(std::size_t index);
std::string CutMacroName(const std::string& name);

// Installs the recorder at the dispatcher and the handlers of RecordMacro
// and PlayMacro; the uninstall removes them.
void InstallMacroCommands();
void UninstallMacroCommands();

}  // namespace tev
