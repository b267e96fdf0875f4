// Work handed to the main thread of a program without a window system: a
// queue that workers post to and the main thread drains. A send waits for
// its work to have run; from the main thread itself it runs at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tev {

class MainThreadQueue {
public:
    // The constructing thread is the main thread.
    MainThreadQueue() : main_(std::this_thread::get_id()) {}

    void post(std::function<void()> fn);
    void send(std::function<void()> fn);
    bool onMainThread() const { return std::this_thread::get_id() == main_; }

    // Main thread: runs queued work until `done` holds (checked after each
    // round of work and whenever nothing is queued).
    void runUntil(const std::function<bool()>& done);
    // Main thread: runs whatever is queued now.
    void runPending();

private:
    std::thread::id main_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace tev
