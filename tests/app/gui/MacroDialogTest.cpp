// Recorded macros in the desktop program: recording and playing through
// the menus, the Save macro and Macro maintenance dialogs, the Macro menu's
// items, and runs that leave the other windows free and stop on Esc.
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <map>

#include "app/gui/MacroDialogs.h"
#include "app/gui/QtShell.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandArgs.h"
#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "keys/MacroStoreFile.h"
#include "keys/Macros.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

constexpr int kRecordItem = 315;
constexpr int kPlayItem = 316;
constexpr int kSaveMacroItem = 384;
constexpr int kEditMacrosItem = 385;

class MacroDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        RegisterMacroCommands();
        SetBackgroundRuns(true);
    }
    void TearDown() override
    {
        FinishBufferJobs(nullptr);
        UnregisterMacroCommands();
        GuiTest::TearDown();
    }

    static std::string textAt(int slot)
    {
        EditBuffer& b = *BufferAt(slot);
        std::lock_guard<std::recursive_mutex> g(b.lock);
        return TextOf(b);
    }
    static bool idle(int slot) { return !IsDocumentBusy(slot); }

    // Runs `act` on the modal dialog of type D once it is up.
    template <class D, class F>
    static void whenShown(F act)
    {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }
    QAction* macroItem(int slot, int index)
    {
        return frame(slot).findChild<QAction*>(MacroItemName(index));
    }
};

TEST_F(MacroDialogTest, RecordNamePlayAndSaveThroughTheMenus)
{
    WriteFile(dir / "a.txt", "");
    WriteFile(dir / "b.txt", "");
    open({"a.txt", "b.txt"});

    QAction* play = frame(0).action(kPlayItem);
    ASSERT_NE(play, nullptr);
    frame(0).updateMenuStates();
    EXPECT_FALSE(play->isEnabled());  // nothing recorded yet
    frame(0).runMenuItem(kRecordItem);
    EXPECT_TRUE(Macros().recording);
    type(0, "ab");
    frame(0).updateMenuStates();
    EXPECT_FALSE(play->isEnabled());
    EXPECT_TRUE(frame(0).action(kRecordItem)->isChecked());
    frame(0).runMenuItem(kRecordItem);
    EXPECT_FALSE(Macros().recording);
    ASSERT_EQ(Macros().macros.back().steps.size(), 2u);
    frame(0).updateMenuStates();
    EXPECT_TRUE(play->isEnabled());

    whenShown<SaveMacroDialog>([](SaveMacroDialog& d) {
        d.nameField()->setText(QStringLiteral("typing ab"));
        d.accept();
    });
    frame(0).runMenuItem(kSaveMacroItem);
    ASSERT_EQ(Macros().namedCount(), 1u);
    EXPECT_EQ(Macros().macros[0].name, "typing ab");
    EXPECT_TRUE(Macros().macros.back().steps.empty());  // a new, empty recording slot

    // Every frame's Macro menu ends with the named macro; it plays there.
    QAction* item = macroItem(1, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "typing ab");
    ASSERT_NE(macroItem(0, 0), nullptr);
    item->trigger();
    ASSERT_TRUE(WaitFor([] { return idle(1); }));
    EXPECT_EQ(textAt(1), "ab");
    frame(1).runMenuItem(kPlayItem);  // the current macro is the one named last
    ASSERT_TRUE(WaitFor([] { return idle(1); }));
    EXPECT_EQ(textAt(1), "abab");

    const std::string path = dir / "Macros.Tev";
    ASSERT_EQ(SaveMacroStore(path), 0);
    const MacroStore saved = Macros();
    EXPECT_EQ(LoadMacroStore(path), "");
    EXPECT_EQ(Macros(), saved);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(MacroDialogTest, MaintenanceRenamesDeletesAndExports)
{
    WriteFile(dir / "a.txt", "");
    open({"a.txt"});
    for (const char* name : {"first", "second", "third"}) {
        frame(0).runMenuItem(kRecordItem);
        type(0, name);
        frame(0).runMenuItem(kRecordItem);
        NameRecording(name);
    }
    RefreshAllMacroItems();
    ASSERT_NE(macroItem(0, 2), nullptr);

    const std::string exported = dir / "third.kbd";
    SetExportNameSource([&](int, QWidget*, const std::string& suggested) {
        EXPECT_EQ(suggested, "Third_one.kbd");
        return exported;
    });
    shell.answers.push_back(Answer::Yes);
    whenShown<MacroMaintenanceDialog>([](MacroMaintenanceDialog& d) {
        ASSERT_EQ(d.list()->count(), 3);
        d.list()->setCurrentRow(2);
        EXPECT_EQ(d.nameField()->text(), "third");
        d.nameField()->setText(QStringLiteral("Third one"));
        d.renameSelected();
        EXPECT_EQ(d.list()->item(2)->text(), "Third one");
        d.exportSelected();
        d.list()->setCurrentRow(0);
        d.deleteSelected();
        EXPECT_EQ(d.list()->count(), 2);
        d.accept();
    });
    frame(0).runMenuItem(kEditMacrosItem);
    ASSERT_EQ(Macros().namedCount(), 2u);
    EXPECT_EQ(Macros().macros[0].name, "second");
    EXPECT_EQ(Macros().macros[1].name, "Third one");
    EXPECT_EQ(shell.questions.size(), 1u);
    // The items follow: two now, with the names that moved down.
    EXPECT_EQ(macroItem(0, 0)->text(), "second");
    EXPECT_EQ(macroItem(0, 1)->text(), "Third one");
    EXPECT_EQ(macroItem(0, 2), nullptr);

    // The export reads back as a key binding file: typing "third".
    std::ifstream in(exported, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "MACRO Third_one\r\nScreenOFF\r\n\"third\"\r\nScreenON\r\nEND\r\n");
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    EXPECT_FALSE(ParseKeyBindings(text, set));
}

TEST_F(MacroDialogTest, MaintenanceNameFieldFollowsTheSelectionThroughADeletion)
{
    WriteFile(dir / "a.txt", "");
    open({"a.txt"});
    for (const char* name : {"alpha", "beta", "gamma"}) {
        frame(0).runMenuItem(kRecordItem);
        type(0, name);
        frame(0).runMenuItem(kRecordItem);
        NameRecording(name);
    }
    shell.answers.push_back(Answer::Yes);
    whenShown<MacroMaintenanceDialog>([](MacroMaintenanceDialog& d) {
        // Empty at first, even once the list has the focus and a current item.
        d.list()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.nameField()->text(), "");
        d.renameSelected();  // nothing chosen: nothing renamed
        d.list()->setCurrentRow(0);
        EXPECT_EQ(d.nameField()->text(), "alpha");
        d.deleteSelected();
        // The field never shows a name the selection does not.
        const QList<QListWidgetItem*> chosen = d.list()->selectedItems();
        EXPECT_EQ(d.nameField()->text(), chosen.empty() ? QString() : chosen.front()->text());
        d.renameSelected();
        d.list()->setCurrentRow(1);
        EXPECT_EQ(d.nameField()->text(), "gamma");
        d.list()->setCurrentRow(0);
        EXPECT_EQ(d.nameField()->text(), "beta");
        d.nameField()->setText(QStringLiteral("beta two"));
        d.renameSelected();
        d.accept();
    });
    frame(0).runMenuItem(kEditMacrosItem);
    ASSERT_EQ(Macros().namedCount(), 2u);
    EXPECT_EQ(Macros().macros[0].name, "beta two");
    EXPECT_EQ(Macros().macros[1].name, "gamma");
}

TEST_F(MacroDialogTest, LocalMenuMacroItemsFollowTheMenuBar)
{
    WriteFile(dir / "a.txt", "");
    open({"a.txt"});
    frame(0).runMenuItem(kRecordItem);
    type(0, "ab");
    frame(0).runMenuItem(kRecordItem);
    NameRecording("typing ab");
    RefreshAllMacroItems();
    for (int i = 0; i < 5; ++i) ExecuteCommand(*BufferAt(0), cmd::Undo);  // nothing is left to undo
    ASSERT_EQ(textAt(0), "");
    frame(0).runMenuItem(kRecordItem);        // recording again

    // The local menu of a right click, by its items' texts.
    EditWindow* edit = frame(0).view()->editWindow();
    QTest::mouseClick(edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QMenu* menu = edit->findChild<QMenu*>(QStringLiteral("localMenu"));
    ASSERT_NE(menu, nullptr);
    std::map<QString, QAction*> items;
    for (QAction* a : menu->findChildren<QAction*>()) items[a->text().remove(QLatin1Char('&'))] = a;
    frame(0).updateMenuStates();
    struct Case {
        const char* local;
        int bar;
    };
    for (const Case& c : {Case{"Undo", 273}, Case{"Record macro", kRecordItem}, Case{"Play macro", kPlayItem}}) {
        SCOPED_TRACE(c.local);
        ASSERT_TRUE(items.count(c.local));
        QAction* bar = frame(0).action(c.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(items[c.local]->isEnabled(), bar->isEnabled());
        EXPECT_EQ(items[c.local]->isChecked(), bar->isChecked());
    }
    EXPECT_FALSE(items["Undo"]->isEnabled());
    EXPECT_FALSE(items["Play macro"]->isEnabled());
    EXPECT_TRUE(items["Record macro"]->isChecked());
    // The named macro is listed and plays from there.
    ASSERT_TRUE(items.count("typing ab"));
    frame(0).runMenuItem(kRecordItem);
    items["typing ab"]->trigger();
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    EXPECT_EQ(textAt(0), "ab");
    menu->close();
}

TEST_F(MacroDialogTest, APlaybackLeavesTheOtherWindowFreeAndEscStopsEveryRun)
{
    WriteFile(dir / "a.txt", "");
    WriteFile(dir / "b.txt", "");
    WriteFile(dir / "c.txt", "");
    open({"a.txt", "b.txt", "c.txt"});
    RecordedMacro& slot = Macros().macros.back();
    for (int i = 0; i < 3000; ++i) slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'p', 'p', std::nullopt});

    frame(0).runMenuItem(kPlayItem);
    type(1, "xyz");  // the other window takes keys meanwhile
    ASSERT_TRUE(WaitFor([] { return idle(0); }));
    EXPECT_EQ(textAt(0), std::string(3000, 'p'));
    EXPECT_EQ(textAt(1), "xyz");

    // Runs without end in two documents; Esc in a third stops both.
    for (int s : {0, 1}) {
        ExecuteCommand(*BufferAt(s), ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(2147483647)));
    }
    ExecuteCommand(*BufferAt(0), cmd::PlayMacro);
    ExecuteCommand(*BufferAt(1), cmd::CursorLeft);
    EXPECT_FALSE(idle(0));
    EXPECT_FALSE(idle(1));
    // The busy window ignores keys; the free one takes them.
    type(2, "k");
    type(0, "q");
    EXPECT_EQ(textAt(2), "k");
    QTest::keyClick(frame(2).view()->editWindow(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return idle(0) && idle(1); }));
    EXPECT_EQ(textAt(0).find('q'), std::string::npos);
    EXPECT_EQ(BufferAt(0)->view.screenOff, 0);
}

// A box raised while a run goes on in its document (a step's error, a
// question) takes the keys; the Esc that closes it stops the run too.
TEST_F(MacroDialogTest, EscInABoxRaisedDuringARunStopsTheRun)
{
    WriteFile(dir / "a.txt", "");
    open({"a.txt"});
    QtShell real([](int slot) -> QWidget* { return FrameAt(slot); });
    const struct {
        const char* name;
        std::function<void()> show;
    } boxes[] = {
        {"message", [&] { real.showMessage(0, "Error", "This change is larger than the undo buffer", MessageIcon::Error); }},
        {"question", [&] { EXPECT_EQ(real.ask(0, "Question", "Go on?", QuestionButtons::YesNo), Answer::No); }},
    };
    for (const auto& box : boxes) {
        ExecuteCommand(*BufferAt(0), ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(2147483647)));
        ExecuteCommand(*BufferAt(0), cmd::CursorLeft);
        ASSERT_FALSE(idle(0));
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
        box.show();
        EXPECT_TRUE(WaitFor([] { return idle(0); })) << box.name;
    }
}

}  // namespace
}  // namespace tev::test
