// A Shell that records messages and questions and answers questions from
// a queue of prepared answers, for tests. Install it with ScopedShell.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace tev::test {

class RecordingShell : public Shell {
public:
    struct Message {
        int ownerSlot;
        std::string title;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<Message> questions;
    std::deque<Answer> answers;  // taken front first; empty: the first button
    int beeps = 0;
    std::string clipboard;

    void beep(int, int) override { ++beeps; }
    void showMessage(int owner, const std::string& title, const std::string& text, MessageIcon) override
    {
        messages.push_back({owner, title, text});
    }
    Answer ask(int owner, const std::string& title, const std::string& text, QuestionButtons buttons) override
    {
        questions.push_back({owner, title, text});
        if (answers.empty()) return buttons == QuestionButtons::OkCancel ? Answer::Ok : Answer::Yes;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string clipboardText() override { return clipboard; }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    void post(std::function<void()> fn) override { fn(); }
    void send(std::function<void()> fn) override { fn(); }
    bool onMainThread() const override { return true; }
};

using ScopedShell = ShellScope;

}  // namespace tev::test
