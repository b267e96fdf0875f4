// How a document's window hears of changes. Windows belong to the main
// thread: commands run there are painted by the dispatcher's follow-up;
// edits made elsewhere (workers, loads) leave the buffer's generation moved
// on, and the window catches up on the main thread from a queued call.
// The store, the journal and the chunk code never reach a window.
#pragma once

#include <memory>

#include "text/EditBuffer.h"
#include "commands/BufferHost.h"

namespace tev {

// Marks the running thread as a worker for its lifetime: the window
// accessors (CommandSupport.h: WindowOf, WindowPaints) refuse it, so
// a command a worker runs changes the text and paints nothing.
class WorkerThreadScope {
public:
    WorkerThreadScope();
    ~WorkerThreadScope();
    WorkerThreadScope(const WorkerThreadScope&) = delete;
    WorkerThreadScope& operator=(const WorkerThreadScope&) = delete;

private:
    bool previous_;
};
bool OnWorkerThread();

enum class CatchUp {
    // The caller has painted the changes itself (the dispatcher's follow-up):
    // only the window list and refusals are left to tell.
    Painted,
    // Nothing was painted: a changed text is painted whole.
    Repaint,
};

// Main thread, under the buffer's lock: tells the window what it has not
// heard yet (a refusal to show, a changed modified mark, a changed text)
// and notes it as heard. Without a window the news is dropped.
void CatchUpWindow(EditBuffer& b, CatchUp how);

// The one road from the engine to a window's painting: takes what the
// buffer's RepaintRequest gathered, adds it to `u` and hands the whole to
// the window in one call. Main thread, under the buffer's lock. The request
// is emptied either way; with no window, on a worker, or with painting
// switched off (ScreenOFF) nothing is sent.
void UpdateWindow(EditBuffer& b, WindowUpdate u = {});

// From any thread (a worker after a step, holding no lock): queues one
// catch-up on the main thread; calls while one is queued add nothing.
void QueueWindowCatchUp(const std::shared_ptr<EditBuffer>& buffer);

}  // namespace tev
