// The find and replace dialogs and the replace prompt in the desktop
// program: the dialog comes up with the word at the cursor and the
// histories, a search that finds nothing says so, and the prompt stands
// under the cursor line.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <mutex>

#include "app/gui/FindDialogs.h"
#include "text/Geometry.h"
#include "view/gui/StatusBar.h"
#include "search/FindState.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

using FindDialogTest = GuiTest;

// Runs `act` on the modal dialog of type T once one shows, polling
// without blocking, so that dialogs opened one inside the other's run do
// not wait on each other.
template <class T>
void whenShown(std::function<void(T&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

bool idle(int slot)
{
    EditBuffer& b = *BufferAt(slot);
    std::lock_guard<std::recursive_mutex> g(b.lock);
    return !IsBufferBusy(b);
}

void placeCursor(int slot, Pos pos)
{
    EditBuffer& b = *BufferAt(slot);
    std::lock_guard<std::recursive_mutex> g(b.lock);
    GotoPosition(b, pos, true, true);
}

// In a UTF-8 document the dialog shows the document's characters and
// hands the search their UTF-8 bytes.
TEST_F(FindDialogTest, AUtf8DocumentsPatternIsUtf8)
{
    gSettings.CodePage = 1208;
    WriteFile(dir / "u.txt", "x caf\xC3\xA9 \xE2\x86\x92 y\n");
    open({"u.txt"});
    ASSERT_TRUE(BufferAt(0)->utf8);
    placeCursor(0, 3);  // inside "café"
    whenShown<FindDialog>([](FindDialog& d) {
        EXPECT_EQ(d.findBox()->currentText(), QString::fromUtf8("caf\u00E9"));
        d.findBox()->setEditText(QString::fromUtf8("\u00E9 \u2192"));
        d.findChild<QPushButton*>("ok")->click();
    });
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), cmd::FindText), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentFindText(gProfile.findAndReplace), "\xC3\xA9 \xE2\x86\x92");
    EXPECT_NE(frame(0).view()->statusBar()->message(), "String not found");
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(FindDialogTest, FindPresetWithTheWordAtTheCursorReportsNotFound)
{
    WriteFile(dir / "a.txt", "alpha beta gamma\n");
    open({"a.txt"});
    gSettings.MsgBoxOnNotFound = 1;
    AddToHistory(gProfile.findAndReplace.FindHistory, gProfile.findAndReplace.FindIndex, "older");
    AddToHistory(gProfile.findAndReplace.FindHistory, gProfile.findAndReplace.FindIndex, "newer");
    placeCursor(0, 8);  // inside "beta"
    whenShown<FindDialog>([](FindDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Find text");
        EXPECT_EQ(d.findBox()->currentText(), "beta");
        ASSERT_EQ(d.findBox()->count(), 2);
        EXPECT_EQ(d.findBox()->itemText(0), "newer");  // the newest entry first
        EXPECT_EQ(d.findBox()->itemText(1), "older");
        d.findBox()->setEditText("zzz");
        d.findChild<QCheckBox*>("caseSensitive")->setChecked(false);
        d.findChild<QPushButton*>("ok")->click();
    });
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), cmd::FindText), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame(0).view()->statusBar()->message(), "String not found");
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].title, "String not found");
    EXPECT_EQ(shell.messages[0].text, "String \"ZZZ\" not found");
    EXPECT_EQ(CurrentFindText(gProfile.findAndReplace), "zzz");
    EXPECT_EQ(gProfile.findAndReplace.CaseSensitive, 0);
    EXPECT_EQ(BufferAt(0)->cursor.pos, 8);

    // Found: the cursor goes after the occurrence; a text already in the
    // history becomes current without a new entry.
    whenShown<FindDialog>([](FindDialog& d) {
        d.findBox()->setEditText("newer");
        d.findChild<QPushButton*>("ok")->click();
    });
    WriteFile(dir / "b.txt", "x newer\n");
    ExecuteCommand(*BufferAt(0), cmd::FindText);
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    EXPECT_EQ(gProfile.findAndReplace.FindIndex, 1);
    EXPECT_EQ(gProfile.findAndReplace.FindHistory[3], "");

    // Cancel changes nothing and runs nothing.
    const FindAndReplace before = gProfile.findAndReplace;
    whenShown<FindDialog>([](FindDialog& d) {
        d.findBox()->setEditText("gamma");
        d.findChild<QPushButton*>("cancel")->click();
    });
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), cmd::FindText), CommandStatus::RefusedNoArgument);
    EXPECT_EQ(gProfile.findAndReplace.FindHistory, before.FindHistory);
}

TEST_F(FindDialogTest, ReplacePromptStandsUnderTheCursorLine)
{
    std::string text;
    for (int i = 0; i < 5; ++i) text += "line " + std::to_string(i) + "\n";
    text += "here beta there beta\n";
    WriteFile(dir / "a.txt", text);
    open({"a.txt"});
    whenShown<FindDialog>([](FindDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Replace text");
        d.findBox()->setEditText("beta");
        d.replaceBox()->setEditText("BETA");
        d.findChild<QCheckBox*>("prompt")->setChecked(true);
        d.findChild<QCheckBox*>("replaceAll")->setChecked(true);
        d.findChild<QPushButton*>("ok")->click();
    });
    QRect caretLine;
    int prompts = 0;
    // The first prompt: placed under the line of the occurrence; "Yes".
    // The second: "Cancel".
    std::function<void()> answerNext = [&] {
        whenShown<ReplacePromptBox>([&](ReplacePromptBox& box) {
            ++prompts;
            EXPECT_EQ(box.windowTitle(), "Replace string");
            EditWindow* edit = frame(0).view()->editWindow();
            const QRect caret = edit->caretRect();
            const int lineBottom = edit->mapToGlobal(caret.bottomLeft()).y();
            EXPECT_GE(box.frameGeometry().top(), lineBottom);
            EXPECT_LE(box.frameGeometry().top(), lineBottom + 2);
            const QRect f = frame(0).frameGeometry();
            EXPECT_LE(std::abs(box.frameGeometry().center().x() - f.center().x()), 1);
            EXPECT_EQ(BufferAt(0)->cursor.line, 6);
            if (prompts == 1) {
                box.findChild<QPushButton*>("yes")->click();
                answerNext();
            } else {
                box.findChild<QPushButton*>("cancel")->click();
            }
        });
    };
    answerNext();
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), cmd::ReplaceText), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(TextOf(*BufferAt(0)), text.substr(0, text.size() - 16) + "BETA there beta\n");
    EXPECT_EQ(frame(0).view()->statusBar()->message(), "Replaced 1 occurences");
    // In the dialog the count is always 0; replace all kept its state.
    EXPECT_EQ(gProfile.findAndReplace.RepeatCount, 0);
    EXPECT_EQ(gProfile.findAndReplace.ReplaceAll, 1);
}

TEST(PromptPlacement, BelowTheLineOrAboveWhereItDoesNotFit)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect window(100, 100, 600, 600);
    const QSize box(200, 100);
    EXPECT_EQ(PlaceUnderLine(window, QRect(100, 300, 600, 16), box, screen), QPoint(300, 316));
    EXPECT_EQ(PlaceUnderLine(window, QRect(100, 690, 600, 16), box, screen), QPoint(300, 590));
    EXPECT_EQ(PlaceUnderLine(QRect(900, 0, 400, 100), QRect(900, 10, 400, 16), box, screen), QPoint(800, 26));
}

}  // namespace
}  // namespace tev::test
