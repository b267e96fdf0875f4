/*
 * Shares a buffer's lock between the main thread and workers through lockWantedUntil, a
 * steady-clock deadline. The main thread sets it when the lock is not free at once and sets it to
 * 0 once it holds the lock. Workers sleep between slices while it lies ahead. CopyTextInSlices
 * builds a full copy slice by slice on top of this.
 */
#include "text/DocumentLock.h"

#include <algorithm>
#include <thread>

namespace tev {

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ask(EditBuffer& b)
{
    // The deadline is now plus 20 ms, so a worker waits at most that long even if the main thread
    // never takes the lock.
    b.lockWantedUntil.store(nowNs() + std::chrono::nanoseconds(kLockRequestSpan).count(), std::memory_order_release);
}

}  // namespace

std::unique_lock<std::recursive_mutex> LockForMainThread(EditBuffer& b)
{
    std::unique_lock<std::recursive_mutex> lock(b.lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        ask(b);
        lock.lock();
    }
    // Clearing the request lets workers waiting in LetMainThreadIn go on now rather than at the
    // deadline.
    b.lockWantedUntil.store(0, std::memory_order_release);
    return lock;
}

std::unique_lock<std::recursive_mutex> TryLockForMainThread(EditBuffer& b)
{
    std::unique_lock<std::recursive_mutex> lock(b.lock, std::try_to_lock);
    // A failed try leaves the request standing, so the caller's next try finds the worker paused
    // between slices.
    if (lock.owns_lock()) b.lockWantedUntil.store(0, std::memory_order_release);
    else ask(b);
    return lock;
}

void LetMainThreadIn(EditBuffer& b, const std::function<bool()>& stop)
{
    while (b.lockWantedUntil.load(std::memory_order_acquire) > nowNs()) {
        if (stop && stop()) return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

std::string CopyTextInSlices(EditBuffer& b, const std::function<bool()>& stop, Pos sliceBytes)
{
    std::string out;
    ReadPoint point;
    std::uint64_t generation = 0;
    int restarts = 0;
    for (Pos at = 0;;) {
        if (stop && stop()) return {};
        {
            std::lock_guard<std::recursive_mutex> g(b.lock);
            // On the first pass, or when an edit moved the generation on between slices, the copy
            // begins again from byte 0.
            if (at == 0 || b.generation != generation) {
                if (at > 0) ++restarts;
                at = 0;
                out.clear();
                out.reserve(static_cast<std::size_t>(b.length()));
                point = ReadPoint{b.chunks.head(), 0, 0};
                generation = b.generation;
            }
            // With 1 MiB slices and 3 MiB of text, slices end at 1, 2 and 3 MiB; after three
            // restarts the rest is copied in one hold. A slice size below 1 counts as 1.
            const Pos end = restarts >= 3 ? b.length() : std::min<Pos>(b.length(), at + std::max<Pos>(sliceBytes, 1));
            out.resize(static_cast<std::size_t>(end));
            if (end > at)
                b.chunks.copyOut(point, at, static_cast<std::int32_t>(end - at),
                                 reinterpret_cast<unsigned char*>(out.data()) + at);
            at = end;
            // An empty text returns an empty string on the first pass.
            if (at >= b.length()) return out;
        }
        // The lock guard's scope has ended, so the wait holds no lock.
        LetMainThreadIn(b, stop);
    }
}

}  // namespace tev
