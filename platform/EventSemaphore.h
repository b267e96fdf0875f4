// An event semaphore: posted or reset; waiting returns once it is posted.
// Any thread may post, reset or wait.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tev {

class EventSemaphore {
public:
    explicit EventSemaphore(bool posted = false) : posted_(posted) {}

    void post()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            posted_ = true;
        }
        cv_.notify_all();
    }
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        posted_ = false;
    }
    bool isPosted() const
    {
        std::lock_guard<std::mutex> g(m_);
        return posted_;
    }
    void wait()
    {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return posted_; });
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool posted_;
};

}  // namespace tev
