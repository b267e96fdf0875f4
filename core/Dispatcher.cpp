#include "core/Dispatcher.h"

#include <mutex>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "core/BlockMarking.h"
#include "core/CommandRuns.h"
#include "core/CommandSupport.h"
#include "core/CommandTraits.h"
#include "core/Geometry.h"
#include "core/Journal.h"
#include "core/WindowCatchUp.h"
#include "core/BufferHost.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

// The arguments handed over for the next command.
struct PendingArguments {
    std::optional<CommandArgs> binding;
    std::optional<CommandArgs> macroStep;
};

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

// Arguments handed over for the next command and the dialog mark belong
// to the thread that runs commands: a worker's commands never take what
// the main thread's next key binding brought.
thread_local PendingArguments tPending;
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

PendingArguments takePendingArguments()
{
    PendingArguments taken = std::move(tPending);
    tPending = PendingArguments{};
    return taken;
}

// The document as it was before the command, for the follow-up.
struct Snapshot {
    std::int32_t lineCount;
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

// One command's run: the argument sources and whether its step was recorded.
struct RunContext {
    const PendingArguments* arguments = nullptr;
    bool recorded = false;
};

CommandStatus gate(const EditBuffer& b, CommandId id, unsigned traits)
{
    if (b.slot == kViewerSlot && !(traits & kViewerCommand)) return CommandStatus::RefusedViewer;
    // Tab in hexadecimal mode only switches between the columns.
    const bool changesNothing = b.hexMode && id == cmd::Tab;
    if (!changesNothing) {
        if ((traits & kRefusedReadOnly) && (gProgram.ReadOnlyMode || b.readOnly)) return CommandStatus::RefusedReadOnly;
        if ((traits & kRefusedPrinting) && b.busy.printing) return CommandStatus::RefusedPrinting;
    }
    if (b.hexMode && (traits & kTextModeOnly)) return CommandStatus::RefusedHexMode;
    return CommandStatus::Done;
}

// The command's argument from the first source that has one: the key
// binding, the macro step, the recording being played, the dialog.
CommandStatus obtainArgument(EditBuffer& b, CommandId id, unsigned traits, const RunContext& ctx,
                             std::optional<CommandArgs>& argument)
{
    DispatcherState& s = state();
    if (ctx.arguments && ctx.arguments->binding) {
        argument = ctx.arguments->binding;
    } else if (ctx.arguments && ctx.arguments->macroStep) {
        argument = ctx.arguments->macroStep;
    } else if (b.busy.macroPlayback > 0) {
        if (s.playbackSource) argument = s.playbackSource(id);
    } else if (traits & kArgumentDialog) {
        std::vector<unsigned char> answer;
        BufferHost* window = WindowOf(b);
        if (!window || !window->askCommandArgument(id, answer)) {
            if (ctx.recorded && s.recorder) s.recorder->dropLastStep();
            return CommandStatus::RefusedNoArgument;
        }
        argument = CommandArgs(std::move(answer));
        if (traits & kDialogMarksShown) tDialogShown = true;
    }
    if (!argument) return (traits & kArgumentOptional) ? CommandStatus::Done : CommandStatus::RefusedNoArgument;
    if (ctx.recorded && s.recorder) s.recorder->recordArgument(*argument);
    return CommandStatus::Done;
}

CommandStatus carryOut(EditBuffer& b, CommandId id, const CommandRow& row, std::int32_t p1, std::int32_t p3,
                       const RunContext& ctx)
{
    std::optional<CommandArgs> argument;
    if (row.traits & kTakesArgument) {
        const CommandStatus s = obtainArgument(b, id, row.traits, ctx, argument);
        if (s != CommandStatus::Done) return s;
    }
    // A copy: the handler may replace its own row's handler while it runs,
    // and an argument dialog may have seen the handler removed.
    const CommandHandler handler = row.handler;
    if (!handler) return CommandStatus::NotAvailable;
    return handler(b, CommandCall{p1, p3, argument ? &*argument : nullptr});
}

// Keeps the cursor's column inside the window sideways.
void keepColumnInView(EditBuffer& b)
{
    Column delta = 0;
    if (b.view.leftColumn + b.view.columns < b.cursor.column) delta = b.cursor.column - b.view.leftColumn - b.view.columns;
    if (b.view.leftColumn + delta >= b.cursor.column) delta = b.cursor.column - 1 - b.view.leftColumn;
    if (delta == 0) return;
    if (PaintingHost(b)) ScrollColumns(b, delta);
    else b.view.leftColumn = std::clamp<Column>(b.view.leftColumn + delta, 0, kMaxColumn);
}

void showErrorText(EditBuffer& b)
{
    if (ShowLineMessage(b, b.cursor.line) || !b.errorShown) return;
    b.errorShown = 0;
    if (BufferHost* h = WindowOf(b)) h->clearStatusMessage();
}

// The repaint decision, once per command: a command that asked for the
// whole window gets it; a change of lines left by the journal is painted
// as such; otherwise a moved view paints what it invalidated.
void repaintOnce(EditBuffer& b, const Snapshot& before)
{
    const bool wanted = b.repaint.whole;
    const bool lines = b.repaint.lineChangePending;
    b.repaint.whole = false;
    b.repaint.lineChangePending = false;
    BufferHost* h = PaintingHost(b);
    if (!h) return;
    if (wanted) {
        h->repaintAll();
        h->refreshCaret();
    } else if (lines) {
        h->repaintChange(b.repaint.lineChange.line, b.repaint.lineChange.pos, b.repaint.lineChange.rowDelta);
    } else if (b.view.topPos != before.topPos || b.hex.top != before.hexTop) {
        h->processPendingRepaint();
    }
}

void followUp(EditBuffer& b, unsigned traits, const Snapshot& before)
{
    // What the command painted itself or paints below is all it changed.
    CatchUpWindow(b, CatchUp::Painted);
    if (!b.hexMode) keepColumnInView(b);
    showErrorText(b);

    if (b.slot == kViewerSlot) {
        repaintOnce(b, before);
        if (BufferHost* h = PaintingHost(b)) {
            h->refreshCaret();
            h->refreshStatus();
        }
        return;
    }

    // With blocks not persistent, moving the cursor lets go of the block.
    const bool moved = b.cursor.pos != before.cursorPos || b.cursor.column != before.cursorColumn;
    if (!(traits & (kMarkCommand | kBlockCommand)) && !gSettings.PersistentBlocks && moved) CollapseBlock(b);

    repaintOnce(b, before);
    if (BufferHost* h = PaintingHost(b)) {
        h->refreshCaret();
        // The horizontal bar spans the lines in the window: it follows their
        // changes and the left column as the vertical one follows the lines.
        if (b.lineCount != before.lineCount || b.view.topLine != before.topLine || b.hexMode ||
            b.view.leftColumn != before.leftColumn || b.generation != before.generation)
            h->refreshScrollBars();
        h->refreshStatus();
        h->refreshMenus();
    }
}

CommandStatus runCommand(EditBuffer& b, CommandId id, std::int32_t p1, std::int32_t p3, const RunContext& ctx)
{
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
    if (status == CommandStatus::Done) status = row->handler ? carryOut(b, id, *row, p1, p3, ctx) : CommandStatus::NotAvailable;
    if (status == CommandStatus::Done && !b.refusal.empty()) status = CommandStatus::Failed;
    followUp(b, traits, before);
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
CommandStatus startRepetition(EditBuffer& b, CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                              RunContext ctx)
{
    const std::int32_t count = b.repeatCount;
    b.repeatCount = 1;
    std::optional<CommandArgs> argument;
    if (const CommandRow* row = id < cmd::FirstBindingMacro ? CommandRowOf(id) : nullptr;
        row && (row->traits & kTakesArgument) && row->handler && gate(b, id, row->traits) == CommandStatus::Done) {
        const CommandStatus s = obtainArgument(b, id, row->traits, ctx, argument);
        if (s != CommandStatus::Done) return s;
    } else if (ctx.arguments) {
        // A command macro of the key binding file takes no argument; a
        // command that takes none ignores it.
        argument = ctx.arguments->binding ? ctx.arguments->binding : ctx.arguments->macroStep;
    }
    auto shared = std::make_shared<const std::optional<CommandArgs>>(std::move(argument));
    RunRequest request;
    request.kind = RunKind::Repetition;
    request.steps = [shared, id, p1, p2, p3, count](std::uint64_t index, CommandStep& step) {
        if (index >= static_cast<std::uint64_t>(count)) return false;
        step = CommandStep{id, p1, p2, p3, *shared ? &**shared : nullptr};
        return true;
    };
    // A step that is refused or fails would be refused or fail every time.
    request.stopsRun = [](CommandStatus s) { return s != CommandStatus::Done; };
    return StartCommandRun(b, std::move(request));
}

CommandStatus execute(EditBuffer& b, CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                      const PendingArguments& arguments)
{
    DispatcherState& s = state();
    RunContext ctx{&arguments, false};
    if (recordsHere(b)) {
        s.recorder->recordStep(id, p1, p2, p3);
        ctx.recorded = true;
    }
    const RecordedMark mark(ctx.recorded);
    // A count before RepeatNextCommand gives way to its own: every step of a
    // repetition of it would set the same count again (and a step after the
    // first would start a repetition of its own, without end).
    if (b.repeatCount < 2 || id == cmd::RepeatNextCommand || tDialogShown || s.terminateRequested) {
        tDialogShown = false;
        return runCommand(b, id, p1, p3, ctx);
    }
    return startRepetition(b, id, p1, p2, p3, ctx);
}

}  // namespace

CommandStatus ExecuteCommand(EditBuffer& b, CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3)
{
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    const PendingArguments arguments = takePendingArguments();
    return execute(b, id, p1, p2, p3, arguments);
}

CommandStatus ExecuteStep(EditBuffer& b, const CommandStep& step)
{
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    PendingArguments arguments;
    if (step.argument) arguments.macroStep = *step.argument;
    return execute(b, step.id, step.p1, step.p2, step.p3, arguments);
}

bool CurrentCommandRecorded()
{
    return tCommandRecorded;
}

CommandStatus RunCommand(EditBuffer& b, CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3)
{
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    const PendingArguments arguments = takePendingArguments();
    return runCommand(b, id, p1, p3, RunContext{&arguments, false});
}

void SetBindingArgument(std::vector<unsigned char> block)
{
    tPending.binding = CommandArgs(std::move(block));
}

void SetMacroStepArgument(std::vector<unsigned char> block)
{
    tPending.macroStep = CommandArgs(std::move(block));
}

void ClearPendingArguments()
{
    tPending = PendingArguments{};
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
    ClearPendingArguments();
    tDialogShown = false;
    SetCommandRecorder(nullptr);
    SetPlaybackArgumentSource(nullptr);
    SetBindingMacroRunner(nullptr);
    TerminateRequested() = false;
}};
}  // namespace

}  // namespace tev
