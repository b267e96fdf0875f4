#include "app/BatchShell.h"

namespace tev {

BatchShell::BatchShell(std::ostream& messages) : messages_(messages), main_(std::this_thread::get_id()) {}

void BatchShell::beep(int, int) {}

void BatchShell::showMessage(int, const std::string& title, const std::string& text, MessageIcon)
{
    messages_ << "tev: " << title << " " << text << "\n";
}

Answer BatchShell::ask(int, const std::string& title, const std::string& text, QuestionButtons buttons)
{
    const Answer a = buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
    messages_ << "tev: " << title << " " << text << " (" << (a == Answer::Ok ? "OK" : "yes") << ")\n";
    return a;
}

std::string BatchShell::clipboardText()
{
    return clipboard_;
}

void BatchShell::setClipboardText(const std::string& text)
{
    clipboard_ = text;
}

void BatchShell::post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> g(m_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

void BatchShell::send(std::function<void()> fn)
{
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

bool BatchShell::onMainThread() const
{
    return std::this_thread::get_id() == main_;
}

void BatchShell::runUntil(const std::function<bool()>& done)
{
    for (;;) {
        runPending();
        if (done()) return;
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return !queue_.empty(); });
    }
}

void BatchShell::runPending()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> g(m_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }
}

}  // namespace tev
