#include "core/CommandRuns.h"

#include <atomic>
#include <mutex>

#include "core/BufferHost.h"
#include "core/CommandSupport.h"
#include "core/Journal.h"
#include "core/WindowCatchUp.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

std::atomic<bool> gBackgroundRuns{false};

// Runs within runs on this thread (a worker starts from 0).
thread_local int tRunDepth = 0;

std::int32_t EditBuffer::*busyFieldOf(RunKind kind)
{
    switch (kind) {
    case RunKind::Repetition: return &EditBuffer::repeatsRunning;
    case RunKind::BindingMacro: return &EditBuffer::bindingMacrosRunning;
    case RunKind::Playback: return &EditBuffer::macroPlaybackDepth;
    }
    return &EditBuffer::repeatsRunning;
}

bool changesText(CommandId id)
{
    // What a command macro does is not known before it runs.
    return id >= cmd::FirstBindingMacro || HasTrait(id, kRefusedReadOnly);
}

// The run's undo group, opened before the first step that changes the
// text: a group mark written earlier would cut off the redo chain even for
// a run that only moves the cursor or redoes. Undo and Redo walk the
// journal and must not run inside the run's own open group, so the group
// is closed before them and opened again by the next change.
class LazyGroup {
public:
    void before(EditBuffer& b, CommandId id)
    {
        if (id == cmd::Undo || id == cmd::Redo) close(b);
        else if (!open_ && changesText(id)) {
            BeginGroup(b);
            open_ = true;
        }
    }
    void close(EditBuffer& b)
    {
        if (!open_) return;
        EndGroup(b);
        open_ = false;
    }

private:
    bool open_ = false;
};

bool defaultStops(CommandStatus s)
{
    return s == CommandStatus::Failed || s == CommandStatus::NestingTooDeep;
}

// The one repaint of a run, once it has ended and painting is on again.
void paintAfterRun(EditBuffer& b)
{
    CatchUpWindow(b, CatchUp::Painted);
    if (BufferHost* h = PaintingHost(b)) {
        h->repaintAll();
        h->refreshCaret();
        h->refreshScrollBars();
        h->refreshStatus();
        h->refreshMenus();
    }
}

class DepthLevel {
public:
    DepthLevel() { ++tRunDepth; }
    ~DepthLevel() { --tRunDepth; }
    DepthLevel(const DepthLevel&) = delete;
    DepthLevel& operator=(const DepthLevel&) = delete;
};

CommandStatus runHere(EditBuffer& b, RunRequest& r)
{
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (tRunDepth >= kMaxRunNesting) {
        if (r.finished) r.finished(b, CommandStatus::NestingTooDeep);
        return CommandStatus::NestingTooDeep;
    }
    std::int32_t EditBuffer::*field = busyFieldOf(r.kind);
    const auto stops = r.stopsRun ? r.stopsRun : defaultStops;
    CommandStatus status = CommandStatus::Done;
    {
        DepthLevel level;
        ++(b.*field);
        ++b.view.screenOff;
        LazyGroup group;
        CommandStep step;
        for (std::uint64_t i = 0; !TerminateRequested() && r.steps(i, step); ++i) {
            group.before(b, step.id);
            const CommandStatus s = ExecuteStep(b, step);
            if (stops(s)) {
                status = s;
                break;
            }
        }
        group.close(b);
        --b.view.screenOff;
        --(b.*field);
    }
    paintAfterRun(b);
    if (r.finished) r.finished(b, status);
    return status;
}

}  // namespace

CommandStatus StartCommandRun(EditBuffer& b, RunRequest request)
{
    return runHere(b, request);
}

void SetBackgroundRuns(bool on)
{
    gBackgroundRuns = on;
}

bool BackgroundRuns()
{
    return gBackgroundRuns;
}

bool StepNeedsMainThread(CommandId id)
{
    using namespace cmd;
    switch (id) {
    // Dialogs, files, windows and other documents.
    case FindText: case ReplaceText: case RepeatFind: case MultiFindText: case MultiReplaceText:
    case ReadBlock: case WriteBlock: case LoadFile: case LoadFileInSameBuffer: case SaveText: case SaveAs:
    case SaveAndQuit: case Quit: case NewFile: case NextFile: case PrevFile: case NextError: case PrevError:
    case Print: case PrintBlock: case Memo: case ASCIITable: case HexEdit: case ConvertCodepage:
    case RecordMacro: case PlayMacro: case SaveMacro: case EditMacros: case ScreenOFF: case ScreenON:
    // The clipboard belongs to the window system.
    case CopyBlockToClipbrd: case CutBlockToClipbrd: case PasteBlockFromClipbrd: case AddBlockToClipbrd:
    case CutAndAddBlockToClipbrd:
    // Workers of their own (block conversions).
    case BlockSpaceFix: case BlockTabFix:
        return true;
    default: return false;
    }
}

namespace {
const ResetRegistration kReset{kLayerCore, [] { SetBackgroundRuns(false); }};
}  // namespace

}  // namespace tev
