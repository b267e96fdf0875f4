#include "platform/Shell.h"

#include <atomic>

namespace tev {

namespace {

class HeadlessShell : public Shell {
public:
    void beep(int, int) override {}
    void showMessage(int, const std::string&, const std::string&, MessageIcon) override {}
    Answer ask(int, const std::string&, const std::string&, QuestionButtons buttons) override
    {
        return buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    void post(std::function<void()> fn) override { fn(); }
    void send(std::function<void()> fn) override { fn(); }
    bool onMainThread() const override { return true; }

private:
    std::string clipboard_;
};

HeadlessShell gHeadless;
std::atomic<Shell*> gShell{nullptr};

}  // namespace

Shell& shell()
{
    Shell* s = gShell.load(std::memory_order_acquire);
    return s ? *s : gHeadless;
}

Shell* SetShell(Shell* s)
{
    Shell* old = gShell.exchange(s, std::memory_order_acq_rel);
    return old;
}

}  // namespace tev
