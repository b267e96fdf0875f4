// The shell of a run without a window system: messages and questions go
// to the error stream (questions take their first button), and work posted
// for the main thread waits in a queue until the main thread runs it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/Shell.h"

namespace tev {

class BatchShell : public Shell {
public:
    // The constructing thread is the main thread.
    explicit BatchShell(std::ostream& messages);

    void beep(int hertz, int milliseconds) override;
    void showMessage(int ownerSlot, const std::string& title, const std::string& text, MessageIcon icon) override;
    Answer ask(int ownerSlot, const std::string& title, const std::string& text, QuestionButtons buttons) override;
    std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    void post(std::function<void()> fn) override;
    void send(std::function<void()> fn) override;
    bool onMainThread() const override;

    // Main thread: runs queued work until `done` holds (checked after each
    // piece of work and whenever nothing is queued).
    void runUntil(const std::function<bool()>& done);
    // Main thread: runs whatever is queued now.
    void runPending();

private:
    std::ostream& messages_;
    std::thread::id main_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::string clipboard_;
};

}  // namespace tev
