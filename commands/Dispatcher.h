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
// when they run on the main thread. A command's count, typed character
// and argument block come with its request (commands/CommandTable.h); nothing
// is handed over beside it.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "text/EditBuffer.h"
#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "commands/CommandTable.h"

namespace tev {

bool IsRefused(CommandStatus s);
// A short English name of a status ("done", "refused: read-only" ...).
const char* StatusText(CommandStatus s);

// The single entry for all command sources: the request travels whole to
// the command's handler.
CommandStatus ExecuteCommand(EditBuffer& b, const CommandRequest& request);
// A command without count or argument block.
inline CommandStatus ExecuteCommand(EditBuffer& b, CommandId id)
{
    return ExecuteCommand(b, CommandRequest{id});
}
// Runs one request at once: no recording, no repetition.
CommandStatus RunCommand(EditBuffer& b, const CommandRequest& request);

// Whether the command that runs now on this thread was recorded as a step
// of the macro being recorded (RecordMacro takes its own step back only
// then).
bool CurrentCommandRecorded();

// Whether the command is carried out by this program: its row in the
// command table has a handler (see commands/CommandTable.h, where subsystems
// register their handlers with SetCommandHandler); for an id of 500 and
// above, whether a binding macro runner is installed.
bool IsCommandAvailable(CommandId id);

// While a recorded macro plays on a document (busy.macroPlayback > 0), a
// command reads its argument from the step being played (its request's
// block); a step without one falls back to this source (none: no
// argument), and a dialog is never shown.
using PlaybackArgumentSource = std::function<std::optional<CommandArgs>(CommandId)>;
void SetPlaybackArgumentSource(PlaybackArgumentSource source);

// The macro recorder as the dispatcher sees it (installed by the recorder).
class CommandRecorder {
public:
    virtual ~CommandRecorder() = default;
    virtual bool isRecording() const = 0;
    // The request as it came, without its block: the argument is recorded
    // apart, once the command has obtained it.
    virtual void recordStep(const CommandRequest& request) = 0;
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
