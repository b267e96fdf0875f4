// Support for the tests of the desktop program: a shell that answers
// questions from a queue while work still runs through the toolkit's
// queue, and a fixture with the real document windows that puts every
// global back between tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <deque>
#include <string>
#include <vector>

#include "app/CommandString.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MainFrame.h"
#include "app/gui/QtDocumentWindows.h"
#include "app/gui/QtShell.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "documents/Documents.h"
#include "documents/Loader.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "platform/ProgramReset.h"

namespace tev::test {

class AnsweringShell : public QtShell {
public:
    AnsweringShell() : QtShell([](int slot) -> QWidget* { return FrameAt(slot); }) {}

    struct Message {
        int ownerSlot;
        std::string title;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<Message> questions;
    std::deque<Answer> answers;  // empty: Cancel, the answer that changes nothing
    int beeps = 0;

    void beep(int, int) override { ++beeps; }
    void showMessage(int owner, const std::string& title, const std::string& text, MessageIcon) override
    {
        messages.push_back({owner, title, text});
    }
    Answer ask(int owner, const std::string& title, const std::string& text, QuestionButtons) override
    {
        questions.push_back({owner, title, text});
        if (answers.empty()) return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Processes events until `done` holds; false when it never does (a fault,
// not a matter of speed: the limit is generous).
template <class F>
bool WaitFor(F&& done, int limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline bool NoneLoading()
{
    for (int s = 0; s < kTableSlotCount; ++s) {
        if (const DocumentRecord* r = DocumentAt(s); r && r->busy) return false;
    }
    return true;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ::setenv("TEV_HOME", (dir / "home").c_str(), 1);
        gSettings.AutosavePath.assign(dir / "home");
        gSettings.CreateBackup = 0;
        previousShell_ = SetShell(&shell);
        previousWindows_ = SetDocumentWindows(&frames);
        RegisterFileCommands();
        InstallBindingMacroRunner();  // as the desktop program does
        SetLoopExit([this] { ++loopExits; });
    }
    void TearDown() override
    {
        for (int s = 0; s < kTableSlotCount; ++s) DestroyDocument(s);
        StopAllLoaders();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetProgramState();
        UnregisterFileCommands();
        SetLoopExit({});
        SetDocumentWindows(previousWindows_);
        SetShell(previousShell_);
        ::unsetenv("TEV_HOME");
    }

    // Opens the files (names relative to the test folder) and waits for
    // their loads.
    void open(const std::vector<std::string>& names)
    {
        std::string commands = "-D" + dir.path();
        for (const std::string& n : names) commands += std::string("\x01") + n;
        ProcessCommandString(commands, -2, kOpenNamed);
        ASSERT_TRUE(WaitFor(NoneLoading));
    }
    MainFrame& frame(int slot)
    {
        MainFrame* f = FrameAt(slot);
        EXPECT_NE(f, nullptr) << "slot " << slot;
        return *f;
    }
    void type(int slot, const QString& text) { QTest::keyClicks(FrameAt(slot)->view()->editWindow(), text); }

    TempDir dir;
    AnsweringShell shell;
    QtDocumentWindows frames;
    int loopExits = 0;

private:
    Shell* previousShell_ = nullptr;
    DocumentWindows* previousWindows_ = nullptr;
};

}  // namespace tev::test
