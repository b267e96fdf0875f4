#include "search/FindCommands.h"

#include <mutex>

#include "text/Geometry.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "commands/CommandTable.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "documents/DocumentTable.h"
#include "platform/Shell.h"
#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"

namespace tev {

namespace {

std::string countText(std::int64_t n)
{
    return "Replaced " + std::to_string(n) + " occurences";
}

// A run on the thread of the command itself: inside a macro or a
// repetition, whose next step must see the run's result, or on a worker.
// The lock is the command's; the prompt is asked at once where the thread
// may ask (the main thread), and cancelled elsewhere.
class InlineControl : public RunControl {
public:
    bool stopRequested() const override { return TerminateRequested(); }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)> question) override
    {
        if (OnWorkerThread() || !shell().onMainThread()) return kPromptCancel;
        int result = kPromptCancel;
        question([&result](int a) { result = a; });
        return result;
    }
};

// Main thread, under the lock: what the user sees of a finished run.
void report(EditBuffer& b, const SearchRun& run, const SearchOutcome& out)
{
    BufferHost* h = WindowOf(b);
    if (run.operation == SearchOperation::Replace) {
        if (h) h->showStatusMessage(countText(out.replaced));
    } else if (h) {
        if (out.found) h->clearStatusMessage();
        else h->showStatusMessage("String not found");
    }
    if (!out.found && !out.stopped && CurrentSettings().MsgBoxOnNotFound)
        shell().showMessage(b.slot, "String not found", NotFoundText(run), MessageIcon::Warning);
}

// The run's control on its worker, with the count in the status line.
class CountingRunControl : public JobRunControl {
public:
    using JobRunControl::JobRunControl;
    void progress(std::int64_t replaced) override
    {
        std::weak_ptr<EditBuffer> weak = job_.buffer().weak_from_this();
        shell().post([weak, replaced] {
            const std::shared_ptr<EditBuffer> b = weak.lock();
            if (!b) return;
            std::lock_guard<std::recursive_mutex> guard(b->lock);
            if (BufferHost* h = WindowOf(*b)) h->showStatusMessage(countText(replaced));
        });
    }
};

SearchOutcome runOn(EditBuffer& b, const SearchRun& run, RunControl& control)
{
    return run.operation == SearchOperation::Replace ? RunReplace(b, run, control) : RunFind(b, run, control);
}

// Whether the command runs where a worker may be started: on the main
// thread, and not as a step of a sequence whose next step must see the
// run's result (a macro, a repetition).
bool mayStartWorker(const EditBuffer& b)
{
    return !OnWorkerThread() && shell().onMainThread() && b.busy.bindingMacros == 0 && b.busy.repeats == 0 &&
           b.busy.macroPlayback == 0;
}

// Some document is busy with background work (the terminate request is
// for it).
bool backgroundWorkRuns()
{
    for (int s = 0; s < kTableSlotCount; ++s) {
        const EditBuffer* b = BufferAt(s);
        if (b && IsBufferBusy(*b)) return true;
    }
    return RunningBufferJobs(nullptr) > 0;
}

CommandStatus startRun(EditBuffer& b, SearchRun prepared)
{
    if (b.busy.search > 0 || prepared.pattern.text.empty()) return CommandStatus::Done;
    // A terminate request left from work that has ended would stop this run
    // before it starts.
    if (TerminateRequested() && !IsBufferBusy(b) && !backgroundWorkRuns()) TerminateRequested() = false;
    SetLastSearchOperation(prepared.operation);
    if (BufferHost* h = WindowOf(b)) h->showStatusMessage("Searching...");
    if (mayStartWorker(b)) {
        struct Shared {
            SearchRun run;
            SearchOutcome out;
        };
        auto shared = std::make_shared<Shared>();
        shared->run = std::move(prepared);
        BufferJob job;
        job.busyField = &BusyState::search;
        job.work = [shared](JobControl& c) {
            CountingRunControl control(c);
            shared->out = runOn(c.buffer(), shared->run, control);
        };
        job.done = [shared](EditBuffer& buffer, bool stopped) {
            std::lock_guard<std::recursive_mutex> guard(buffer.lock);
            shared->out.stopped = shared->out.stopped || stopped;
            if (WindowOf(buffer)) {
                EnsureCursorVisible(buffer, false, false);
                UpdateWindow(buffer, WindowUpdate::everything());
            }
            report(buffer, shared->run, shared->out);
        };
        StartBufferJob(b, std::move(job));
        return CommandStatus::Done;
    }
    const SearchRun& run = prepared;
    ++b.busy.search;
    InlineControl control;
    const SearchOutcome out = runOn(b, run, control);
    --b.busy.search;
    RequestRepaint(b);
    report(b, run, out);
    return CommandStatus::Done;
}

CommandStatus findOrReplace(EditBuffer& b, const CommandCall& call, SearchOperation op)
{
    const bool replace = op == SearchOperation::Replace;
    if (!call.argument) return CommandStatus::RefusedNoArgument;
    const std::optional<std::string> find = ApplyFindArgument(gProfile.findAndReplace, *call.argument, replace);
    if (!find) return CommandStatus::RefusedBadArgument;
    if (find->empty()) return CommandStatus::Done;
    return startRun(b, PrepareSearchRun(b, op, true));
}

CommandStatus repeatFind(EditBuffer& b)
{
    const SearchOperation op = LastSearchOperation();
    if (op == SearchOperation::None) return CommandStatus::Done;
    // Repeating a replace changes the text: gated as ReplaceText is.
    if (op == SearchOperation::Replace) {
        if (CurrentProgram().ReadOnlyMode || b.readOnly) return CommandStatus::RefusedReadOnly;
        if (b.busy.printing) return CommandStatus::RefusedPrinting;
    }
    return startRun(b, PrepareSearchRun(b, op, false));
}

}  // namespace

SearchRun PrepareSearchRun(const EditBuffer& b, SearchOperation op, bool newSearch)
{
    const FindAndReplace& f = CurrentProfile().findAndReplace;
    SearchRun run;
    run.operation = op;
    SearchTexts texts = PrepareSearchTexts(op);
    run.pattern = std::move(texts.pattern);
    run.replacement = std::move(texts.replacement);
    run.backward = f.Direction == 2;
    run.blockScope = f.Scope == 1;
    run.fromScopeStart = newSearch && f.Origin == 2;
    run.prompt = f.PromptOnReplace != 0;
    run.replaceAll = f.ReplaceAll != 0;
    run.repeatCount = f.RepeatCount;
    // A document keeps its history with or without a window: the batch
    // mode's replacements are one undo step too, and earlier steps stay.
    run.journal = true;
    run.askAtJournalLimit = b.host != nullptr;
    return run;
}

std::string SelectedTextForFind(EditBuffer& b)
{
    constexpr Pos kMaxInitialText = 500;
    const Pos n = b.length();
    TextReader r(b.chunks);
    auto bytes = [&](Pos from, Pos to) {
        std::string out;
        for (Pos p = from; p < to; ++p) out.push_back(static_cast<char>(r.at(p)));
        return out;
    };
    if (CurrentSettings().PasteBlockIntoFind && b.block.begin.pos >= 0 && b.block.end.pos > b.block.begin.pos &&
        b.block.end.pos <= n && b.block.end.pos - b.block.begin.pos <= kMaxInitialText)
        return bytes(b.block.begin.pos, b.block.end.pos);
    if (!CurrentSettings().PasteWordIntoFind) return {};
    const ByteClass separators = SeparatorClass(CurrentProfile().WordSeparators.str());
    auto inWord = [&](Pos p) {
        const unsigned char c = r.at(p);
        return p >= 0 && p < n && !separators.has(c) && c != kLineFeed && c != kCarriageReturn;
    };
    Pos at = std::min(b.cursor.pos, n);
    if (!inWord(at) && at > 0 && inWord(at - 1)) --at;  // just after a word
    if (!inWord(at)) return {};
    Pos from = at;
    Pos to = at;
    while (from > 0 && inWord(from - 1) && to - from < kMaxInitialText) --from;
    while (to < n && inWord(to) && to - from < kMaxInitialText) ++to;
    return bytes(from, to);
}

std::string NotFoundText(const SearchRun& run)
{
    return "String \"" + run.pattern.text + "\" not found";
}

void RegisterSearchCommands()
{
    SetCommandHandler(cmd::FindText, [](EditBuffer& b, const CommandCall& c) {
        return findOrReplace(b, c, SearchOperation::Find);
    });
    SetCommandHandler(cmd::ReplaceText, [](EditBuffer& b, const CommandCall& c) {
        return findOrReplace(b, c, SearchOperation::Replace);
    });
    SetCommandHandler(cmd::RepeatFind, [](EditBuffer& b, const CommandCall&) { return repeatFind(b); });
}

void UnregisterSearchCommands()
{
    for (CommandId id : {cmd::FindText, cmd::ReplaceText, cmd::RepeatFind}) SetCommandHandler(id, nullptr);
}

}  // namespace tev
