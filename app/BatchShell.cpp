/*
 * Stands in for the window system. Beeps do nothing, messages and questions are written to the
 * given stream with a "tev: " prefix, and the clipboard is a string kept in the shell.
 */
#include "app/BatchShell.h"

namespace tev {

BatchShell::BatchShell(std::ostream& messages) : messages_(messages) {}

void BatchShell::beep(int, int) {}

void BatchShell::showMessage(int, const std::string& title, const std::string& text, MessageIcon)
{
    messages_ << "tev: " << title << " " << text << "\n";
}

Answer BatchShell::ask(int, const std::string& title, const std::string& text, QuestionButtons buttons)
{
    // OkCancel is answered Ok and any other button set is answered Yes; the answer is printed
    // after the question.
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

}  // namespace tev
