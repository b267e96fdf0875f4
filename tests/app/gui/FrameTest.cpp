// Document frames: one top-level window per document, titles, window
// lists, menus with their states and key texts.
#include <QRegularExpression>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>

#include <filesystem>
#include <mutex>

#include "app/gui/FrameMessages.h"
#include "app/gui/PrintDialogs.h"
#include "app/gui/MenuTree.h"
#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/support/StubCommands.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/StatusBar.h"

namespace tev::test {
namespace {

using FrameTest = GuiTest;

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text();
    return texts;
}

TEST_F(FrameTest, SeveralFilesGiveSeveralFramesWithTitlesAndWindowLists)
{
    WriteFile(dir / "a.txt", "alpha\n");
    WriteFile(dir / "b.txt", "beta\n");
    WriteFile(dir / "c.txt", "gamma\n");
    open({"a.txt", "b.txt", "c.txt"});

    for (int s = 0; s < 3; ++s) {
        MainFrame& f = frame(s);
        EXPECT_TRUE(f.isWindow());
        EXPECT_EQ(f.parentWidget(), nullptr);  // no window contains them
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_EQ(frame(0).windowTitle().toStdString(), "Tev - " + (dir / "a.txt"));
    EXPECT_EQ(frame(1).windowTitle().toStdString(), "Tev - " + (dir / "b.txt"));
    EXPECT_EQ(frame(2).windowTitle().toStdString(), "Tev - " + (dir / "c.txt"));
    // Cascaded 20 pixels per slot.
    EXPECT_EQ(frame(1).pos() - frame(0).pos(), QPoint(20, 20));

    // Every frame lists every document, with numbers, once each.
    for (int s = 0; s < 3; ++s) {
        const QStringList items = actionTexts(frame(s).windowMenu());
        ASSERT_EQ(items.size(), 3) << s;
        EXPECT_TRUE(items[0].startsWith("&1: ")) << items[0].toStdString();
        EXPECT_TRUE(items[2].startsWith("&3: "));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            EXPECT_EQ(items.filter(QString::fromStdString(dir / name)).size(), 1) << name;
    }

    // Choosing a window item activates that document; it moves to the top.
    // The loads end in any order, so the item of a.txt is looked up.
    const QStringList items = actionTexts(frame(0).windowMenu());
    const int aItem = static_cast<int>(items.indexOf(QRegularExpression(".*a\\.txt$")));
    ASSERT_GE(aItem, 0);
    frame(0).runMenuItem(menu::FirstWindowItem + aItem);
    EXPECT_TRUE(WaitFor([] { return WindowListSlot(0) == 0; }));
    EXPECT_TRUE(actionTexts(frame(1).windowMenu())[0].contains("a.txt"));
}

TEST_F(FrameTest, TheDefaultFrameHolds81ColumnsAndTwoThirdsOfTheScreen)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    const EditBuffer& b = *BufferAt(0);
    EXPECT_EQ(b.view.columns, 81);
    // As many rows as fit in two thirds of the screen, the frame around
    // them counted: one more would not.
    const int third = QGuiApplication::primaryScreen()->availableGeometry().height() * 2 / 3;
    const int lineHeight = frame(0).view()->editWindow()->metrics().lineHeight;
    const int title = frame(0).chrome().decorations.height();
    EXPECT_LE(frame(0).height() + title, third);
    EXPECT_GT(frame(0).height() + title + lineHeight, third);
    EXPECT_GT(b.view.rows, 1);
    // The toolbar takes its band above the edit window, not its rows.
    EXPECT_TRUE(frame(0).toolbarArea()->isVisible());
    EXPECT_TRUE(frame(0).view()->statusBar()->isVisible());
    EXPECT_FALSE(frame(0).menuBar()->actions().isEmpty());
}

TEST_F(FrameTest, MenuStatesFollowTheDocument)
{
    WriteFile(dir / "a.txt", "one two three\n");
    WriteFile(dir / "b.txt", "other\n");
    open({"a.txt", "b.txt"});
    MainFrame& f = frame(0);
    EditBuffer& b = *BufferAt(0);
    // Block items follow the block once their commands are built.
    const StubCommands built{cmd::CopyBlockToClipbrd, cmd::IndentBlock};
    f.updateMenuStates();

    EXPECT_FALSE(f.action(301)->isEnabled());  // Copy: no block
    EXPECT_FALSE(f.action(273)->isEnabled());  // Undo: nothing done
    {
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::MarkWordRight);
    }
    EXPECT_TRUE(f.action(301)->isEnabled());
    EXPECT_TRUE(f.action(311)->isEnabled());

    // Typing marks the document modified in every window list.
    type(0, "x");
    EXPECT_TRUE(f.action(273)->isEnabled());
    for (int s = 0; s < 2; ++s) {
        const QStringList items = actionTexts(frame(s).windowMenu());
        EXPECT_EQ(items.filter("*" + QString::fromStdString(dir / "a.txt")).size(), 1) << s;
        EXPECT_EQ(items.filter("*" + QString::fromStdString(dir / "b.txt")).size(), 0) << s;
    }

    // The hex view through the menu: ticked in its own frame only.
    f.action(318)->trigger();
    EXPECT_EQ(b.hexMode, 1);
    EXPECT_TRUE(f.action(318)->isChecked());
    frame(1).updateMenuStates();
    EXPECT_FALSE(frame(1).action(318)->isChecked());
    // Column blocks are a setting: every frame shows it before its menu does.
    gSettings.ColumnBlocks = 1;
    frame(1).updateMenuStates();
    EXPECT_TRUE(frame(1).action(217)->isChecked());
    f.action(menu::DrawStyle2)->trigger();
    EXPECT_EQ(gSettings.FrameDrawStyle, 2);
    EXPECT_TRUE(f.action(menu::DrawStyle2)->isChecked());
    EXPECT_FALSE(f.action(menu::DrawStyle1)->isChecked());
}

TEST_F(FrameTest, ItemsOfWhatIsNotBuiltAreGreyedOut)
{
    WriteFile(dir / "a.txt", "one two\n");
    open({"a.txt"});
    MainFrame& f = frame(0);
    EditBuffer& b = *BufferAt(0);
    type(0, "x");
    {
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::MarkWordRight);
    }
    // The document allows every one of these now; only being built decides.
    struct Case {
        int item;
        bool enabled;
        const char* what;
    };
    for (const Case c : {Case{402, true, "Find in files"}, Case{280, true, "Find"}, Case{301, true, "Copy"}, Case{302, true, "Paste"},
                         Case{381, true, "Print"}, Case{menu::Settings, true, "Settings"},
                         Case{menu::HelpContents, true, "Help contents"}, Case{menu::About, true, "About"},
                         Case{273, true, "Undo"}, Case{303, true, "Clear"}, Case{318, true, "Hex"},
                         Case{menu::Save, true, "Save"}, Case{menu::Open, true, "Open"},
                         Case{menu::Terminate, true, "Terminate"}}) {
        ASSERT_NE(f.action(c.item), nullptr) << c.what;
        EXPECT_EQ(f.action(c.item)->isEnabled(), c.enabled) << c.what;
    }

    // A handler in the command's row makes the item live, and its removal
    // greys it out again.
    UnregisterPrintCommands();
    f.updateMenuStates();
    EXPECT_FALSE(f.action(381)->isEnabled());
    {
        const StubCommands built{cmd::Print};
        f.updateMenuStates();
        EXPECT_TRUE(f.action(381)->isEnabled());
    }
    f.updateMenuStates();
    EXPECT_FALSE(f.action(381)->isEnabled());
    RegisterPrintCommands();
}

TEST_F(FrameTest, ItemsShowTheKeysOfTheirCommands)
{
    WriteFile(dir / "a.txt", "x\n");
    open({"a.txt"});
    MainFrame& f = frame(0);
    EXPECT_EQ(f.action(menu::Save)->text(), "&Save\tF2");
    EXPECT_EQ(f.action(306)->text(), "R&epeat find/replace\tCtrl+L");
    EXPECT_EQ(f.action(menu::Terminate)->text(), "&Terminate Command\tESC");
    EXPECT_EQ(f.action(327)->text().section('\t', 0, 0), "Cut && add to clip&board");
    // No shortcut is installed: keys belong to the edit window.
    for (QAction* a : f.findChildren<QAction*>()) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
}

TEST_F(FrameTest, ReadOnlyModeGivesTheReducedMenu)
{
    WriteFile(dir / "a.txt", "x\n");
    gProgram.ReadOnlyMode = 1;
    open({"a.txt"});
    MainFrame& f = frame(0);
    EXPECT_NE(f.action(359), nullptr);
    EXPECT_EQ(f.action(menu::Save), nullptr);
    EXPECT_EQ(f.action(309), nullptr);
    EXPECT_NE(f.action(menu::FirstRecentFile + 4), nullptr);
    EXPECT_EQ(f.action(menu::FirstRecentFile + 5), nullptr);  // five recent files
    EXPECT_EQ(f.action(318)->text().section('\t', 0, 0), "View &Hex");
}

TEST_F(FrameTest, RecentFileItemsFollowTheList)
{
    WriteFile(dir / "a.txt", "a\n");
    WriteFile(dir / "b.txt", "b\n");
    open({"a.txt"});
    EXPECT_EQ(frame(0).action(menu::FirstRecentFile)->text().toStdString(), "&1: " + (dir / "a.txt"));
    open({"b.txt"});
    EXPECT_EQ(frame(0).action(menu::FirstRecentFile)->text().toStdString(), "&1: " + (dir / "b.txt"));
    EXPECT_EQ(frame(0).action(menu::FirstRecentFile + 1)->text().toStdString(), "&2: " + (dir / "a.txt"));

    // Choosing an item of an open file brings its window forward.
    frame(1).runMenuItem(menu::FirstRecentFile + 1);
    EXPECT_TRUE(WaitFor([] { return WindowListSlot(0) == 0; }));
    EXPECT_FALSE(SlotInUse(2));
}

TEST_F(FrameTest, ABoundAltKeyReachesTheEditWindowNotTheMenuBar)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings("NewFile Alt-F\n", set).has_value());
    InstallKeyBindings(std::move(set));
    WriteFile(dir / "a.txt", "a\n");
    open({"a.txt"});
    QTest::keyClick(frame(0).view()->editWindow(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(WaitFor(NoneLoading));
    EXPECT_TRUE(SlotInUse(1));  // a new document, not the File menu
    EXPECT_EQ(DocumentAt(1)->named, 0);
}

TEST_F(FrameTest, AKeyOnAMacroNestedTooDeeplyShowsOneMessageAndTheWindowGoesOn)
{
    // M0 types "x"; each Mi calls M(i-1) and types "y"; F5 runs the last.
    for (const int chain : {kMaxBindingMacroNesting, kMaxBindingMacroNesting + 1}) {
        std::string text = "MACRO M0 \"x\" END\n";
        for (int i = 1; i < chain; ++i) text += "MACRO M" + std::to_string(i) + " M" + std::to_string(i - 1) + " \"y\" END\n";
        text += "M" + std::to_string(chain - 1) + " F5\n";
        KeyBindingSet set = KeyBindingSet::CatalogueOnly();
        ASSERT_FALSE(ParseKeyBindings(text, set).has_value());
        InstallKeyBindings(std::move(set));
        WriteFile(dir / "a.txt", "a\n");
        open({"a.txt"});
        shell.messages.clear();

        QTest::keyClick(frame(0).view()->editWindow(), Qt::Key_F5);
        type(0, "z");
        const std::string typed = chain > kMaxBindingMacroNesting ? "" : "x" + std::string(chain - 1, 'y');
        EXPECT_EQ(TextOf(*BufferAt(0)), typed + "za\n") << chain;
        if (chain > kMaxBindingMacroNesting) {
            ASSERT_EQ(shell.messages.size(), 1u) << chain;
            EXPECT_EQ(shell.messages[0].ownerSlot, 0);
            EXPECT_EQ(shell.messages[0].title, "Error");
            EXPECT_NE(shell.messages[0].text.find("\"M" + std::to_string(chain - 1) + "\" stopped"), std::string::npos)
                << shell.messages[0].text;
        } else {
            EXPECT_TRUE(shell.messages.empty()) << chain;
        }
        DestroyDocument(0);
    }
}

TEST_F(FrameTest, NextAndPreviousFileGoRound)
{
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteFile(dir / n, "x\n");
    open({"a.txt", "b.txt", "c.txt"});
    DestroyDocument(1);
    EditBuffer& b = *BufferAt(2);
    {
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::NextFile);
    }
    EXPECT_TRUE(WaitFor([] { return gProgram.LastActiveSlot == 0; }));
    {
        std::lock_guard lock(BufferAt(0)->lock);
        ExecuteCommand(*BufferAt(0), cmd::PrevFile);
    }
    EXPECT_TRUE(WaitFor([] { return gProgram.LastActiveSlot == 2; }));
}

TEST_F(FrameTest, AFolderNamedIsReportedAndGetsNoWindow)
{
    std::filesystem::create_directories(dir / "folder");
    WriteFile(dir / "a.txt", "a\n");
    struct Case {
        std::string names;
        std::vector<std::string> open;  // the documents' file names after
    };
    const Case cases[] = {
        {"folder", {}},                                   // nothing else: no window at all
        {"folder\x01" "a.txt", {dir / "a.txt"}},          // only the file
        {std::string("\x01") + (dir / "folder"), {}},     // by its full name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        shell.messages.clear();
        OpenCommandString("-D" + dir.path() + "\x01" + c.names, -2);
        ASSERT_TRUE(WaitFor(NoneLoading));
        std::vector<std::string> open;
        for (int s = 0; s < kUserSlotCount; ++s)
            if (SlotInUse(s)) open.push_back(DocumentAt(s)->fileName);
        EXPECT_EQ(open, c.open);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_NE(shell.messages[0].text.find("folder: Is a directory"), std::string::npos) << shell.messages[0].text;
        for (int s = 0; s < kUserSlotCount; ++s) DestroyDocument(s);
    }
}

}  // namespace
}  // namespace tev::test
