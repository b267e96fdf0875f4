#include "commands/CommandRuns.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "text/Journal.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "commands/WindowCatchUp.h"
#include "settings/SettingsSnapshot.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

std::atomic<bool> gBackgroundRuns{false};

// Runs within runs on this thread (a worker starts from 0).
thread_local int tRunDepth = 0;

std::int32_t BusyState::*busyFieldOf(RunKind kind)
{
    switch (kind) {
    case RunKind::Repetition: return &BusyState::repeats;
    case RunKind::BindingMacro: return &BusyState::bindingMacros;
    case RunKind::Playback: return &BusyState::macroPlayback;
    }
    return &BusyState::repeats;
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
    UpdateWindow(b, WindowUpdate::everything());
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
    std::int32_t BusyState::*field = busyFieldOf(r.kind);
    const auto stops = r.stopsRun ? r.stopsRun : defaultStops;
    CommandStatus status = CommandStatus::Done;
    {
        DepthLevel level;
        ++(b.busy.*field);
        // Every way the run ends puts painting back as it found it: a
        // ScreenOFF step without its ScreenON (the run stopped, failed or
        // ended before it) does not outlive the run.
        const std::int32_t screenOff = b.view.screenOff;
        ++b.view.screenOff;
        LazyGroup group;
        CommandRequest step;
        for (std::uint64_t i = 0; !TerminateRequested() && r.steps(i, step); ++i) {
            group.before(b, step.id);
            const CommandStatus s = ExecuteCommand(b, step);
            if (stops(s)) {
                status = s;
                break;
            }
        }
        group.close(b);
        b.view.screenOff = screenOff;
        --(b.busy.*field);
    }
    paintAfterRun(b);
    if (r.finished) r.finished(b, status);
    return status;
}

// What a run on a worker shares between its worker and the main thread.
// The group's state is touched only under the buffer's lock, by the worker
// for its own steps and by the main thread for the steps it runs and at
// the end.
struct BackgroundRun {
    RunRequest request;
    LazyGroup group;
    CommandStatus status = CommandStatus::Done;
    // The screen switch before the run, put back at its end however it
    // ends (ScreenOFF steps run on the main thread and may be left on).
    std::int32_t screenOff = 0;
};

// Until the searches and block conversions that a step started on the
// document have ended, or the run is stopped.
void waitForQuiet(JobControl& c, EditBuffer& b)
{
    while (!c.stopRequested()) {
        {
            std::lock_guard<std::recursive_mutex> g(b.lock);
            if (b.busy.search == 0 && b.busy.blockTransform == 0) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A step the main thread runs for the worker, which waits for it. It does
// not run once the run is stopped: a step posted before Esc never runs
// after it.
CommandStatus stepOnMainThread(JobControl& c, const std::shared_ptr<BackgroundRun>& run, const CommandRequest& step)
{
    EditBuffer& b = c.buffer();
    std::optional<CommandArgs> argument;
    if (step.args.block) argument = *step.args.block;
    const int answer = c.ask([c, run, step, argument, keep = b.weak_from_this().lock()](std::function<void(int)> reply) mutable {
        if (c.stopRequested()) return;
        EditBuffer& buffer = c.buffer();
        CommandRequest own = step;
        own.args.block = argument ? &*argument : nullptr;
        CommandStatus status;
        {
            // Runs that this step starts go at once, inside this run.
            DepthLevel level;
            std::lock_guard<std::recursive_mutex> g(buffer.lock);
            run->group.before(buffer, own.id);
            status = ExecuteCommand(buffer, own);
        }
        // Before the worker goes on: its next step reads what this one set.
        PublishSettings();
        reply(static_cast<int>(status));
    });
    if (answer < 0) return CommandStatus::Done;
    waitForQuiet(c, b);
    return static_cast<CommandStatus>(answer);
}

// The runs a worker goes through, innermost last. A run that a step starts
// on the worker (a repetition inside a playback, a command macro step) is
// not run inside that step, which holds the document's lock: it is pushed
// here and the worker's loop takes its steps next, each with the lock of
// its own, so the steps of nested runs that need the main thread are
// handed there like any other.
class WorkerRuns {
public:
    WorkerRuns(JobControl& c, std::shared_ptr<BackgroundRun> run) : c_(c), run_(std::move(run))
    {
        frames_.push_back(Frame{run_->request, 0, false});
    }

    // On this worker, inside a step (the lock is held).
    CommandStatus push(EditBuffer& b, RunRequest request)
    {
        if (frames_.size() >= static_cast<std::size_t>(kMaxRunNesting)) {
            if (request.finished) request.finished(b, CommandStatus::NestingTooDeep);
            return CommandStatus::NestingTooDeep;
        }
        // The document is busy already through the outer run's field, which
        // only the main thread changes (its busy test reads it unlocked).
        frames_.push_back(Frame{std::move(request), 0, true});
        return CommandStatus::Done;
    }

    void run()
    {
        EditBuffer& b = c_.buffer();
        CommandRequest step;
        // The job's scope holds the snapshot of its start; each step takes
        // the newest one, so a step sees what the steps before it switched
        // on the main thread, as it would in a run on the main thread.
        SettingsScope settings(PublishedSettings());
        while (!frames_.empty() && !c_.stopRequested()) {
            settings.replace(PublishedSettings());
            if (!frames_.back().request.steps(frames_.back().next, step)) {
                endFrame(CommandStatus::Done);
                continue;
            }
            ++frames_.back().next;
            const std::size_t depth = frames_.size();
            CommandStatus s;
            bool news = false;
            // A step without the argument it asks for in a dialog asks there.
            if (HasTrait(step.id, kMainThread) || (!step.args.block && HasTrait(step.id, kArgumentDialog))) {
                s = stepOnMainThread(c_, run_, step);
            } else {
                std::lock_guard<std::recursive_mutex> g(b.lock);
                const std::int32_t modified = b.modified;
                run_->group.before(b, step.id);
                s = ExecuteCommand(b, step);
                // Painting waits for the end of the run; the window hears at
                // once only what it shows meanwhile: the modified mark, a refusal.
                news = b.modified != modified || !b.pendingError.empty();
            }
            if (news) c_.stepDone();
            c_.sliceDone();
            // A step that started a run has its status when that run ends.
            if (frames_.size() == depth && stops(frames_.back(), s)) endFrame(s);
        }
        // Stopped: the nested runs end with the outer one.
        while (frames_.size() > 1) endFrame(CommandStatus::Done);
    }

private:
    struct Frame {
        RunRequest request;
        std::uint64_t next = 0;
        bool nested = false;  // false for the outer run, the job's own
    };

    static bool stops(const Frame& f, CommandStatus s) { return f.request.stopsRun ? f.request.stopsRun(s) : defaultStops(s); }

    // Ends the innermost run; its status is the status of the step that
    // started it, which may end the run around it in turn.
    void endFrame(CommandStatus status)
    {
        for (;;) {
            Frame f = std::move(frames_.back());
            frames_.pop_back();
            if (!f.nested) {
                run_->status = status;
                return;
            }
            if (f.request.finished) {
                EditBuffer& b = c_.buffer();
                std::lock_guard<std::recursive_mutex> g(b.lock);
                f.request.finished(b, status);
            }
            if (frames_.empty() || !stops(frames_.back(), status)) return;
        }
    }

    JobControl& c_;
    std::shared_ptr<BackgroundRun> run_;
    std::vector<Frame> frames_;
};

thread_local WorkerRuns* tWorkerRuns = nullptr;

void runSteps(JobControl& c, const std::shared_ptr<BackgroundRun>& run)
{
    WorkerRuns runs(c, run);
    tWorkerRuns = &runs;
    runs.run();
    tWorkerRuns = nullptr;
}

CommandStatus runInBackground(EditBuffer& b, RunRequest request)
{
    auto run = std::make_shared<BackgroundRun>();
    run->request = std::move(request);
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        run->screenOff = b.view.screenOff;
        ++b.view.screenOff;
    }
    BufferJob job;
    job.busyField = busyFieldOf(run->request.kind);
    job.work = [run](JobControl& c) { runSteps(c, run); };
    job.done = [run](EditBuffer& buffer, bool) {
        {
            std::lock_guard<std::recursive_mutex> g(buffer.lock);
            run->group.close(buffer);
            buffer.view.screenOff = run->screenOff;
            paintAfterRun(buffer);
        }
        if (run->request.finished) run->request.finished(buffer, run->status);
    };
    StartBufferJob(b, std::move(job));
    return CommandStatus::Done;
}

}  // namespace

CommandStatus StartCommandRun(EditBuffer& b, RunRequest request)
{
    if (tWorkerRuns && OnWorkerThread()) return tWorkerRuns->push(b, std::move(request));
    if (BackgroundRuns() && tRunDepth == 0 && !OnWorkerThread()) return runInBackground(b, std::move(request));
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

namespace {
const ResetRegistration kReset{kLayerCore, [] { SetBackgroundRuns(false); }};
}  // namespace

}  // namespace tev
