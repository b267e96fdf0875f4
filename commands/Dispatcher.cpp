#include "commands/Dispatcher.h"

#include <mutex>

#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "commands/BlockMarking.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandRuns.h"
#include "commands/CommandSupport.h"
#include "commands/CommandTraits.h"
#include "commands/WindowCatchUp.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

struct DispatcherState {
    PlaybackArgumentSource playbackSource;
    CommandRecorder* recorder = nullptr;
    BindingMacroRunner bindingMacroRunner;
    std::atomic<bool> terminateRequested{false};
};

DispatcherState& state()
{
    static DispatcherState s;
    return s;
}

// The dialog mark belongs to the thread that runs commands: a worker's
// repetition never gives way to a dialog the main thread showed.
thread_local bool tDialogShown = false;
// Whether the innermost command running on this thread was recorded.
thread_local bool tCommandRecorded = false;

class RecordedMark {
public:
    explicit RecordedMark(bool recorded) : previous_(tCommandRecorded) { tCommandRecorded = recorded; }
    ~RecordedMark() { tCommandRecorded = previous_; }
    RecordedMark(const RecordedMark&) = delete;
    RecordedMark& operator=(const RecordedMark&) = delete;

private:
    bool previous_;
};

// The document as it was before the command, for the follow-up.
struct Snapshot {
    LineNo lineCount;
    LineNo topLine;
    Pos topPos;
    Pos hexTop;
    Pos cursorPos;
    LineNo cursorLine;
    Column cursorColumn;
    Column leftColumn;
    std::uint64_t generation;
};

Snapshot takeSnapshot(const EditBuffer& b)
{
    return Snapshot{b.lineCount,  b.view.topLine,      b.view.topPos,     b.hex.top,   b.cursor.pos,
                    b.cursor.line, b.cursor.column, b.view.leftColumn, b.generation};
}

// One command's run: the block its request brought and whether its step
// was recorded.
struct RunContext {
    const CommandArgs* block = nullptr;
    bool recorded = false;
    // The dialog was asked before the command ran (without the lock):
    // its answer, or none when it was cancelled.
    bool asked = false;
    const CommandArgs* answer = nullptr;
};

CommandStatus gate(const EditBuffer& b, CommandId id, unsigned traits)
{
    if (b.slot == kViewerSlot && !(traits & kViewerCommand)) return CommandStatus::RefusedViewer;
    // Tab in hexadecimal mode only switches between the columns.
    const bool changesNothing = b.hexMode && id == cmd::Tab;
    if (!changesNothing) {
        if ((traits & kRefusedReadOnly) && (CurrentProgram().ReadOnlyMode || b.readOnly)) return CommandStatus::RefusedReadOnly;
        if ((traits & kRefusedPrinting) && b.busy.printing) return CommandStatus::RefusedPrinting;
    }
    if (b.hexMode && (traits & kTextModeOnly)) return CommandStatus::RefusedHexMode;
    return CommandStatus::Done;
}

// The command's argument from the first source that has one: the request
// (a key binding's or a macro step's block), the recording being played,
// the dialog.
CommandStatus obtainArgument(EditBuffer& b, CommandId id, unsigned traits, const RunContext& ctx,
                             std::optional<CommandArgs>& argument)
{
    DispatcherState& s = state();
    if (ctx.block) {
        argument = *ctx.block;
    } else if (b.busy.macroPlayback > 0) {
        if (s.playbackSource) argument = s.playbackSource(id);
    } else if (traits & kArgumentDialog) {
        if (ctx.asked) {
            if (ctx.answer) argument = *ctx.answer;
        } else {
            // Reached only when the caller already held the lock (a command
            // run from inside another); every other caller asked before.
            std::vector<unsigned char> answer;
            BufferHost* window = WindowOf(b);
            if (window && window->askCommandArgument(id, answer)) argument = CommandArgs(std::move(answer));
        }
        if (!argument) {
            if (ctx.recorded && s.recorder) s.recorder->dropLastStep();
            return CommandStatus::RefusedNoArgument;
        }
        if (traits & kDialogMarksShown) tDialogShown = true;
    }
    if (!argument) return (traits & kArgumentOptional) ? CommandStatus::Done : CommandStatus::RefusedNoArgument;
    if (ctx.recorded && s.recorder) s.recorder->recordArgument(*argument);
    return CommandStatus::Done;
}

CommandStatus carryOut(EditBuffer& b, const CommandRequest& request, const CommandRow& row, const RunContext& ctx)
{
    std::optional<CommandArgs> argument;
    if (row.traits & kTakesArgument) {
        const CommandStatus s = obtainArgument(b, request.id, row.traits, ctx, argument);
        if (s != CommandStatus::Done) return s;
    }
    // A copy: the handler may replace its own row's handler while it runs,
    // and an argument dialog may have seen the handler removed.
    const CommandHandler handler = row.handler;
    if (!handler) return CommandStatus::NotAvailable;
    return handler(b, CommandCall{request.count, request.args.character, argument ? &*argument : nullptr});
}

// Keeps the cursor's column inside the window sideways.
void keepColumnInView(EditBuffer& b)
{
    Column delta = 0;
    if (b.view.leftColumn + b.view.columns < b.cursor.column) delta = b.cursor.column - b.view.leftColumn - b.view.columns;
    if (b.view.leftColumn + delta >= b.cursor.column) delta = b.cursor.column - 1 - b.view.leftColumn;
    if (delta == 0) return;
    ScrollColumns(b, delta, WindowPaints(b));
}

void showErrorText(EditBuffer& b)
{
    if (ShowLineMessage(b, b.cursor.line) || !b.errorShown) return;
    b.errorShown = 0;
    if (BufferHost* h = WindowOf(b)) h->clearStatusMessage();
}

// The one window update of a command: what it recorded for painting and
// the refreshes it calls for, in one call. A moved view with nothing else
// to paint paints what the move invalidated at once.
void updateOnce(EditBuffer& b, const Snapshot& before, WindowUpdate u)
{
    u.paintPending = !b.repaint.whole && !b.repaint.lineChangePending &&
                     (b.view.topPos != before.topPos || b.hex.top != before.hexTop);
    u.caret = true;
    u.status = true;
    UpdateWindow(b, u);
}

void followUp(EditBuffer& b, unsigned traits, const Snapshot& before)
{
    // What is left below is the command's own change: the window list and
    // refusals are told first.
    CatchUpWindow(b, CatchUp::Painted);
    if (!b.hexMode) keepColumnInView(b);
    showErrorText(b);

    if (b.slot == kViewerSlot) {
        updateOnce(b, before, WindowUpdate{});
        return;
    }

    // With blocks not persistent, moving the cursor lets go of the block.
    const bool moved = b.cursor.pos != before.cursorPos || b.cursor.column != before.cursorColumn;
    if (!(traits & (kMarkCommand | kBlockCommand)) && !CurrentSettings().PersistentBlocks && moved) CollapseBlock(b);

    WindowUpdate u;
    // The horizontal bar spans the lines in the window: it follows their
    // changes and the left column as the vertical one follows the lines.
    u.scrollBars = b.lineCount != before.lineCount || b.view.topLine != before.topLine || b.hexMode ||
                   b.view.leftColumn != before.leftColumn || b.generation != before.generation;
    u.menus = true;
    updateOnce(b, before, u);
}

CommandStatus runCommand(EditBuffer& b, const CommandRequest& request, const RunContext& ctx)
{
    const CommandId id = request.id;
    if (id >= cmd::FirstBindingMacro) {
        const BindingMacroRunner& runner = state().bindingMacroRunner;
        return runner ? runner(b, id) : CommandStatus::NotAvailable;
    }
    const CommandRow* row = CommandRowOf(id);
    if (!row) return CommandStatus::Unknown;
    const unsigned traits = row->traits;

    const Snapshot before = takeSnapshot(b);
    b.refusal.clear();
    CommandStatus status = gate(b, id, traits);
    // A command this program cannot carry out yet asks for no argument either.
    if (status == CommandStatus::Done) status = row->handler ? carryOut(b, request, *row, ctx) : CommandStatus::NotAvailable;
    if (status == CommandStatus::Done && !b.refusal.empty()) status = CommandStatus::Failed;
    followUp(b, traits, before);
    // Whatever the command changed in the settings (a dialog's choice, a
    // find history) reaches the running workers' next step. Without a
    // worker there is no one to tell: a job starting later publishes
    // first, and the comparison of the records is not paid per keystroke.
    if (!ReadsSettingsSnapshot() && AnyBufferJobRunning()) PublishSettings();
    return status;
}

}  // namespace

bool IsRefused(CommandStatus s)
{
    switch (s) {
    case CommandStatus::RefusedViewer:
    case CommandStatus::RefusedReadOnly:
    case CommandStatus::RefusedPrinting:
    case CommandStatus::RefusedHexMode:
    case CommandStatus::RefusedNoArgument:
    case CommandStatus::RefusedBadArgument: return true;
    default: return false;
    }
}

const char* StatusText(CommandStatus s)
{
    switch (s) {
    case CommandStatus::Done: return "done";
    case CommandStatus::NotAvailable: return "not available";
    case CommandStatus::Unknown: return "unknown command";
    case CommandStatus::RefusedViewer: return "refused: viewer";
    case CommandStatus::RefusedReadOnly: return "refused: read-only";
    case CommandStatus::RefusedPrinting: return "refused: printing";
    case CommandStatus::RefusedHexMode: return "refused: hexadecimal mode";
    case CommandStatus::RefusedNoArgument: return "refused: no argument";
    case CommandStatus::RefusedBadArgument: return "refused: bad argument";
    case CommandStatus::NestingTooDeep: return "stopped: macros nested too deeply";
    case CommandStatus::Failed: return "failed";
    }
    return "unknown status";
}

bool IsCommandAvailable(CommandId id)
{
    if (id >= cmd::FirstBindingMacro) return static_cast<bool>(state().bindingMacroRunner);
    const CommandRow* row = CommandRowOf(id);
    return row && row->handler;
}

namespace {

// Steps run inside a run are never recorded: the recording holds what the
// user asked for (the repetition, the macro), not its expansion. The busy
// fields are read first, so a worker never reads the recorder.
bool recordsHere(const EditBuffer& b)
{
    if (b.busy.bindingMacros || b.busy.repeats || b.busy.macroPlayback) return false;
    const DispatcherState& s = state();
    return s.recorder && s.recorder->isRecording();
}

// A repetition of the command: its argument is obtained once (a dialog
// asks once) and handed to every step with the step.
CommandStatus startRepetition(EditBuffer& b, const CommandRequest& request, RunContext ctx)
{
    const CommandId id = request.id;
    const std::int32_t count = b.repeatCount;
    b.repeatCount = 1;
    std::optional<CommandArgs> argument;
    if (const CommandRow* row = id < cmd::FirstBindingMacro ? CommandRowOf(id) : nullptr;
        row && (row->traits & kTakesArgument) && row->handler && gate(b, id, row->traits) == CommandStatus::Done) {
        const CommandStatus s = obtainArgument(b, id, row->traits, ctx, argument);
        if (s != CommandStatus::Done) return s;
    } else if (ctx.block) {
        // A command macro of the key binding file takes no argument; a
        // command that takes none ignores it.
        argument = *ctx.block;
    }
    auto shared = std::make_shared<const std::optional<CommandArgs>>(std::move(argument));
    RunRequest run;
    run.kind = RunKind::Repetition;
    CommandRequest each = request;
    each.args.block = nullptr;
    run.steps = [shared, each, count](std::uint64_t index, CommandRequest& step) {
        if (index >= static_cast<std::uint64_t>(count)) return false;
        step = each;
        step.args.block = *shared ? &**shared : nullptr;
        return true;
    };
    // A step that is refused or fails would be refused or fail every time.
    run.stopsRun = [](CommandStatus s) { return s != CommandStatus::Done; };
    return StartCommandRun(b, std::move(run));
}

// A command that asks for its argument in a dialog asks before it runs,
// with the document's lock let go: the dialog runs an event loop of its
// own, in which the window paints and workers take the lock. The gate is
// asked first, so a refused command shows no dialog; it is asked again
// when the command runs.
struct Asked {
    bool asked = false;
    std::optional<CommandArgs> answer;
};

Asked askBeforeRunning(EditBuffer& b, const CommandRequest& request)
{
    Asked out;
    if (request.args.block || request.id >= cmd::FirstBindingMacro) return out;
    // Most commands ask nothing: their row tells so without the lock.
    const CommandRow* row = CommandRowOf(request.id);
    if (!row || !row->handler) return out;
    const unsigned traits = row->traits;
    if (!(traits & kTakesArgument) || !(traits & kArgumentDialog)) return out;
    BufferHost* window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(b.lock);
        if (b.busy.macroPlayback > 0 || gate(b, request.id, traits) != CommandStatus::Done) return out;
        window = WindowOf(b);
    }
    out.asked = true;
    std::vector<unsigned char> answer;
    if (window && window->askCommandArgument(request.id, answer)) out.answer = CommandArgs(std::move(answer));
    return out;
}

CommandStatus execute(EditBuffer& b, const CommandRequest& request, const Asked& asked)
{
    DispatcherState& s = state();
    const CommandId id = request.id;
    RunContext ctx{request.args.block, false, asked.asked, asked.answer ? &*asked.answer : nullptr};
    if (recordsHere(b)) {
        s.recorder->recordStep(request);
        ctx.recorded = true;
    }
    const RecordedMark mark(ctx.recorded);
    // A count before RepeatNextCommand gives way to its own: every step of a
    // repetition of it would set the same count again (and a step after the
    // first would start a repetition of its own, without end).
    if (b.repeatCount < 2 || id == cmd::RepeatNextCommand || tDialogShown || s.terminateRequested) {
        tDialogShown = false;
        return runCommand(b, request, ctx);
    }
    return startRepetition(b, request, ctx);
}

}  // namespace

CommandStatus ExecuteCommand(EditBuffer& b, const CommandRequest& request)
{
    const Asked asked = askBeforeRunning(b, request);
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return execute(b, request, asked);
}

bool CurrentCommandRecorded()
{
    return tCommandRecorded;
}

CommandStatus RunCommand(EditBuffer& b, const CommandRequest& request)
{
    const Asked asked = askBeforeRunning(b, request);
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return runCommand(b, request, RunContext{request.args.block, false, asked.asked, asked.answer ? &*asked.answer : nullptr});
}

void SetPlaybackArgumentSource(PlaybackArgumentSource source)
{
    state().playbackSource = std::move(source);
}

void SetCommandRecorder(CommandRecorder* recorder)
{
    state().recorder = recorder;
}

void SetBindingMacroRunner(BindingMacroRunner runner)
{
    state().bindingMacroRunner = std::move(runner);
}

std::atomic<bool>& TerminateRequested()
{
    return state().terminateRequested;
}

bool DialogShown()
{
    return tDialogShown;
}

bool ShowLineMessage(EditBuffer& b, LineNo line)
{
    BufferHost* h = WindowOf(b);
    if (!h) return false;
    bool shown = false;
    for (const ErrorMark& m : b.errorMarks) {
        if (m.line != line) continue;
        h->showStatusMessage(m.text);
        shown = true;
    }
    if (shown) b.errorShown = 1;
    return shown;
}

namespace {
// The sources and hooks other subsystems install; the command handlers stay,
// as their owners register and remove them.
const ResetRegistration kReset{kLayerCore, [] {
    tDialogShown = false;
    SetCommandRecorder(nullptr);
    SetPlaybackArgumentSource(nullptr);
    SetBindingMacroRunner(nullptr);
    TerminateRequested() = false;
}};
}  // namespace

}  // namespace tev
