#include "commands/BufferJobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "text/DocumentLock.h"
#include "commands/WindowCatchUp.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

struct JobEntry {
    EditBuffer* buffer = nullptr;
    std::shared_ptr<EditBuffer> keepAlive;
    BufferJob job;
    std::atomic<bool> stop{false};
    // Claimed by whichever of the posted completion and FinishBufferJobs
    // comes first; the other does nothing.
    std::atomic<bool> completed{false};
    // Set once the end has run to its last line.
    std::atomic<bool> ended{false};
    std::thread thread;
    std::thread::id workerId;  // written before the worker starts its work

    // The open question of ask(): its number, and the answer once given.
    std::mutex askMutex;
    std::condition_variable askChanged;
    std::uint64_t askNumber = 0;
    bool answered = false;
    int answer = -1;
};

namespace {

std::mutex gJobsMutex;
std::vector<std::shared_ptr<JobEntry>> gJobs;

void wake(JobEntry& e)
{
    std::lock_guard<std::mutex> g(e.askMutex);
    e.askChanged.notify_all();
}

// Main thread (or, under the headless shell, the worker itself): runs the
// job's end once.
void complete(const std::shared_ptr<JobEntry>& e)
{
    if (e->completed.exchange(true)) {
        // The other caller runs it; the main thread still returns only once
        // the end has run (it may free the buffer next).
        if (e->workerId != std::this_thread::get_id())
            while (!e->ended.load()) std::this_thread::yield();
        return;
    }
    if (e->thread.joinable()) {
        if (e->workerId == std::this_thread::get_id())
            e->thread.detach();
        else
            e->thread.join();
    }
    {
        std::lock_guard<std::mutex> g(gJobsMutex);
        gJobs.erase(std::remove(gJobs.begin(), gJobs.end(), e), gJobs.end());
    }
    EditBuffer& b = *e->buffer;
    {
        const std::unique_lock<std::recursive_mutex> g = LockForMainThread(b);
        if (e->job.busyField && b.busy.*(e->job.busyField) > 0) --(b.busy.*(e->job.busyField));
    }
    if (e->job.done) e->job.done(b, e->stop.load());
    {
        const std::unique_lock<std::recursive_mutex> g = LockForMainThread(b);
        CatchUpWindow(b, CatchUp::Repaint);
    }
    e->ended.store(true);
}

std::vector<std::shared_ptr<JobEntry>> jobsOf(const EditBuffer* b)
{
    std::lock_guard<std::mutex> g(gJobsMutex);
    std::vector<std::shared_ptr<JobEntry>> out;
    for (const auto& e : gJobs)
        if (!b || e->buffer == b) out.push_back(e);
    return out;
}

const ResetRegistration kReset{kLayerCore, [] { FinishBufferJobs(nullptr); }};

}  // namespace

EditBuffer& JobControl::buffer()
{
    return *entry_->buffer;
}

bool JobControl::stopRequested() const
{
    return entry_->stop.load(std::memory_order_relaxed);
}

void JobControl::sliceDone()
{
    LetMainThreadIn(*entry_->buffer, [this] { return stopRequested(); });
}

void JobControl::stepDone()
{
    if (entry_->keepAlive) QueueWindowCatchUp(entry_->keepAlive);
}

int JobControl::ask(std::function<void(std::function<void(int)> answer)> question)
{
    JobEntry& e = *entry_;
    std::uint64_t number;
    {
        std::lock_guard<std::mutex> g(e.askMutex);
        number = ++e.askNumber;
        e.answered = false;
    }
    std::weak_ptr<JobEntry> weak = entry_;
    auto answerFn = [weak, number](int a) {
        const std::shared_ptr<JobEntry> p = weak.lock();
        if (!p) return;
        std::lock_guard<std::mutex> g(p->askMutex);
        if (p->askNumber != number || p->answered) return;
        p->answered = true;
        p->answer = a;
        p->askChanged.notify_all();
    };
    shell().post([question = std::move(question), answerFn] { question(answerFn); });
    std::unique_lock<std::mutex> lk(e.askMutex);
    e.askChanged.wait(lk, [&] { return e.answered || e.stop.load(); });
    return e.answered ? e.answer : -1;
}

void StartBufferJob(EditBuffer& b, BufferJob job)
{
    auto e = std::make_shared<JobEntry>();
    e->buffer = &b;
    e->keepAlive = b.weak_from_this().lock();
    e->job = std::move(job);
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        if (e->job.busyField) ++(b.busy.*(e->job.busyField));
    }
    {
        std::lock_guard<std::mutex> g(gJobsMutex);
        gJobs.push_back(e);
    }
    // The thread object is written before the worker can reach complete():
    // the worker waits for `started` first.
    auto started = std::make_shared<std::atomic<bool>>(false);
    // The settings as they are now: the worker reads this snapshot, never
    // the records the main thread goes on changing.
    SettingsSnapshotPtr settings = SnapshotForNewThread();
    e->thread = std::thread([e, started, settings = std::move(settings)] {
        while (!started->load(std::memory_order_acquire)) std::this_thread::yield();
        {
            const WorkerThreadScope worker;
            const SettingsScope settingsScope(settings);
            JobControl control(e);
            if (e->job.work) e->job.work(control);
        }
        std::weak_ptr<JobEntry> weak = e;
        shell().post([weak] {
            if (const std::shared_ptr<JobEntry> p = weak.lock()) complete(p);
        });
    });
    e->workerId = e->thread.get_id();
    started->store(true, std::memory_order_release);
}

void StopBufferJobs(const EditBuffer* b)
{
    for (const auto& e : jobsOf(b)) {
        e->stop.store(true);
        wake(*e);
    }
}

void FinishBufferJobs(const EditBuffer* b)
{
    const std::vector<std::shared_ptr<JobEntry>> jobs = jobsOf(b);
    for (const auto& e : jobs) {
        e->stop.store(true);
        wake(*e);
    }
    for (const auto& e : jobs) complete(e);
}

int RunningBufferJobs(const EditBuffer* b)
{
    return static_cast<int>(jobsOf(b).size());
}

bool AnyBufferJobRunning()
{
    std::lock_guard<std::mutex> g(gJobsMutex);
    return !gJobs.empty();
}

}  // namespace tev
