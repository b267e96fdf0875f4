/*
 * Lets any thread hand closures to the main thread to run in posting order: post appends under the
 * mutex and wakes a sleeping runUntil, runPending pops and runs them one at a time, and send waits
 * until its closure has run.
 */
#include "platform/MainThreadQueue.h"

namespace tev {

void MainThreadQueue::post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> g(m_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

void MainThreadQueue::send(std::function<void()> fn)
{
    // On the main thread the closure runs at once, because waiting here would block the only
    // thread that drains the queue.
    if (onMainThread()) {
        fn();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneCv;
    bool done = false;
    post([&] {
        fn();
        std::lock_guard<std::mutex> g(doneLock);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock<std::mutex> g(doneLock);
    doneCv.wait(g, [&] { return done; });
}

void MainThreadQueue::runUntil(const std::function<bool()>& done)
{
    for (;;) {
        runPending();
        if (done()) return;
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return !queue_.empty(); });
    }
}

void MainThreadQueue::runPending()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(m_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // Running outside the lock lets fn post more work without deadlocking on m_.
        fn();
    }
}

}  // namespace tev
