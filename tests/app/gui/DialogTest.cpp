// The dialog framework: the question box, dialogs whose owner goes away,
// and the file dialog with its View button and the viewer.
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "app/gui/FileCommands.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MenuTree.h"
#include "app/gui/QuestionBox.h"
#include "text/EditBuffer.h"
#include "commands/CommandTable.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

using DialogTest = GuiTest;

// Runs `act` on the question box once it shows. A box that `act` leaves
// open is closed with an answer no case expects (a failure, not a hang).
void whenBoxShows(std::function<void(QuestionBox&)> act)
{
    // A zero timer runs once the modal loop inside Ask has started, because Ask blocks the caller
    // until the box closes.
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QuestionBox*>(QApplication::activeModalWidget()) != nullptr; }));
        // A guarded pointer lets the later timer see that the box was already deleted.
        QPointer<QuestionBox> box = qobject_cast<QuestionBox*>(QApplication::activeModalWidget());
        act(*box);
        // The half-second timer only acts if the box is still open after `act`.
        QTimer::singleShot(500, [box] {
            if (box && box->isVisible()) box->done(-1);
        });
    });
}

TEST_F(DialogTest, QuestionBoxAnswers)
{
    struct Case {
        const char* button;  // null: Esc
        int result;
    } cases[] = {{"yes", QuestionBox::Yes}, {"no", QuestionBox::No}, {"cancel", QuestionBox::Cancel}, {nullptr, QuestionBox::Cancel}};
    for (const Case& c : cases) {
        // Capturing `c` by reference is sound because Ask does not return until the callback has
        // run and the box has closed.
        whenBoxShows([&](QuestionBox& box) {
            EXPECT_EQ(box.windowTitle(), "File not saved");
            EXPECT_EQ(box.text(), "Unnamed file is not saved. Save?");
            // Buttons are found by their object names "yes", "no" and "cancel".
            if (c.button) box.findChild<QPushButton*>(c.button)->click();
            else QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(QuestionBox::Ask(0, nullptr, "File not saved", "Unnamed file is not saved. Save?"), c.result);
    }
    // Each button answers to its letter, alone or with Alt, in either case.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int result;
    } letters[] = {{Qt::Key_N, Qt::NoModifier, QuestionBox::No},       {Qt::Key_Y, Qt::NoModifier, QuestionBox::Yes},
                   {Qt::Key_C, Qt::NoModifier, QuestionBox::Cancel},   {Qt::Key_N, Qt::ShiftModifier, QuestionBox::No},
                   {Qt::Key_N, Qt::AltModifier, QuestionBox::No},      {Qt::Key_Y, Qt::AltModifier, QuestionBox::Yes}};
    for (const auto& l : letters) {
        // Every key goes to the Yes button, so a letter chooses its own button whichever one has
        // focus.
        whenBoxShows([&](QuestionBox& box) { QTest::keyClick(box.findChild<QPushButton*>("yes"), l.key, l.mods); });
        EXPECT_EQ(QuestionBox::Ask(0, nullptr, "t", "q"), l.result) << l.key << " " << l.mods;
    }
    // Enter takes the default button, Yes.
    whenBoxShows([](QuestionBox& box) { QTest::keyClick(box.findChild<QPushButton*>("yes"), Qt::Key_Return); });
    EXPECT_EQ(QuestionBox::Ask(0, nullptr, "t", "q"), QuestionBox::Yes);
}

TEST_F(DialogTest, TheSaveQuestionIsAQuestionBoxOverTheDocument)
{
    WriteFile(dir / "a.txt", "a\n");
    open({"a.txt"});
    // The shell is given a lambda that maps a slot to its frame, and it uses that frame as the
    // box's owner.
    QtShell real([](int slot) -> QWidget* { return FrameAt(slot); });
    whenBoxShows([&](QuestionBox& box) {
        EXPECT_EQ(box.parentWidget(), FrameAt(0));
        const QRect f = FrameAt(0)->frameGeometry();
        // The box is centred over its frame horizontally, to within one pixel of rounding.
        EXPECT_LE(std::abs(box.frameGeometry().center().x() - f.center().x()), 1);
        box.findChild<QPushButton*>("no")->click();
    });
    EXPECT_EQ(real.ask(0, "File not saved", "text", QuestionButtons::YesNoCancel), Answer::No);
}

TEST_F(DialogTest, ADialogWhoseOwnerIsDestroyedAnswersCancel)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "b\n");
    open({"a.txt", "b.txt"});
    QtShell real([](int slot) -> QWidget* { return FrameAt(slot); });
    // While the question is open, the document that owns it is destroyed. Flushing deferred
    // deletes makes the frame really go away inside the modal loop.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        DestroyDocument(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    // A dialog whose owner has gone answers Cancel, and its slot is freed.
    EXPECT_EQ(real.ask(0, "File not saved", "text", QuestionButtons::YesNoCancel), Answer::Cancel);
    EXPECT_FALSE(SlotInUse(0));

    QTimer::singleShot(0, [] {
        ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        DestroyDocument(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    // A message box loses its owner in the same way and must return.
    real.showMessage(1, "File load error:", "gone", MessageIcon::Error);  // returns, no crash
    EXPECT_FALSE(SlotInUse(1));
}

TEST_F(DialogTest, TheViewButtonShowsFilesInTheViewerUntilTheDialogCloses)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "bee\n");
    WriteFile(dir / "c.txt", "sea\n");
    open({"a.txt"});
    // The dialog belongs to slot 0 and is parented to that slot's frame.
    auto* dialog = new FileDialog(0, FrameAt(0), "Load file");
    dialog->setDirectory(QString::fromStdString(dir.path()));
    dialog->show();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(dialog->viewButton(), nullptr);
    EXPECT_EQ(dialog->viewButton()->text(), "View (F5)");

    dialog->selectFile("b.txt");
    // View opens the selected file in the separate viewer slot without closing the dialog.
    dialog->viewButton()->click();
    ASSERT_TRUE(SlotInUse(kViewerSlot));
    // Loading is asynchronous, so the text is read only once no document is loading.
    ASSERT_TRUE(WaitFor(NoneLoading));
    MainFrame* viewer = FrameAt(kViewerSlot);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "Tev - " + (dir / "b.txt"));
    EXPECT_EQ(TextOf(*BufferAt(kViewerSlot)), "bee\n");
    // The viewer has no menu actions and no toolbar.
    EXPECT_EQ(viewer->action(menu::Save), nullptr);  // no menu
    EXPECT_TRUE(viewer->menuBar()->actions().isEmpty());
    EXPECT_FALSE(viewer->toolbarArea()->isVisible());
    // The window count stays at one because the viewer is not counted as a document window.
    EXPECT_EQ(gDocuments.windowCount, 1);  // not in the window list

    // F5 shows the next file in the same viewer window.
    dialog->selectFile("c.txt");
    QTest::keyClick(name, Qt::Key_F5);
    ASSERT_TRUE(WaitFor(NoneLoading));
    // The same viewer frame is reused rather than a new one created.
    EXPECT_EQ(FrameAt(kViewerSlot), viewer);
    EXPECT_EQ(TextOf(*BufferAt(kViewerSlot)), "sea\n");

    // A pattern shows nothing.
    name->setText("*.txt");
    // A wildcard name gives an empty name to view, so F5 would show nothing.
    EXPECT_EQ(dialog->nameToView(), "");

    // Closing the dialog closes the viewer and frees its slot.
    dialog->reject();
    EXPECT_FALSE(SlotInUse(kViewerSlot));
    EXPECT_EQ(FrameAt(kViewerSlot), nullptr);
    delete dialog;
    // Flushing deferred deletes after the dialog is deleted shows that the document it belonged to
    // stays open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(SlotInUse(0));
}

TEST_F(DialogTest, TheFileDialogRemembersTheLastNameAndAddsTheDefaultExtension)
{
    WriteFile(dir / "a.txt", "a\n");
    open({"a.txt"});
    // Extension entry 1 becomes the file filter "*.TXT" and is appended to a typed name that has
    // no extension.
    gProfile.ExtensionNames[1].assign(".TXT");
    gSettings.DefaultExtension = 1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return FileDialog::Running() != nullptr; }));
        FileDialog* d = FileDialog::Running();
        EXPECT_EQ(d->nameFilters().join(";").toStdString(), "*.TXT");
        d->setDirectory(QString::fromStdString(dir.path()));
        d->findChild<QLineEdit*>("fileNameEdit")->setText("readme");
        static_cast<QDialog*>(d)->accept();
    });
    // AskLoadName blocks while the dialog runs, and the timer accepts it with "readme".
    EXPECT_EQ(AskLoadName(0, "Load file"), dir / "readme.TXT");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return FileDialog::Running() != nullptr; }));
        FileDialog* d = FileDialog::Running();
        // The next dialog opens in the last folder with the full last name, extension included.
        EXPECT_EQ(d->directory().absolutePath().toStdString(), dir.path());
        EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), "readme.TXT");
        d->reject();
    });
    // Cancel yields an empty name.
    EXPECT_EQ(AskLoadName(0, "Load file"), "");
}

TEST_F(DialogTest, AWildcardNameAsksForTheFileInItsOwnWindow)
{
    WriteFile(dir / "one.txt", "first\n");
    struct Case {
        bool choose;
        std::string title;
        std::string text;
    } cases[] = {{true, "Tev - " + (dir / "one.txt"), "first\n"}, {false, "Tev - <New file>", ""}};
    for (const Case& c : cases) {
        // A wildcard name in the command string opens slot 0 at once, with an empty title, and
        // asks for the file.
        ProcessCommandString("-D" + dir.path() + "\x01*.txt", -2, kOpenNamed);
        ASSERT_TRUE(SlotInUse(0));
        EXPECT_EQ(frame(0).windowTitle(), "Tev - ");
        // The document stays busy until the dialog is answered.
        EXPECT_EQ(DocumentAt(0)->busy, 1);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitFor([] { return FileDialog::Running() != nullptr; }));
            FileDialog* d = FileDialog::Running();
            EXPECT_EQ(d->windowTitle(), "Load file");
            EXPECT_EQ(d->nameFilters().join(";"), "*.txt");
            if (c.choose) {
                d->selectFile("one.txt");
                static_cast<QDialog*>(d)->accept();
            } else {
                // Rejecting leaves an empty new file in the slot instead of closing it.
                d->reject();
            }
        });
        // The document is read only after it stops being busy, because loading follows the answer.
        ASSERT_TRUE(WaitFor([] { return DocumentAt(0) && !DocumentAt(0)->busy; }));
        EXPECT_EQ(frame(0).windowTitle().toStdString(), c.title);
        EXPECT_EQ(TextOf(*BufferAt(0)), c.text);
        // The slot is freed so that the next case opens slot 0 again.
        DestroyDocument(0);
    }
}

TEST_F(DialogTest, F5ViewsTheNameTypedWithTheCompletionListOpenAndNothingWithoutAName)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "bee\n");
    WriteFile(dir / "bz.txt", "bees\n");
    open({"a.txt"});
    // Each call builds a new dialog in the document folder and owns it through a unique_ptr.
    const auto fresh = [this] {
        auto* d = new FileDialog(0, FrameAt(0), "Load file");
        d->setDirectory(QString::fromStdString(dir.path()));
        d->show();
        return std::unique_ptr<FileDialog>(d);
    };

    std::unique_ptr<FileDialog> dialog = fresh();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    name->setFocus();
    QTest::keyClicks(name, "b.txt");
    QCompleter* completer = name->completer();
    ASSERT_NE(completer, nullptr);
    // The list opens once the folder's model has loaded.
    ASSERT_TRUE(WaitFor([completer] {
        if (!completer->popup()->isVisible()) {
            completer->setCompletionPrefix(QStringLiteral("b.t"));
            completer->complete();
        }
        return completer->popup()->isVisible();
    }));
    // Opening the popup must not have replaced the typed name.
    ASSERT_EQ(name->text(), "b.txt");
    // F5 is sent to the popup, which has focus, and it still views the typed name.
    QTest::keyClick(completer->popup(), Qt::Key_F5);
    ASSERT_TRUE(WaitFor(NoneLoading));
    ASSERT_TRUE(SlotInUse(kViewerSlot));
    EXPECT_EQ(DocumentAt(kViewerSlot)->fileName, dir / "b.txt");
    EXPECT_EQ(TextOf(*BufferAt(kViewerSlot)), "bee\n");
    dialog->reject();
    // Resetting deletes the first dialog before the second one is built.
    dialog.reset();

    // No name: nothing is shown, not even a file named after the folder.
    dialog = fresh();
    name = dialog->findChild<QLineEdit*>("fileNameEdit");
    name->clear();
    // Count the beeps from here: F5 with an empty name must beep once and open no viewer.
    const int beeps = shell.beeps;
    QTest::keyClick(name, Qt::Key_F5);
    EXPECT_FALSE(SlotInUse(kViewerSlot));
    EXPECT_EQ(shell.beeps, beeps + 1);
    dialog->reject();
}

// A command asks in a dialog exactly when its row has one: the trait that
// makes the dispatcher ask and the dialogs the window layer registers
// cover the same commands, and the block a dialog answers is read
// through the command's schema.
TEST_F(DialogTest, EveryCommandThatAsksHasItsDialogInItsRow)
{
    // Each command in the catalogue must have a row. A row's dialog must match the argument-dialog
    // trait, and a row with a dialog must describe its argument block.
    for (const CommandInfo& c : CommandCatalogue()) {
        const CommandRow* row = CommandRowOf(c.id);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(static_cast<bool>(row->dialog), HasTrait(c.id, kArgumentDialog)) << c.name;
        if (row->dialog) {
            EXPECT_FALSE(row->arguments.items.empty()) << c.name;
        }
    }
    std::vector<unsigned char> argument;
    // A command with no dialog asks nothing, returns false and leaves the argument empty.
    EXPECT_FALSE(AskCommandArgument(0, cmd::CursorUp, argument));
    EXPECT_TRUE(argument.empty());
}

TEST_F(DialogTest, BlockFileDialogsAreTitledForTheFileSide)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    // Reading and writing a block each open a file dialog with their own title.
    for (const auto& [id, title] : {std::pair<std::int32_t, const char*>{cmd::ReadBlock, "Load block from disk"},
                                    {cmd::WriteBlock, "Save block to disk"}}) {
        QString shown;
        QTimer::singleShot(0, [&shown] {
            ASSERT_TRUE(WaitFor([] { return FileDialog::Running() != nullptr; }));
            shown = FileDialog::Running()->windowTitle();
            FileDialog::Running()->reject();
        });
        std::vector<unsigned char> argument;
        // Rejecting the file dialog makes AskCommandArgument return false.
        EXPECT_FALSE(AskCommandArgument(0, id, argument));
        EXPECT_EQ(shown, title);
    }
}

TEST_F(DialogTest, TheQuestionBoxLiesOnTheScreenWhereverItsFrameIs)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    // The available geometry leaves out panels, so the box must fit inside what remains.
    const QRect screen = frame(0).screen()->availableGeometry();
    const QSize size = frame(0).frameGeometry().size();
    const QPoint corners[] = {
        {screen.right() - 40, screen.bottom() - 40},               // mostly beyond the bottom right
        {screen.left() - size.width() + 40, screen.top() - size.height() + 40},  // beyond the top left
        {screen.center().x(), screen.bottom() - 10},
    };
    for (const QPoint& at : corners) {
        SCOPED_TRACE(at.x());
        frame(0).move(at);
        QRect box;
        QTimer::singleShot(0, [&box] {
            ASSERT_TRUE(WaitFor([] { return qobject_cast<QuestionBox*>(QApplication::activeModalWidget()) != nullptr; }));
            auto* q = qobject_cast<QuestionBox*>(QApplication::activeModalWidget());
            // Waiting until the box is visible and processing events means the geometry is read
            // after the box has been placed.
            ASSERT_TRUE(WaitFor([q] { return q->isVisible(); }));
            QCoreApplication::processEvents();
            box = q->frameGeometry();
            q->reject();
        });
        // The 200 extra characters make the box wide, which tests that it is kept on the screen
        // horizontally as well.
        QuestionBox::Ask(0, &frame(0), "Save",
                         "The file has been changed. Do you want to save it? " + QString(200, QLatin1Char('x')),
                         &frame(0));
        // The whole box, not just its corner, must lie within the screen.
        EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
}

}  // namespace
}  // namespace tev::test
