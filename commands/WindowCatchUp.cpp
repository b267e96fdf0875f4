#include "commands/WindowCatchUp.h"

#include <mutex>

#include "text/DocumentLock.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "platform/Shell.h"

namespace tev {

namespace {

thread_local bool tWorker = false;

}  // namespace

WorkerThreadScope::WorkerThreadScope() : previous_(tWorker)
{
    tWorker = true;
}

WorkerThreadScope::~WorkerThreadScope()
{
    tWorker = previous_;
}

bool OnWorkerThread()
{
    return tWorker;
}

void CatchUpWindow(EditBuffer& b, CatchUp how)
{
    // A worker's commands paint nothing: what they changed stays news for
    // the main thread's catch-up.
    if (OnWorkerThread()) return;
    BufferHost* h = WindowOf(b);
    const bool textChanged = b.generation != b.shown.generation;
    const bool modifiedChanged = b.modified != b.shown.modified;
    std::string error = std::move(b.pendingError);
    b.pendingError.clear();
    b.shown = WindowShown{b.generation, b.modified};
    if (!h) return;
    if (!error.empty()) {
        // The box is modal and the caller holds the document's lock: while
        // a worker of the document runs (and waits for that lock), the box
        // is shown from the main loop, holding no lock, or the two would
        // wait for each other for good.
        const std::weak_ptr<EditBuffer> weak = b.weak_from_this();
        if (RunningBufferJobs(&b) > 0 && !weak.expired()) {
            shell().post([weak, error] {
                if (const std::shared_ptr<EditBuffer> p = weak.lock())
                    if (BufferHost* host = WindowOf(*p)) host->reportError(error);
            });
        } else {
            h->reportError(error);
        }
    }
    if (modifiedChanged) h->windowListChanged();
    if (how == CatchUp::Repaint && textChanged) {
        WindowUpdate u = WindowUpdate::everything();
        u.menus = false;
        UpdateWindow(b, u);
    }
}

void UpdateWindow(EditBuffer& b, WindowUpdate u)
{
    BufferHost* h = PaintingHost(b);
    if (!h) {
        b.repaint = RepaintRequest{};
        return;
    }
    const RepaintRequest& r = b.repaint;
    RepaintRequest& p = u.paint;
    p.whole = p.whole || r.whole;
    if (r.lineChangePending) p.addChange(r.lineChange.line, r.lineChange.pos, r.lineChange.rowDelta);
    if (r.hasLines()) p.addLines(r.firstLine, r.lastLine);
    p.rowsScrolled += r.rowsScrolled;
    p.columnsScrolled += r.columnsScrolled;
    b.repaint = RepaintRequest{};
    if (u.any()) h->applyUpdate(u);
}

void QueueWindowCatchUp(const std::shared_ptr<EditBuffer>& buffer)
{
    if (!buffer || buffer->catchUpQueued.exchange(true)) return;
    std::weak_ptr<EditBuffer> weak = buffer;
    shell().post([weak] {
        const std::shared_ptr<EditBuffer> b = weak.lock();
        if (!b) return;
        const std::unique_lock<std::recursive_mutex> g = LockForMainThread(*b);
        // Cleared before catching up: a step after this point queues again.
        b->catchUpQueued = false;
        CatchUpWindow(*b, CatchUp::Repaint);
    });
}

}  // namespace tev
