// The single road every command takes to a document. Keys, menus, the
// toolbar, the mouse and macro steps call ExecuteCommand; it records the
// command into a macro being recorded, honours a pending repeat count and
// runs the command with RunCommand, which gates it by the document's state,
// obtains its argument, carries it out with the handler of its row in the
// command table and does the common follow-up
// (column in view, error text of the cursor line, block following, one
// repaint decision, caret/scroll bar/status/menu refresh through b.host).
//
// Commands run under the document's lock, on the main thread or on a
// worker (WindowCatchUp.h: WorkerThreadScope); the window is called only
// when they run on the main thread. Arguments handed over for the next
// command belong to the thread that hands them over.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "core/CommandArgs.h"
#include "core/CommandCatalogue.h"
#include "core/CommandTable.h"
#include "core/EditBuffer.h"

namespace tev {

bool IsRefused(CommandStatus s);
// A short English name of a status ("done", "refused: read-only" ...).
const char* StatusText(CommandStatus s);

// The single entry for all command sources. For a typed character (id -1)
// p2 is the key code and p3 the character byte. For CursorDown, CursorUp,
// MarkDown and MarkUp, p1 is the number of further keystrokes of the same
// key merged into this one: the cursor moves 1 + p1 lines (rows).
CommandStatus ExecuteCommand(EditBuffer& b, CommandId id, std::int32_t p1 = 0, std::int32_t p2 = 0,
                             std::int32_t p3 = 0);
// Runs one command at once: no recording, no repetition.
CommandStatus RunCommand(EditBuffer& b, CommandId id, std::int32_t p1 = 0, std::int32_t p2 = 0,
                         std::int32_t p3 = 0);

// One step of a run (a repetition, a command macro, a recorded macro
// being played): the command with its values and its own argument, handed
// over with the step rather than through the thread's pending arguments.
struct CommandStep {
    CommandId id = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t p3 = 0;
    const CommandArgs* argument = nullptr;  // none: the command asks or is refused as usual
};
// ExecuteCommand for a step of a run; pending arguments of the thread are
// neither taken nor used.
CommandStatus ExecuteStep(EditBuffer& b, const CommandStep& step);

// Whether the command that runs now on this thread was recorded as a step
// of the macro being recorded (RecordMacro takes its own step back only
// then).
bool CurrentCommandRecorded();

// Whether the command is carried out by this program: its row in the
// command table has a handler (see core/CommandTable.h, where subsystems
// register their handlers with SetCommandHandler); for an id of 500 and
// above, whether a binding macro runner is installed.
bool IsCommandAvailable(CommandId id);

// Argument sources. A key binding with a stored argument, or the step of a
// key binding file macro that carries one, hands the block over just before
// ExecuteCommand; the next command takes it, and it is gone after that
// command whether it used it or not. The binding's argument comes first.
void SetBindingArgument(std::vector<unsigned char> block);
void SetMacroStepArgument(std::vector<unsigned char> block);
void ClearPendingArguments();

// While a recorded macro plays on a document (macroPlaybackDepth > 0), a
// command reads its argument from the step being played (CommandStep);
// a step without one falls back to this source (none: no argument), and
// a dialog is never shown.
using PlaybackArgumentSource = std::function<std::optional<CommandArgs>(CommandId)>;
void SetPlaybackArgumentSource(PlaybackArgumentSource source);

// The macro recorder as the dispatcher sees it (installed by the recorder).
class CommandRecorder {
public:
    virtual ~CommandRecorder() = default;
    virtual bool isRecording() const = 0;
    virtual void recordStep(CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3) = 0;
    // The argument the last recorded step obtained.
    virtual void recordArgument(const CommandArgs& argument) = 0;
    // The last recorded step is taken back (its argument dialog was cancelled).
    virtual void dropLastStep() = 0;
};
void SetCommandRecorder(CommandRecorder* recorder);

// Ids of 500 and above run a macro of the key binding file; its runner is
// installed by the subsystem that has it (none: not available).
using BindingMacroRunner = std::function<CommandStatus(EditBuffer&, CommandId)>;
void SetBindingMacroRunner(BindingMacroRunner runner);

// Set to stop runs that go on the calling thread between steps; read by
// workers, hence atomic. Runs that are workers of their document stop
// through StopBufferJobs.
std::atomic<bool>& TerminateRequested();
// Set by a command that asked for its argument in a dialog; cleared by the
// next ExecuteCommand (a repetition does not ask again and again).
bool DialogShown();

// Shows the error list texts of `line` in the status line; false when the
// line has none.
bool ShowLineMessage(EditBuffer& b, LineNo line);

}  // namespace tev
