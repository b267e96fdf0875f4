// The window system's half of the program-wide services: message boxes,
// the beep, the clipboard, and running work on the main thread.
#pragma once

#include <functional>

#include "platform/Shell.h"

class QWidget;

namespace tev {

class PostedWork;

class QtShell : public Shell {
public:
    // ownerOf maps a document slot to the frame that owns its boxes (null:
    // the box has no owner).
    explicit QtShell(std::function<QWidget*(int slot)> ownerOf = {});

    void beep(int hertz, int milliseconds) override;
    // Boxes are modal; one whose owner is destroyed while it is open
    // closes with it and answers Cancel.
    void showMessage(int ownerSlot, const std::string& title, const std::string& text, MessageIcon icon) override;
    Answer ask(int ownerSlot, const std::string& title, const std::string& text, QuestionButtons buttons) override;
    std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    // CLIPBOARD, and PRIMARY for the selection (app/gui/QtClipboard.h).
    bool putBlock(std::string bytes, bool column) override;
    ClipboardBlock takeBlock() override;
    void offerSelection(const std::string& bytes, bool column) override;
    ClipboardBlock selectionBlock() override;
    void post(std::function<void()> fn) override;
    void send(std::function<void()> fn) override;
    bool onMainThread() const override;

private:
    std::function<QWidget*(int)> ownerOf_;
    PostedWork* posted_;  // owned by the application object, made on the main thread
};

}  // namespace tev
