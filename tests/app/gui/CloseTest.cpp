// Closing and quitting: the save question and its answers, the quit that
// a Cancel stops, the documents that are busy, messages for windows that
// are closing.
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/gui/FrameMessages.h"
#include "app/gui/MenuTree.h"
#include "text/EditBuffer.h"
#include "commands/Dispatcher.h"
#include "documents/Autosave.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"

namespace tev::test {
namespace {

using CloseTest = GuiTest;

// Cancel keeps the document and marks the quit as cancelled; No closes without saving; Yes saves
// "N" typed at the start, giving "Nold\n" on disk.
TEST_F(CloseTest, ClosingAModifiedDocumentHonoursYesNoAndCancel)
{
    struct Case {
        Answer answer;
        bool closed;
        std::string onDisk;
    } cases[] = {
        {Answer::Cancel, false, "old\n"},
        {Answer::No, true, "old\n"},
        {Answer::Yes, true, "Nold\n"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "a.txt", "old\n");
        WriteFile(dir / "b.txt", "other\n");
        open({"a.txt", "b.txt"});
        type(0, "N");
        // The loop reuses the shell and the globals, so old questions are cleared, exactly one
        // answer is queued and the cancel flag is reset.
        shell.questions.clear();
        shell.answers = {c.answer};
        gProgram.QuitCancelled = 0;

        frame(0).close();
        // Delivers the deferred deletions now, so a closed frame is gone before FrameAt is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_EQ(shell.questions[0].title, "File not saved");
        EXPECT_EQ(shell.questions[0].text, "File:\n" + (dir / "a.txt") + "\nis not saved. Save?");
        EXPECT_EQ(SlotInUse(0), !c.closed);
        EXPECT_EQ(FrameAt(0) != nullptr, !c.closed);
        EXPECT_EQ(gProgram.QuitCancelled, c.closed ? 0 : 1);
        EXPECT_EQ(ReadFile(dir / "a.txt"), c.onDisk);
        EXPECT_TRUE(SlotInUse(1));  // the other document stays
        // Closing one of two windows never ends the event loop.
        EXPECT_EQ(loopExits, 0);
        // Frees both slots, so the next case opens its files into slots 0 and 1 again.
        for (int s = 0; s < 2; ++s) DestroyDocument(s);
    }
}

TEST_F(CloseTest, AFrameOutlivesItsDocumentSafely)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "b\n");
    open({"a.txt", "b.txt"});
    QPointer<MainFrame> f = FrameAt(0);
    frame(0).close();
    ASSERT_FALSE(SlotInUse(0));
    ASSERT_FALSE(f.isNull());  // its deletion is deferred
    EXPECT_FALSE(f->isVisible());
    // Deleting the frame after its slot is freed must leave the other document untouched.
    delete f.data();  // the last reference to the buffer goes with it
    EXPECT_TRUE(SlotInUse(1));
}

TEST_F(CloseTest, ClosingTheLastWindowEndsTheLoop)
{
    WriteFile(dir / "a.txt", "a\n");
    open({"a.txt"});
    frame(0).close();
    EXPECT_EQ(gProgram.ClosingLastWindow, 1);
    EXPECT_FALSE(frame(0).isVisible());
    // The loop ends through a posted event, so the check waits for it rather than expecting it at
    // once.
    ASSERT_TRUE(WaitFor([&] { return loopExits > 0; }));
    EXPECT_EQ(loopExits, 1);
    EXPECT_EQ(gProgram.ClosingLastWindow, 0);
    // The document itself goes at shutdown, after the settings.
    EXPECT_TRUE(SlotInUse(0));
}

TEST_F(CloseTest, QuittingWithACancelledCloseKeepsEveryWindow)
{
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteFile(dir / n, "x\n");
    open({"a.txt", "b.txt", "c.txt"});
    type(0, "changed");
    shell.answers = {Answer::Cancel};
    // Document 0 is modified, so the quit asks about it; a single Cancel stops the whole quit and
    // every window stays.
    RequestQuit();
    ASSERT_TRUE(WaitFor([&] { return !shell.questions.empty(); }));
    QCoreApplication::processEvents();
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(SlotInUse(s)) << s;
        ASSERT_NE(FrameAt(s), nullptr);
        EXPECT_TRUE(FrameAt(s)->isVisible()) << s;
    }
    EXPECT_EQ(loopExits, 0);
    EXPECT_EQ(gProgram.QuitCancelled, 1);

    // Quitting again, answering No: every window closes and the loop ends.
    shell.answers = {Answer::No};
    RequestQuit();
    ASSERT_TRUE(WaitFor([&] { return loopExits > 0; }));
    EXPECT_EQ(loopExits, 1);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "x\n");
    QCoreApplication::processEvents();
    // Processing events after the loop has ended must not count a second exit.
    EXPECT_EQ(loopExits, 1);  // a late quit message changes nothing
}

TEST_F(CloseTest, YesForAnUnnamedDocumentSavesItAsAndCloses)
{
    WriteFile(dir / "b.txt", "other\n");
    open({"b.txt"});
    {
        // The command runs with the buffer's lock held, as in the other direct command calls here.
        std::lock_guard lock(BufferAt(0)->lock);
        ExecuteCommand(*BufferAt(0), cmd::NewFile);
    }
    ASSERT_TRUE(WaitFor(NoneLoading));
    ASSERT_TRUE(SlotInUse(1));
    EXPECT_EQ(frame(1).windowTitle(), "Tev - <New file>");
    type(1, "fresh");
    shell.answers = {Answer::Yes};
    // The file dialog of Save As gets a name typed into its name field.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return FileDialog::Running() != nullptr; }));
        FileDialog* d = FileDialog::Running();
        d->setDirectory(QString::fromStdString(dir.path()));
        d->findChild<QLineEdit*>("fileNameEdit")->setText("new.txt");
        static_cast<QDialog*>(d)->accept();
    });
    frame(1).close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0].text, "Unnamed file is not saved. Save?");
    EXPECT_EQ(ReadFile(dir / "new.txt"), "fresh");
    EXPECT_FALSE(SlotInUse(1));
    EXPECT_EQ(gProgram.QuitCancelled, 0);
}

TEST_F(CloseTest, ABusyDocumentIsNeverSavedReplacedOrAskedAbout)
{
    WriteFile(dir / "a.txt", "keep these bytes\n");
    WriteFile(dir / "b.txt", "other\n");
    open({"a.txt", "b.txt"});
    type(0, "typed ");
    EditBuffer& b = *BufferAt(0);
    ASSERT_EQ(b.modified, 1);
    // As during a load: busy, and the text is not the file's.
    DocumentRecord& r = *DocumentAt(0);
    // Marked busy by hand; from here, saving through the menu, through the commands, by replacing
    // via the recent-file list, or by an autosave sweep must write nothing.
    r.busy = 1;
    const std::string autosave = r.autosaveName;
    ASSERT_FALSE(autosave.empty());

    frame(0).runMenuItem(menu::Save);
    {
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::SaveText);
        ExecuteCommand(b, cmd::SaveAndQuit);
    }
    frame(0).runMenuItem(menu::FirstRecentFile + 0, true);  // b.txt with Shift: replace
    // A return of 0 means the sweep wrote nothing, which the empty autosave file below confirms.
    EXPECT_EQ(AutosaveSweep(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadFile(dir / "a.txt"), "keep these bytes\n");
    EXPECT_EQ(r.fileName, dir / "a.txt");
    EXPECT_EQ(ReadFile(autosave), "");
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_TRUE(SlotInUse(0));

    // Closing it asks nothing and saves nothing.
    frame(0).close();
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_FALSE(SlotInUse(0));
    EXPECT_EQ(ReadFile(dir / "a.txt"), "keep these bytes\n");
}

TEST_F(CloseTest, ClosingAWindowDuringItsLoadCancelsTheLoader)
{
    // About 90,000 lines, so the load is still running when the window closes.
    std::string big;
    for (int i = 0; i < 90000; ++i) big += "a line of text to load, number " + std::to_string(i) + "\n";
    WriteFile(dir / "big.txt", big);
    WriteFile(dir / "b.txt", "other\n");
    open({"b.txt"});
    // The command string is "-D", the folder, then each name after a \x01 byte, the same form as
    // the other commands here.
    ProcessCommandString("-D" + dir.path() + "\x01" "big.txt", -2, kOpenNamed);
    ASSERT_TRUE(SlotInUse(1));
    ASSERT_EQ(DocumentAt(1)->busy, 1);  // no event has run: the load is on
    frame(1).close();
    EXPECT_FALSE(SlotInUse(1));
    EXPECT_TRUE(shell.questions.empty());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Reaping after the events have run must leave no loader behind, and the file on disk must be
    // unchanged.
    ReapLoaders();
    EXPECT_EQ(LoaderCount(), 0);
    EXPECT_EQ(ReadFile(dir / "big.txt"), big);
    EXPECT_TRUE(SlotInUse(0));
}

TEST_F(CloseTest, APipeCommandForAClosingWindowIsNotLost)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "b\n");
    WriteFile(dir / "c.txt", "c\n");
    open({"a.txt", "b.txt"});
    // The command is posted for window 0, which closes first; c.txt must still open in some
    // window.
    PostPipeCommand("-D" + dir.path() + "\x01" "c.txt", 0);
    frame(0).close();  // closes before the posted command runs
    ASSERT_FALSE(SlotInUse(0));
    const std::string c = dir / "c.txt";
    ASSERT_TRUE(WaitFor([&] { return FindDocumentByName(c) >= 0; }));
    ASSERT_TRUE(WaitFor(NoneLoading));
}

TEST_F(CloseTest, AHandOverIsTakenOnlyWhenEveryFileFits)
{
    std::vector<std::string> names;
    // Fills all but two user slots, so a hand-over of three files cannot fit and one of two can.
    for (int i = 0; i < kUserSlotCount - 2; ++i) {
        names.push_back("f" + std::to_string(i));
        WriteFile(dir / names.back(), "x\n");
    }
    open(names);
    // OfferHandedOverCommands runs on a separate thread, which waits for the main thread's
    // decision, while WaitFor keeps the main thread handling events until the answer arrives.
    const auto offer = [&](const std::string& commands) {
        // The server's thread waits for the main thread's decision.
        bool taken = false;
        std::atomic<bool> done{false};
        std::thread server([&] {
            taken = OfferHandedOverCommands(commands, 20000);
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); }));
        server.join();
        return taken;
    };
    const std::string three = "-D" + dir.path() + "\x01" "g1\x01" "g2\x01" "g3";
    EXPECT_FALSE(offer(three));  // 2 slots free: the second start opens all three itself
    EXPECT_EQ(FindDocumentByName(dir / "g1"), -1);
    EXPECT_TRUE(offer("-D" + dir.path() + "\x01" "g1\x01" "g2"));
    ASSERT_TRUE(WaitFor([&] { return FindDocumentByName(dir / "g2") >= 0; }));
    ASSERT_TRUE(WaitFor(NoneLoading));
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(CloseTest, QuitCommandClosesTheWindowAfterTheCommandHasReturned)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "b\n");
    open({"a.txt", "b.txt"});
    // Alt-X runs Quit; the close is queued, so the slot is still in use right after the key and
    // frees only once events run.
    QTest::keyClick(frame(0).view()->editWindow(), Qt::Key_X, Qt::AltModifier);  // Quit
    EXPECT_TRUE(SlotInUse(0));  // queued: the key's handler is still on the stack
    ASSERT_TRUE(WaitFor([] { return !SlotInUse(0); }));
    EXPECT_TRUE(SlotInUse(1));
}

}  // namespace
}  // namespace tev::test
