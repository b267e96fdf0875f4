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
    // A block on the clipboard: its bytes as they lie in the document (NUL
    // bytes included) and whether it was a column block. False when the
    // clipboard refused it; then nothing may be deleted for it.
    // The bytes are handed over: a large block is not copied again.
    virtual bool putBlock(std::string bytes, bool /*column*/)
    {
        setClipboardText(bytes);
        return true;
    }
    // What putBlock left, or another program's text (column: false); no
    // text at all is `present` false.
    struct ClipboardBlock {
        std::string bytes;
        bool column = false;
        bool present = false;
    };
    virtual ClipboardBlock takeBlock()
    {
        std::string text = clipboardText();
        const bool present = !text.empty();
        return ClipboardBlock{std::move(text), false, present};
    }
    // The marked block offered as the primary selection where the window
    // system has one (X11, Wayland); elsewhere nothing happens.
    virtual void offerSelection(const std::string& /*bytes*/, bool /*column*/) {}
    virtual ClipboardBlock selectionBlock() { return {}; }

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

// The clipboard's text is exchanged with other programs in the code page
// of the document it comes from or goes to: UTF-8 inside this scope, the
// single-byte page outside it. The shell reads it in its clipboard calls;
// the private block format is bytes either way.
class ClipboardUtf8Scope {
public:
    explicit ClipboardUtf8Scope(bool utf8);
    ~ClipboardUtf8Scope();
    ClipboardUtf8Scope(const ClipboardUtf8Scope&) = delete;
    ClipboardUtf8Scope& operator=(const ClipboardUtf8Scope&) = delete;

private:
    bool previous_;
};
bool ClipboardTextIsUtf8();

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
