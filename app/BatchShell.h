// The shell of a run without a window system: messages and questions go
// to the error stream (questions take their first button), and work posted
// for the main thread waits in a queue until the main thread runs it.
#pragma once

#include <functional>
#include <ostream>

#include "platform/MainThreadQueue.h"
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
    void post(std::function<void()> fn) override { queue_.post(std::move(fn)); }
    void send(std::function<void()> fn) override { queue_.send(std::move(fn)); }
    bool onMainThread() const override { return queue_.onMainThread(); }

    // Main thread: runs queued work until `done` holds.
    void runUntil(const std::function<bool()>& done) { queue_.runUntil(done); }
    // Main thread: runs whatever is queued now.
    void runPending() { queue_.runPending(); }

private:
    std::ostream& messages_;
    MainThreadQueue queue_;
    std::string clipboard_;
};

}  // namespace tev
