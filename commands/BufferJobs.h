// Work that runs on a document off the main thread: a search or replace,
// a block conversion, a repetition or a macro playback, printing.
//
// A job keeps one busy counter of its buffer (BusyState) above zero from
// its start until its `done` has run on the main thread, so the one busy
// test (IsBufferBusy) refuses other edits meanwhile and the batch mode, which
// waits while a document is busy, finishes a job before its next command.
//
// The worker changes the text only under the buffer's lock, one short
// slice at a time, looks at its stop request in each, lets the main thread
// in between slices, and never touches a window: after a step it queues
// the window's catch-up. It never waits on the main thread except through ask(), which
// a stop request releases, so the main thread may join a worker it has
// asked to stop (FinishBufferJobs) as long as it holds no lock the worker
// needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "text/EditBuffer.h"

namespace tev {

struct JobEntry;

class JobControl {
public:
    explicit JobControl(std::shared_ptr<JobEntry> entry) : entry_(std::move(entry)) {}

    EditBuffer& buffer();
    // Polled between steps; set by StopBufferJobs (Esc) and before a
    // document is closed.
    bool stopRequested() const;
    // After a step that changed the text, holding no lock: the window
    // catches up on the main thread (nothing for a buffer without owner).
    void stepDone();
    // Between two slices under the document's lock, holding no lock: lets
    // the main thread take the lock first when it waits for it
    // (text/DocumentLock.h).
    void sliceDone();
    // Runs `question` on the main thread and waits until it calls the
    // answer function it was given (a prompt that may stay open while the
    // main thread goes on); -1 when the job is stopped meanwhile. A late
    // answer to an earlier question is ignored.
    int ask(std::function<void(std::function<void(int)> answer)> question);

private:
    std::shared_ptr<JobEntry> entry_;
};

struct BufferJob {
    // The busy counter held above zero while the job runs
    // (&BusyState::search, blockTransform, repeats, printing ...).
    std::int32_t BusyState::*busyField = nullptr;
    // On the worker thread (a WorkerThreadScope), reading the settings of
    // the job's start (a SettingsScope); takes the buffer's lock for each
    // step.
    std::function<void(JobControl&)> work;
    // On the main thread, once, after the worker has ended; `stopped` when
    // a stop was requested.
    std::function<void(EditBuffer&, bool stopped)> done;
};

// Main thread. A buffer owned by a shared pointer (a document's) is kept
// alive by the job; any other buffer must outlive it (the batch mode
// waits for it).
void StartBufferJob(EditBuffer& b, BufferJob job);
// Asks the jobs of `b` (null: of every document) to stop between steps.
void StopBufferJobs(const EditBuffer* b);
// Main thread, holding no lock of the buffers concerned: stops the jobs of
// `b` (null: all), waits for their workers and runs their `done`. Called
// before a buffer is freed.
void FinishBufferJobs(const EditBuffer* b);
// Jobs started on `b` (null: on any buffer) whose `done` has not run.
int RunningBufferJobs(const EditBuffer* b);
// Whether any job is running (cheap: no list is made).
bool AnyBufferJobRunning();

}  // namespace tev
