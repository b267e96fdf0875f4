// Runs of commands on one document: a repetition of one command
// (RepeatNextCommand n), a command macro of the key binding file, and the
// playback of a recorded macro. A run feeds its steps one by one through
// the dispatcher (ExecuteCommand); each step is a request of its own with
// its command, count, typed character and argument, so runs on several
// documents never share a step.
//
// Where a run goes:
// - With background runs on (the desktop program and the batch mode) a run
//   started on the main thread is a worker of its document: the window
//   stays responsive, Esc stops it between steps, the document is busy
//   (the run's busy field is above 0) until its end, and the batch mode
//   waits for that before its next command. Steps that need the window or
//   the main thread (dialogs, files, other documents, workers of their
//   own) are handed to the main thread one at a time; the worker waits
//   for them and for the searches and conversions they start.
// - Otherwise (engine tests, and any run started from inside a run) the
//   run goes at once on the calling thread.
//
// Either way a run is one undo step. The group is opened only before the
// first step that changes the text, and closed around Undo and Redo steps,
// so a run of motions or of Redo leaves the redo chain as it was. The
// window is not painted while the run goes on and is painted once at its
// end.
#pragma once

#include <cstdint>
#include <functional>

#include "text/EditBuffer.h"
#include "commands/CommandTable.h"
#include "commands/Dispatcher.h"

namespace tev {

enum class RunKind {
    Repetition,    // busy counter repeats
    BindingMacro,  // bindingMacros
    Playback,      // macroPlayback
};

// Yields step `index` (from 0) of a run; false when the run has no more
// steps. Called on the thread that runs the steps; what it hands out
// stays valid until the next call. It must own what it reads (a copy or
// a shared snapshot): the run may outlive the caller's data.
using StepSource = std::function<bool(std::uint64_t index, CommandRequest& step)>;
// Told of the run's end on the main thread (or at once for a run on the
// calling thread), with the status of the step that ended it (Done when
// every step ran or the run was stopped).
using RunFinished = std::function<void(EditBuffer&, CommandStatus)>;

// Runs within runs: a run started deeper than this is refused with
// NestingTooDeep (a macro that plays itself through a command macro).
constexpr int kMaxRunNesting = 100;

struct RunRequest {
    RunKind kind = RunKind::Repetition;
    StepSource steps;
    RunFinished finished;
    // Whether a step's status ends the run (default: a failed change or
    // runs nested too deeply).
    std::function<bool(CommandStatus)> stopsRun;
};

// Starts a run. The status is that of the whole run when it ran on the
// calling thread, Done when it went to a worker.
CommandStatus StartCommandRun(EditBuffer& b, RunRequest request);

// Background runs on or off (off after ResetProgramState).
void SetBackgroundRuns(bool on);
bool BackgroundRuns();

}  // namespace tev
