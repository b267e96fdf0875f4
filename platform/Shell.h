// Program-wide services of the window system, as the engine and the
// document code see them: messages, questions, the beep, the clipboard and
// the main thread. The Qt front end implements them; tests and the batch
// mode install stubs. Everything here may be called from the main thread;
// post() and send() may also be called from workers.
#pragma once

#include <functional>
#include <string>

namespace tev {

enum class MessageIcon { Information, Warning, Error, Question };
enum class QuestionButtons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Yes, No, Cancel, Ok };

class Shell {
public:
    virtual ~Shell() = default;

    virtual void beep(int hertz, int milliseconds) = 0;
    // A message box owned by the frame of document `ownerSlot` (-1: none).
    virtual void showMessage(int ownerSlot, const std::string& title, const std::string& text, MessageIcon icon) = 0;
    virtual Answer ask(int ownerSlot, const std::string& title, const std::string& text, QuestionButtons buttons) = 0;

    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;

    // Runs fn on the main thread later (a posted message).
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn on the main thread and waits for it (a sent message). The main
    // thread never waits on a worker that is inside send().
    virtual void send(std::function<void()> fn) = 0;
    virtual bool onMainThread() const = 0;
};

// The installed shell; a headless default (no messages shown, questions
// answered with their first button, post and send run at once) until one
// is installed.
Shell& shell();
// Installs a shell (null: back to the headless default); returns the previous one.
Shell* SetShell(Shell* s);

// Installs a shell for a scope and puts the previous one back at its end.
class ShellScope {
public:
    explicit ShellScope(Shell& s) : previous_(SetShell(&s)) {}
    ~ShellScope() { SetShell(previous_); }
    ShellScope(const ShellScope&) = delete;
    ShellScope& operator=(const ShellScope&) = delete;

private:
    Shell* previous_;
};

}  // namespace tev
