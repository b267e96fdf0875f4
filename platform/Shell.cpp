/*
 * Keeps the installed shell in an atomic pointer and falls back to a static headless shell while
 * none is set, so shell() always returns a usable object. The UTF-8 clipboard flag is per thread;
 * ClipboardUtf8Scope saves and restores it, so nested scopes unwind to the outer value.
 */
#include "platform/Shell.h"

#include <atomic>

namespace tev {

namespace {

class HeadlessShell : public Shell {
public:
    void beep(int, int) override {}
    void showMessage(int, const std::string&, const std::string&, MessageIcon) override {}
    // Gives the first button of each set: Ok for OkCancel, Yes for YesNo and YesNoCancel.
    Answer ask(int, const std::string&, const std::string&, QuestionButtons buttons) override
    {
        return buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    // post and send both run fn before returning, on the calling thread.
    void post(std::function<void()> fn) override { fn(); }
    void send(std::function<void()> fn) override { fn(); }
    bool onMainThread() const override { return true; }

private:
    std::string clipboard_;
};

HeadlessShell gHeadless;
// Clipboard calls are made on the thread that runs the command; the scope
// is set and read on that thread.
thread_local bool tClipboardUtf8 = false;
std::atomic<Shell*> gShell{nullptr};

}  // namespace

// Keeps the flag as it was, so that when scopes nest each destructor puts back its outer scope's
// value.
ClipboardUtf8Scope::ClipboardUtf8Scope(bool utf8) : previous_(tClipboardUtf8)
{
    tClipboardUtf8 = utf8;
}

ClipboardUtf8Scope::~ClipboardUtf8Scope()
{
    tClipboardUtf8 = previous_;
}

bool ClipboardTextIsUtf8()
{
    return tClipboardUtf8;
}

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
