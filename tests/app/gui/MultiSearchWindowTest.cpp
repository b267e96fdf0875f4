// Finding and replacing across files in the desktop program: the dialog
// chooses documents by slot, the run lists its hits in the Found text
// window, which takes very long lists a bounded batch per tick, opens a hit
// with Enter at its line and column (a name with any byte in it), and
// survives being closed while the run goes on.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <mutex>

#include "app/gui/FindDialogs.h"
#include "app/gui/FoundTextWindow.h"
#include "app/gui/MultiSearchDialogs.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "tests/app/gui/GuiTestSupport.h"

namespace tev::test {
namespace {

using MultiSearchWindowTest = GuiTest;

// The dialog is modal, so its exec blocks inside ExecuteCommand, and the action has to be queued
// beforehand. A parentless timer polls every 5 ms in the modal's event loop until a visible T is
// active. It stops and schedules its own deletion before acting, so a nested modal opened by act
// cannot trigger it again.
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

TEST_F(MultiSearchWindowTest, DialogRunsTheFindOverTheChosenDocumentAndTheFiles)
{
    WriteFile(dir / "a.txt", "a needle\n");
    WriteFile(dir / "b.txt", "no\n");
    std::filesystem::create_directories(dir / "tree");
    WriteFile(dir / "tree/x.c", "\tneedle\n");
    open({"a.txt", "b.txt"});
    whenShown<MultiSearchDialog>([this](MultiSearchDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Find text in multiple files");
        d.findChild<QComboBox*>("find")->setEditText("needle");
        d.findChild<QLineEdit*>("path")->setText(QString::fromStdString(dir / "tree"));
        d.findChild<QLineEdit*>("masks")->setText("*.c");
        auto* buffers = d.findChild<QListWidget*>("buffers");
        ASSERT_EQ(buffers->count(), 2);
        // Only the first document slot is chosen, so b.txt is not searched. The tree directory
        // adds x.c through its *.c mask.
        buffers->item(0)->setSelected(true);
        d.findChild<QPushButton*>("ok")->click();
    });
    // Run from slot 1, the command still searches the document chosen in the dialog.
    EXPECT_EQ(ExecuteCommand(*BufferAt(1), cmd::MultiFindText), CommandStatus::Done);
    // The run ends before every row is shown, because the window takes hits in batches; the row
    // count is awaited separately.
    ASSERT_TRUE(WaitFor([] { return !MultiSearchRunning(); }));
    FoundTextWindow* w = CurrentFoundTextWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Found text");
    ASSERT_TRUE(WaitFor([w] { return w->model()->rowCount() == 8; }));
    EXPECT_EQ(w->model()->data(w->model()->index(1), Qt::DisplayRole).toString().toStdString(), dir / "a.txt");
    EXPECT_EQ(w->model()->data(w->model()->index(3), Qt::DisplayRole).toString(), "(1, 3): a needle");
    EXPECT_EQ(w->model()->data(w->model()->index(7), Qt::DisplayRole).toString(), "(1, 9):  needle");
    // The mask typed into the dialog is kept in the profile.
    EXPECT_EQ(gProfile.multiFind.FileMasks.str(), "*.c");
}

TEST_F(MultiSearchWindowTest, ManyHitsArriveInBoundedBatchesAndEnterOpensAnyName)
{
    // The list is filled directly, with no real search behind it.
    auto list = std::make_shared<FoundList>();
    // A name that a command string would have split and taken for options.
    const std::string odd = dir / "-l9\x01-c9\x01odd.txt";
    WriteFile(odd, "1\n2\n3 x\n");
    std::vector<FoundEntry> batch;
    batch.push_back(FoundEntry{FoundEntry::Kind::File, odd, 0, 0, ""});
    batch.push_back(FoundEntry{FoundEntry::Kind::Hit, odd, 3, 3, "3 x"});
    // The 100000 repeated hits come after one file entry and the "3 x" hit, 100002 entries in all.
    // Once the run has ended, the window shows 100004 rows.
    for (int i = 0; i < 100000; ++i) batch.push_back(FoundEntry{FoundEntry::Kind::Hit, odd, 1, 1, "1"});
    list->append(batch);
    MultiRun run;
    auto search = std::make_shared<MultiSearch>(run, list);
    auto* w = new FoundTextWindow(false, search, nullptr);
    w->poll();
    EXPECT_LT(w->model()->rowCount(), 10000);  // one tick takes a bounded share
    // Marks the run as finished. The remaining entries then come in over later ticks while WaitFor
    // waits.
    w->runEnded(100001, false);
    ASSERT_TRUE(WaitFor([w] { return w->model()->rowCount() == 100004; }));
    w->view()->setCurrentIndex(w->model()->index(3));
    w->openRow(w->view()->currentIndex().row());
    // Opening loads the file into slot 0; slot 1 staying free shows that the odd name opened
    // exactly one document.
    ASSERT_TRUE(WaitFor([] { return SlotInUse(0) && NoneLoading(); }));
    EXPECT_EQ(DocumentAt(0)->fileName, odd);
    EXPECT_FALSE(SlotInUse(1));
    EditBuffer& b = *BufferAt(0);
    // The buffer is read under its lock, since the loading side also uses it.
    std::lock_guard<std::recursive_mutex> g(b.lock);
    EXPECT_EQ(b.cursor.line, 3);
    EXPECT_EQ(b.cursor.column, 3);
    w->close();
}

TEST_F(MultiSearchWindowTest, ClosingTheWindowDuringARunStopsItSafely)
{
    std::filesystem::create_directories(dir / "many");
    // There are 400 files of 2001 bytes each, so the run is still going when the window is closed.
    for (int i = 0; i < 400; ++i) WriteFile(dir / ("many/f" + std::to_string(i) + ".c"), std::string(2000, 'n') + "\n");
    WriteFile(dir / "a.txt", "x\n");
    open({"a.txt"});
    CommandArgs args;
    // The arguments stand in for the dialog's fields, so no dialog is shown.
    args.addText("n").addText("").addText(dir / "many").addText("*.c").addInt32(0);
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), ArgumentRequest(cmd::MultiFindText, args)), CommandStatus::Done);
    ASSERT_TRUE(CurrentFoundTextWindow());
    CurrentFoundTextWindow()->close();
    // Deleted events are delivered now, so the window is really destroyed while the run goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitFor([] { return !MultiSearchRunning(); }));
    EXPECT_FALSE(CurrentFoundTextWindow());
    std::lock_guard<std::recursive_mutex> g(BufferAt(0)->lock);
    EXPECT_FALSE(IsBufferBusy(*BufferAt(0)));
}

TEST_F(MultiSearchWindowTest, AHitInADocumentWithoutAFileGoesToThatDocument)
{
    WriteFile(dir / "a.txt", "a\n");
    open({"a.txt"});
    // Opens a document without a file into slot 1.
    ProcessCommandString(kNoName, 0, kOpenUnnamed);
    ASSERT_TRUE(WaitFor([] { return SlotInUse(1) && NoneLoading(); }));
    {
        EditBuffer& b = *BufferAt(1);
        std::lock_guard<std::recursive_mutex> g(b.lock);
        const std::string text = "one\ntwo needle\n";
        InsertText(b, 0, text.data(), static_cast<std::int32_t>(text.size()), 1);
    }
    // Only the unnamed document is chosen, and no file under dir holds the needle.
    SelectedBufferSlots() = {1};
    CommandArgs args;
    args.addText("needle").addText("").addText(dir.path()).addText("").addInt32(0);
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), ArgumentRequest(cmd::MultiFindText, args)), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return !MultiSearchRunning(); }));
    FoundTextWindow* w = CurrentFoundTextWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitFor([w] { return w->model()->rowCount() == 4; }));
    EXPECT_EQ(w->model()->data(w->model()->index(1), Qt::DisplayRole).toString().toStdString(), DocumentAt(1)->fileName);
    w->openRow(3);
    EXPECT_FALSE(SlotInUse(2));  // no file of that name was opened
    EditBuffer& b = *BufferAt(1);
    std::lock_guard<std::recursive_mutex> g(b.lock);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.cursor.column, 5);
}

TEST_F(MultiSearchWindowTest, ReplacePromptForAFileOffersAllForTheRestOfIt)
{
    std::filesystem::create_directories(dir / "tree");
    WriteFile(dir / "tree/x.c", "x x x\n");
    WriteFile(dir / "a.txt", "none\n");
    open({"a.txt"});
    // Clicking All on a file's prompt replaces the rest of that file without asking again: three
    // x's, so the counter reads 3.
    whenShown<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Replace string");
        EXPECT_TRUE(box.informativeText().contains("(1, 1): x x x"));
        for (QAbstractButton* b : box.buttons())
            if (b->text() == "&All") b->click();
    });
    CommandArgs args;
    args.addText("x").addText("y").addText("").addText(dir / "tree").addText("*.c").addInt32(0);
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), ArgumentRequest(cmd::MultiReplaceText, args)), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return !MultiSearchRunning(); }));
    EXPECT_EQ(ReadFile(dir / "tree/x.c"), "y y y\n");
    ASSERT_TRUE(CurrentFoundTextWindow());
    EXPECT_EQ(CurrentFoundTextWindow()->windowTitle(), "Replaced text");
    EXPECT_EQ(CurrentFoundTextWindow()->findChild<QLabel*>("counter")->text(), "3");
    CurrentFoundTextWindow()->close();
}

TEST_F(MultiSearchWindowTest, ReplaceCounterRunsOnAndADocumentPromptOffersSkipRest)
{
    std::filesystem::create_directories(dir / "tree");
    WriteFile(dir / "tree/x.c", "x x x\n");
    WriteFile(dir / "a.txt", "x x x\n");
    open({"a.txt"});
    SelectedBufferSlots() = {0};
    // The document's prompt: Yes, then Skip rest; the file's prompt comes
    // after the document, with the document's count already shown.
    std::vector<std::string> asked;
    QString counterAtFile;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // A document prompt is answered Yes the first time and Skip rest after that, so only the
        // first x in a.txt changes.
        if (auto* box = qobject_cast<ReplacePromptBox*>(modal)) {
            auto* skip = box->findChild<QPushButton*>("skipRest");
            asked.push_back(skip ? "document with Skip rest" : "document");
            (asked.size() == 1 || !skip ? box->findChild<QPushButton*>("yes") : skip)->click();
        } else if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            asked.push_back("file");
            QLabel* counter = CurrentFoundTextWindow()->findChild<QLabel*>("counter");
            // Runs inside the timer slot and waits until the counter shows the document's single
            // replacement. This proves the count is updated before the file is asked about.
            WaitFor([counter] { return counter->text() == "1"; }, 5000);
            counterAtFile = counter->text();
            for (QAbstractButton* b : message->buttons())
                if (b->text() == "&All") b->click();
        }
    });
    timer->start();
    CommandArgs args;
    args.addText("x").addText("y").addText("").addText(dir / "tree").addText("*.c").addInt32(0);
    EXPECT_EQ(ExecuteCommand(*BufferAt(0), ArgumentRequest(cmd::MultiReplaceText, args)), CommandStatus::Done);
    ASSERT_TRUE(WaitFor([] { return !MultiSearchRunning(); }));
    // The run has ended, so deleting the timer also stops it; the slot's references to locals are
    // not used again.
    delete timer;
    EXPECT_EQ(asked, (std::vector<std::string>{"document with Skip rest", "document with Skip rest", "file"}));
    EXPECT_EQ(counterAtFile, "1");
    EXPECT_EQ(TextOf(*BufferAt(0)), "y x x\n");
    EXPECT_EQ(ReadFile(dir / "tree/x.c"), "y y y\n");
    ASSERT_TRUE(CurrentFoundTextWindow());
    // The count of 4 is 1 from the document plus 3 from the file.
    EXPECT_EQ(CurrentFoundTextWindow()->findChild<QLabel*>("counter")->text(), "4");
    CurrentFoundTextWindow()->close();
}

}  // namespace
}  // namespace tev::test
