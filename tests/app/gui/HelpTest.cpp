// The online help: every panel the program asks for has its page, the keys
// page tells the bindings in force, and the help window opens from the
// Help menu and F1 with back, forward and find.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include <QPushButton>

#include <functional>
#include <memory>

#include "app/gui/CodePageDialog.h"
#include "app/gui/FindDialogs.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MacroDialogs.h"
#include "app/gui/PrintDialogs.h"
#include "app/gui/MenuTree.h"
#include "app/gui/MultiSearchDialogs.h"
#include "app/gui/SmallDialogs.h"
#include "platform/Paths.h"
#include "tests/app/gui/GuiTestSupport.h"

namespace tev::test {
namespace {

class HelpTest : public GuiTest {
protected:
    // Deletes every top-level help window before the base teardown destroys the documents and
    // resets the program state, so a window opened in one test never carries its page or history
    // into the next.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<HelpWindow*>(w)) delete w;
        }
        GuiTest::TearDown();
    }
    // Reads a whole file into a string; a file that cannot be opened gives an empty string, so the
    // finds that follow fail as expectations instead of crashing the test.
    static std::string slurp(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(HelpTest, EveryPanelHasItsPageAndTheContentsLinksThemAll)
{
    // The panel numbers the program asks help for. The size check at the end ties this list to
    // HelpPanels(), so a panel added to the program but not listed here fails the test.
    const int asked[] = {20810, 20815, 20830, 20840, 20850, 20860, 20870, 20900, 20910, 20920, 20930, 20940, 20950,
                         20960, 20970, 20980, 20990, 21000, 21010, 21020, 21030, 21040, 21050, 21060, 21070};
    const std::string folder = HelpFolder();
    ASSERT_FALSE(folder.empty());
    const std::string contents = slurp(JoinPath(folder, kHelpContentsPage));
    // Each panel must map to a non-empty page that the contents page links by its exact href, and
    // every page file must have an h1 heading and a link back to index.html.
    for (int panel : asked) {
        const std::string page = HelpPageOf(panel);
        ASSERT_FALSE(page.empty()) << panel;
        EXPECT_NE(contents.find("href=\"" + page + "\""), std::string::npos) << page;
        if (page == kHelpKeysPage) continue;  // written from the bindings
        const std::string text = slurp(JoinPath(folder, page));
        EXPECT_NE(text.find("<h1>"), std::string::npos) << page;
        EXPECT_NE(text.find("href=\"index.html\""), std::string::npos) << page;
    }
    EXPECT_EQ(HelpPanels().size(), std::size(asked));
}

TEST_F(HelpTest, KeysPageListsTheBindingsInForce)
{
    // With the standard bindings, the keys page has one table row per binding; a two-key sequence
    // is written as "Ctrl+K, Ctrl+S".
    LoadKeyBindings(FindDataFile("STANDARD.KBD"));
    const std::string html = KeysHelpHtml();
    EXPECT_NE(html.find("<tr><td>F2</td><td>SaveText</td><td>Save current file</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<td>Ctrl+K, Ctrl+S</td><td>SaveText</td>"), std::string::npos);

    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    // A falsy result means the text parsed without error. Installing a set that holds only Undo on
    // F2 replaces the whole set, so SaveText vanishes from the page; this shows KeysHelpHtml is
    // rebuilt from the bindings in force on each call.
    ASSERT_FALSE(ParseKeyBindings("Undo F2\n", set));
    InstallKeyBindings(std::move(set));
    EXPECT_NE(KeysHelpHtml().find("<tr><td>F2</td><td>Undo</td>"), std::string::npos);
    EXPECT_EQ(KeysHelpHtml().find("SaveText"), std::string::npos);
}

TEST_F(HelpTest, HelpMenuAndF1OpenTheWindowOnTheirPages)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    // F1 goes straight to the edit window, so the page it opens belongs to the editor, not to a
    // dialog.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(frame(0).view()->editWindow(), &f1);
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Tev help");
    EXPECT_EQ(help->browser()->source().fileName(), "editor.html");
    EXPECT_EQ(help->browser()->documentTitle(), "The editor window");

    frame(0).runMenuItem(menu::KeysHelp);
    // A second request reuses the open window instead of creating a new one.
    EXPECT_EQ(OpenHelpWindow(), help);  // one window
    EXPECT_EQ(help->browser()->source().fileName(), "keys.html");
    EXPECT_TRUE(help->browser()->toPlainText().contains("SaveText"));
    frame(0).runMenuItem(menu::HelpContents);
    EXPECT_EQ(help->browser()->source().fileName(), "index.html");

    // History runs keys.html, then index.html; Back returns to keys.html and Forward returns to
    // index.html. The buttons are found by their object names.
    auto* back = help->findChild<QToolButton*>("helpBack");
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(help->browser()->source().fileName(), "keys.html");
    help->findChild<QToolButton*>("helpForward")->click();
    EXPECT_EQ(help->browser()->source().fileName(), "index.html");

    frame(0).runMenuItem(menu::HelpAbout);
    // findNext selects the match in the browser and returns false when the text does not occur on
    // the page.
    help->findField()->setText("status line");
    EXPECT_TRUE(help->findNext());
    EXPECT_EQ(help->browser()->textCursor().selectedText(), "status line");
    help->findField()->setText("no such words here");
    EXPECT_FALSE(help->findNext());
}

TEST_F(HelpTest, F1InADialogShowsItsPanel)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    DateFormatDialog date(0, &frame(0));
    date.show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the dialog's entry field, not the dialog, so the panel is found from the
    // field's dialog.
    QApplication::sendEvent(date.entry(), &f1);
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->browser()->source().fileName(), "insert-date.html");

    // The bool argument picks replace over find, and each kind has its own panel.
    MultiSearchDialog replaceInFiles(0, &frame(0), true, QString());
    EXPECT_EQ(HelpPanelOfDialog(&replaceInFiles), 21020);
    MultiSearchDialog findInFiles(0, &frame(0), false, QString());
    EXPECT_EQ(HelpPanelOfDialog(&findInFiles), 20990);

    QWidget other;
    // Any widget carrying the tevHelpPanel property names its panel directly; a frame without one
    // gives 0.
    other.setProperty("tevHelpPanel", 20930);
    EXPECT_EQ(HelpPanelOfDialog(&other), 20930);
    EXPECT_EQ(HelpPanelOfDialog(&frame(0)), 0);
}

TEST_F(HelpTest, DialogsHaveHelpButtonsAndF1ShowsThePageOfEach)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    QWidget* owner = &frame(0);
    struct Case {
        std::function<QDialog*()> make;
        const char* page;
        bool button;  // whether the dialog has a Help button
    };
    const Case cases[] = {
        {[&] { return new FindDialog(0, owner, false, QString()); }, "find.html", true},
        {[&] { return new FindDialog(0, owner, true, QString()); }, "replace.html", true},
        {[&] { return new MultiSearchDialog(0, owner, false, QString()); }, "find-in-files.html", true},
        {[&] { return new MultiSearchDialog(0, owner, true, QString()); }, "replace-in-files.html", true},
        {[&] { return new PrintDialog(0, owner, false, 1, {}, std::string("a.txt")); }, "print.html", true},
        {[&] { return new CodePageDialog(0, owner); }, "convert-code-page.html", true},
        {[&] { return new DateFormatDialog(0, owner); }, "insert-date.html", true},
        {[&] { return new SaveMacroDialog(0, owner); }, "save-macro.html", true},
        {[&] { return new MacroMaintenanceDialog(0, owner); }, "macro-maintenance.html", true},
        {[&] { return new AsciiTableDialog(0); }, "replaced-text-and-ascii-table.html", true},
        // A dialog without a page of its own has the editor's.
        {[&] { return new NumberDialog(0, owner, NumberDialog::Kind::Line, 1); }, "editor.html", false},
    };
    for (const Case& c : cases) {
        // The unique_ptr deletes each dialog at the end of its iteration, so the cases never share
        // a dialog.
        std::unique_ptr<QDialog> d(c.make());
        SCOPED_TRACE(d->windowTitle().toStdString());
        d->show();
        auto* button = d->findChild<QPushButton*>("help");
        ASSERT_EQ(button != nullptr, c.button);
        if (button) {
            // The window is set back to the contents page first, so the page check below proves
            // the button itself moved it; before the first help window exists there is nothing to
            // reset.
            if (HelpWindow* help = OpenHelpWindow()) help->showPage(kHelpContentsPage);
            button->click();
            EXPECT_EQ(OpenHelpWindow()->browser()->source().fileName(), c.page);
        }
        // Reset again so that the F1 check is independent of the button click above.
        OpenHelpWindow()->showPage(kHelpContentsPage);
        // F1 goes to the widget with focus, as a real key press would; a dialog with no focused
        // child gets it directly.
        QWidget* target = d->focusWidget() ? d->focusWidget() : d.get();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(target, &f1);
        EXPECT_EQ(OpenHelpWindow()->browser()->source().fileName(), c.page);
        OpenHelpWindow()->hide();
    }
}

}  // namespace
}  // namespace tev::test
