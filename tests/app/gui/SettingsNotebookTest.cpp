// The settings notebook as a window: every page opens, OK applies and
// refreshes every open document, Cancel changes nothing, a fault keeps it
// open, and a key binding file that cannot be used keeps the bindings.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <set>

#include "settings/SettingsStore.h"
#include "platform/Paths.h"
#include "settings/ProgramState.h"
#include "app/gui/MenuTree.h"
#include "app/gui/SettingsNotebook.h"
#include "app/gui/ToolbarBand.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/EditorFont.h"

namespace tev::test {
namespace {

class SettingsNotebookTest : public GuiTest {
protected:
    void TearDown() override
    {
        // A notebook still open when a test ends, for example after a failed assertion, is deleted
        // here, before the base teardown, so Open() reports none to the next test.
        if (SettingsNotebook* n = SettingsNotebook::Open()) delete n;
        GuiTest::TearDown();
    }
    // Runs the Settings menu item of the first frame and returns whatever Open() then reports. It
    // uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions
    // returning void, so each caller asserts on the result itself.
    SettingsNotebook* openNotebook()
    {
        frame(0).runMenuItem(menu::Settings);
        SettingsNotebook* n = SettingsNotebook::Open();
        EXPECT_NE(n, nullptr);
        return n;
    }
    // Finds a control by its object name anywhere under the notebook. A miss is recorded with the
    // name in the failure message, and null is returned.
    template <class T>
    T* control(SettingsNotebook* n, const char* name)
    {
        T* c = n->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

TEST_F(SettingsNotebookTest, EveryPageOpensWithItsHelpPanelAndASecondOpenReusesIt)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->windowTitle(), "Settings");
    // Running the menu item a second time must bring back the same notebook rather than build
    // another.
    frame(0).runMenuItem(menu::Settings);
    EXPECT_EQ(SettingsNotebook::Open(), n);

    QTabWidget* sections = n->sections();
    // Each of the eight sections is either a nested tab widget of pages or a single page. Every
    // page visited reports its help panel, and a set collects them so that a panel shared by two
    // pages counts once.
    ASSERT_EQ(sections->count(), 8);
    std::set<int> panels;
    for (int s = 0; s < sections->count(); ++s) {
        sections->setCurrentIndex(s);
        if (auto* nested = qobject_cast<QTabWidget*>(sections->widget(s))) {
            for (int p = 0; p < nested->count(); ++p) {
                nested->setCurrentIndex(p);
                panels.insert(n->currentHelpPanel());
            }
        } else {
            panels.insert(n->currentHelpPanel());
        }
    }
    // The collected panels must equal this list exactly, twelve in all, so a page whose panel is
    // missing or changed fails here.
    EXPECT_EQ(panels, (std::set<int>{20830, 20840, 20850, 20900, 20910, 20920, 20940, 20960, 21030, 21040, 21060, 21070}));
    // The pages open filled from the current state: the tab size from the settings, the face of
    // the font the first editor really uses, and one toolbar row per profile entry.
    EXPECT_EQ(control<QSpinBox>(n, "tabSize")->value(), gSettings.TabSize);
    EXPECT_EQ(control<QComboBox>(n, "fontFace")->currentText(), QFontInfo(frame(0).view()->editWindow()->editorFont()).family());
    EXPECT_EQ(control<QListWidget>(n, "toolbarList")->count(), static_cast<int>(gProfile.toolbar.size()));
    EXPECT_GT(control<QListWidget>(n, "syntaxFiles")->count(), 0);
    EXPECT_GT(control<QComboBox>(n, "keyBindingFile")->count(), 0);
    // Setting TEV_NOTEBOOK_SHOT to a path prefix saves one picture per section, named by the
    // prefix, the section index and ".png"; for example, "shots/nb" gives "shots/nb0.png" through
    // "shots/nb7.png".
    if (const char* shot = std::getenv("TEV_NOTEBOOK_SHOT")) {
        for (int s = 0; s < sections->count(); ++s) {
            sections->setCurrentIndex(s);
            n->grab().save(QString::fromLatin1(shot) + QString::number(s) + ".png");
        }
    }
}

TEST_F(SettingsNotebookTest, PagesCarryTheirStatusLineInEitherLayout)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    struct Case {
        int section, page;  // page -1: a section without pages of its own
        const char* newer;
        const char* older;
    };
    // Each case picks a page and gives the status text expected under each layout. The newer
    // layout counts pages within the section, and the older one shows the page's title.
    const Case cases[] = {
        {0, 0, "Page 1 of 4", "Editor options"},   {0, 3, "Page 4 of 4", "File load options"},
        {1, 1, "Page 2 of 2", "Font/Color settings"}, {2, -1, "Page 1 of 1", "Syntax highlight settings"},
        {5, -1, "Page 1 of 1", "Mouse settings"},    {7, -1, "Page 1 of 1", "Misc settings"},
    };
    // Both layouts run in one test, and each pass opens its own notebook. Its tabs sit on top in
    // the newer layout and on the right in the older one.
    for (const int layout : {1, 0}) {
        SCOPED_TRACE(layout);
        gProgram.NewShellLayout = layout;  // 0: option -3
        SettingsNotebook* n = openNotebook();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->sections()->tabPosition(), layout ? QTabWidget::North : QTabWidget::East);
        for (const Case& c : cases) {
            n->sections()->setCurrentIndex(c.section);
            // A page of -1 skips the nested selection, because that section's widget is not a tab
            // widget and the cast would give null.
            if (c.page >= 0) qobject_cast<QTabWidget*>(n->sections()->currentWidget())->setCurrentIndex(c.page);
            EXPECT_EQ(n->pageStatus()->text(), QString::fromLatin1(layout ? c.newer : c.older));
        }
        // Deferred deletes are delivered at once, and the wait confirms that Open() is null. The
        // next pass therefore builds a fresh notebook for the other layout instead of reusing this
        // one.
        n->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(WaitFor([] { return SettingsNotebook::Open() == nullptr; }));
    }
}

TEST_F(SettingsNotebookTest, OkAppliesAndRefreshesEveryOpenDocument)
{
    WriteFile(dir / "a.txt", "\tx\n");
    WriteFile(dir / "b.txt", "\ty\n");
    open({"a.txt", "b.txt"});
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    // A setting changed while the notebook is open must survive OK, as checked below. OK must not
    // write back a value captured when the notebook opened.
    gSettings.ColumnBlocks = 1;  // a command meanwhile
    control<QSpinBox>(n, "tabSize")->setValue(4);
    // The last fixed-pitch family is chosen, and the assertion guards back() against an empty
    // list.
    const QStringList faces = FixedPitchFamilies();
    ASSERT_FALSE(faces.isEmpty());
    control<QComboBox>(n, "fontFace")->setCurrentText(faces.back());
    control<QComboBox>(n, "fontSize")->setCurrentText("14");
    // The number in the button's name is the colour index stored, so clicking "colour4" must set
    // the text foreground to 4.
    control<QToolButton>(n, "colour4")->click();  // text foreground
    control<QCheckBox>(n, "displayToolbar")->setChecked(false);
    n->accept();
    ASSERT_TRUE(WaitFor([] { return SettingsNotebook::Open() == nullptr; }));

    EXPECT_EQ(gSettings.TabSize, 4);
    EXPECT_EQ(gSettings.FontSize, 14);
    EXPECT_EQ(gSettings.FontName.str(), faces.back().toStdString());
    EXPECT_EQ(gProfile.colors.TextForeground, 4);
    EXPECT_EQ(gSettings.ColumnBlocks, 1);
    // The expected cell size is measured from a font built the same way. Both open documents must
    // show it and both must hide their toolbar, so OK refreshes every frame and not only the
    // first.
    const CellMetrics want = MeasureFont(EditorFont(faces.back(), 14));
    for (int s : {0, 1}) {
        EXPECT_EQ(frame(s).view()->editWindow()->metrics().charWidth, want.charWidth) << s;
        EXPECT_EQ(frame(s).view()->editWindow()->metrics().lineHeight, want.lineHeight) << s;
        EXPECT_FALSE(frame(s).toolbarArea()->isVisible()) << s;
    }
}

TEST_F(SettingsNotebookTest, TheFontPageShowsTheFontInUseAndLeftAsShownChoosesNone)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    // QFontInfo gives the family and point size actually resolved, which is what the page must
    // show even when no font was ever chosen.
    const QFontInfo inUse(frame(0).view()->editWindow()->editorFont());
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(control<QComboBox>(n, "fontFace")->currentText(), inUse.family());
    EXPECT_EQ(control<QComboBox>(n, "fontSize")->currentText(), QString::number(inUse.pointSize()));
    // Accepting with the face and size left as shown must not store them, as FontLeftAtDefault
    // checks below.
    n->accept();
    ASSERT_TRUE(WaitFor([] { return SettingsNotebook::Open() == nullptr; }));
    // Still the desktop's font: a later change of the desktop's is followed.
    EXPECT_TRUE(FontLeftAtDefault());

    // A size chosen on the page is stored with the face shown.
    n = openNotebook();
    ASSERT_NE(n, nullptr);
    // Raising the size by two points, for example from 10 to 12, stores that size together with
    // the shown family and applies it to the editor at once.
    control<QComboBox>(n, "fontSize")->setCurrentText(QString::number(inUse.pointSize() + 2));
    n->accept();
    ASSERT_TRUE(WaitFor([] { return SettingsNotebook::Open() == nullptr; }));
    EXPECT_EQ(QString::fromStdString(gSettings.FontName.str()), inUse.family());
    EXPECT_EQ(gSettings.FontSize, inUse.pointSize() + 2);
    EXPECT_EQ(QFontInfo(frame(0).view()->editWindow()->editorFont()).pointSize(), inUse.pointSize() + 2);
}

TEST_F(SettingsNotebookTest, CancelChangesNothing)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    // The whole profile is serialised before and after, so any stored field that Cancel altered
    // makes the two strings differ.
    const std::string before = BuildProfile().serialise();
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    control<QSpinBox>(n, "tabSize")->setValue(3);
    control<QCheckBox>(n, "createBackup")->setChecked(true);
    // This only checks that the toolbar transfer button exists; it is not clicked.
    control<QPushButton>(n, "toToolbar");  // exists
    n->reject();
    ASSERT_TRUE(WaitFor([] { return SettingsNotebook::Open() == nullptr; }));
    EXPECT_EQ(BuildProfile().serialise(), before);
}

TEST_F(SettingsNotebookTest, AFaultKeepsTheNotebookOpenAndChangesNothing)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    const std::string before = BuildProfile().serialise();
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    control<QSpinBox>(n, "tabSize")->setValue(3);
    // A code page that does not parse as a number makes OK refuse. The notebook stays open,
    // exactly one message quotes the text, and the tab size changed on another page is not applied
    // either.
    control<QComboBox>(n, "codePage")->setCurrentText("Latin)852(");
    n->accept();
    // Events are processed once so that any close the accept queued would take effect before
    // Open() is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsNotebook::Open(), n);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "The code page \"Latin)852(\" is not a code page number.");
    EXPECT_EQ(BuildProfile().serialise(), before);
    // The separators cannot be typed longer than their field.
    EXPECT_EQ(control<QLineEdit>(n, "wordSeparators")->maxLength(), 34);
    EXPECT_EQ(control<QLineEdit>(n, "wordWrapSeparators")->maxLength(), 34);
}

TEST_F(SettingsNotebookTest, AnUnusableKeyBindingFileKeepsTheBindingsAndSaysWhere)
{
    // The key binding file is written into a "home" directory under the test directory, and its
    // second line names an unknown command.
    ASSERT_EQ(EnsureDirectory(dir / "home"), 0);
    WriteFile(JoinPath(dir / "home", "BAD.KBD"), "SaveText F2\nNoSuchCommand F3\n");
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    const std::uint64_t generation = KeyBindingsGeneration();
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    auto* keys = control<QComboBox>(n, "keyBindingFile");
    ASSERT_GE(keys->findText("BAD.KBD"), 0);
    // The combo must list this copy, and must put it first.
    EXPECT_EQ(keys->itemText(0), "BAD.KBD");  // the user's copy first
    keys->setCurrentText("BAD.KBD");
    n->accept();
    ASSERT_EQ(shell.messages.size(), 1u);
    // The message must point at the file and the line where the unknown command stands,
    // "BAD.KBD:2: ".
    EXPECT_NE(shell.messages[0].text.find("BAD.KBD:2: "), std::string::npos) << shell.messages[0].text;
    // An unchanged generation shows that the bindings were not reloaded, and the setting keeps the
    // standard file's name.
    EXPECT_EQ(KeyBindingsGeneration(), generation);
    EXPECT_EQ(gSettings.KeyBindingFile.str(), "STANDARD.KBD");
}

TEST_F(SettingsNotebookTest, SyntaxPageRemoveWithoutSelectionAndToolbarSpaces)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    SettingsNotebook* n = openNotebook();
    ASSERT_NE(n, nullptr);
    auto* extensions = control<QListWidget>(n, "extensions");
    const int count = extensions->count();
    // With no selection and no current row, Remove must leave the list as it was.
    extensions->clearSelection();
    extensions->setCurrentRow(-1);
    control<QPushButton>(n, "removeExtension")->click();
    EXPECT_EQ(extensions->count(), count);
    control<QLineEdit>(n, "newExtension")->setText(".RS");
    control<QPushButton>(n, "addExtension")->click();
    EXPECT_EQ(extensions->count(), count + 1);

    auto* available = control<QListWidget>(n, "availableList");
    auto* toolbar = control<QListWidget>(n, "toolbarList");
    const int buttons = toolbar->count();
    // "(Space)" is moved to the toolbar twice. Each move adds a spacer, yet the available list
    // still holds exactly one "(Space)", so spaces are never used up.
    for (int k = 0; k < 2; ++k) {
        available->clearSelection();
        available->findItems("(Space)", Qt::MatchExactly).front()->setSelected(true);
        control<QPushButton>(n, "toToolbar")->click();
    }
    EXPECT_EQ(toolbar->count(), buttons + 2);
    EXPECT_EQ(available->findItems("(Space)", Qt::MatchExactly).size(), 1);
    // After OK, the new extension is the last binding, and the toolbar ends in a spacer with two
    // entries more than before.
    n->accept();
    EXPECT_EQ(gProfile.extensionBinds.back().extension.str(), ".RS");
    EXPECT_EQ(gProfile.toolbar.size(), static_cast<std::size_t>(buttons + 2));
    EXPECT_EQ(gProfile.toolbar.back(), kToolbarSpacer);
}

}  // namespace
}  // namespace tev::test
