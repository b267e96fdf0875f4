/*
 * Implements the single, non-modal settings notebook. The constructor reads the current values
 * into opened_ and copies them into working_, then builds every page. Each control is preset from
 * opened_, and each page pushes a reader closure that writes the control's value into a
 * NotebookValues. Pages with list or radio state (colours, syntax bindings, toolbar, mouse,
 * cursor) edit working_ as the user acts, and their readers copy working_ back. accept() applies
 * the readers to a copy of opened_, passes both to ApplyNotebook, and on success closes the
 * notebook and pushes the result to every frame through ApplySettingsToWindows.
 */
#include "app/gui/SettingsNotebook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "app/gui/AppDialog.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainFrame.h"
#include "documents/DocumentTable.h"
#include "documents/Documents.h"
#include "keys/KeyBindings.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/EditorFont.h"
#include "view/gui/Palette.h"

namespace tev {

namespace {

// Goes null by itself once the notebook is deleted; closing deletes it because of
// WA_DeleteOnClose. That is how Show and Open tell whether a notebook exists.
QPointer<SettingsNotebook> gNotebook;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string upper(std::string s)
{
    // Converting through unsigned char keeps bytes above 127 valid for toupper. The result serves
    // case-insensitive comparisons of file suffixes and names.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Help panels of the pages, by section and sub-page.
constexpr int kEditorPanels[] = {20830, 20920, 21070, 20960};
constexpr int kDisplayPanels[] = {20900, 20840};
// Sections 0 and 1, Editor and Display, take their panel from the sub-page tables above, so their
// two entries here are placeholders.
constexpr int kSectionPanels[] = {0, 0, 20910, 20940, 21030, 21040, 21060, 20850};

// The colour bytes the Font/Color page edits: foreground, background
// (null: the item has no background).
struct ColourItem {
    const char* name;
    std::uint8_t Colors::*fg;
    std::uint8_t Colors::*bg;
};
// Five items. Every lookup into this table clamps the combo index to 0..4 to match.
const ColourItem kColourItems[] = {
    {"Text", &Colors::TextForeground, &Colors::TextBackground},
    {"Block", &Colors::BlockForeground, &Colors::BlockBackground},
    {"Highlight", &Colors::HighlightForeground, &Colors::HighlightBackground},
    {"Error", &Colors::ErrorForeground, &Colors::ErrorBackground},
    {"Right margin", &Colors::RightMargin, nullptr},
};

const char* const kMouseModifierNames[] = {"&Control", "S&hift", "&Alt"};
// Each bit pairs with the name at the same index in kMouseModifierNames.
constexpr std::int32_t kMouseModifierBits[] = {0x1000, 0x4000, 0x2000};

QGroupBox* group(QWidget* page, const char* title)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), page);
    // The first group added to a page creates the page's vertical layout, and later groups stack
    // below it. The top() stretch in the constructor relies on this being a box layout.
    if (!page->layout()) new QVBoxLayout(page);
    page->layout()->addWidget(box);
    return box;
}

// A label whose mnemonic focuses `buddy`.
QLabel* labelFor(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

QFormLayout* formOf(QGroupBox* box)
{
    auto* form = new QFormLayout(box);
    return form;
}

}  // namespace

SettingsNotebook* SettingsNotebook::Open()
{
    // Null when no notebook is open.
    return gNotebook.data();
}

SettingsNotebook* SettingsNotebook::Show(int slot)
{
    // A second Show brings the open notebook forward and ignores the slot passed in; the notebook
    // keeps the slot it was made for.
    if (gNotebook) {
        gNotebook->raise();
        gNotebook->activateWindow();
        gNotebook->sections_->setFocus();
        return gNotebook;
    }
    auto* n = new SettingsNotebook(slot, FrameAt(slot));
    // Closing deletes the notebook, which runs the destructor's refocus and clears gNotebook.
    n->setAttribute(Qt::WA_DeleteOnClose);
    CentreOverOwner(n, FrameAt(slot));
    n->show();
    return n;
}

// Returns regular files whose names end in suffix, compared without regard to case, from each data
// directory in DataDirs order. Names within a directory are sorted. A name already found in an
// earlier directory is skipped, and that comparison is case-sensitive. For example, with suffix
// ".SYN", "c.syn" matches, while a file named just ".SYN" does not, since the name must be longer
// than the suffix.
std::vector<std::string> SettingsNotebook::DataFileNames(const std::string& suffix)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& dir : DataDirs()) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        std::vector<std::string> here;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() <= suffix.size() || upper(name.substr(name.size() - suffix.size())) != upper(suffix)) continue;
            struct stat st {};
            // stat follows symbolic links, so a link to a regular file is listed; directories and
            // unreadable entries are dropped.
            if (::stat(JoinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            here.push_back(name);
        }
        ::closedir(d);
        std::ranges::sort(here);
        for (const std::string& n : here) {
            if (seen.insert(n).second) names.push_back(n);
        }
    }
    return names;
}

SettingsNotebook::SettingsNotebook(int slot, QWidget* owner) : QDialog(owner), slot_(slot)
{
    // Set in the constructor, so Open() already returns this notebook while its pages are still
    // being built.
    gNotebook = this;
    setWindowFlag(Qt::Window, true);
    setModal(false);
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settingsNotebook"));

    // The largest window that fits the screen in characters of the owner's font.
    CellMetrics m = MeasureFont(SettingsEditorFont());
    // The owner frame's edit window metrics win when the frame exists; otherwise the settings font
    // is measured.
    if (MainFrame* f = FrameAt(slot)) m = f->view()->editWindow()->metrics();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // For example, an available width of 1920 with 8-pixel characters gives (1920 - 40) / 8 =
        // 235 columns. max(1, ...) keeps a zero metric from dividing by zero, and the floor of 2
        // matches the spin boxes' minimum. This must run before displayPage(), which reads these
        // limits.
        limits_.maxWindowWidth = std::max(2, (r.width() - 40) / std::max(1, m.charWidth));
        limits_.maxWindowHeight = std::max(2, (r.height() - 120) / std::max(1, m.lineHeight));
    }
    opened_ = ReadNotebookValues(gSettings, gProfile);
    // opened_ is the baseline that editedValues() starts from and that ApplyNotebook receives;
    // working_ is the copy the list and radio pages change in place.
    working_ = opened_;

    sections_ = new QTabWidget(this);
    sections_->setObjectName(QStringLiteral("sections"));
    // Pages of fields keep them together at the top; list pages use the room.
    const auto top = [](QWidget* page) {
        // Only box layouts get the stretch; every page built through group() has one.
        if (auto* box = qobject_cast<QBoxLayout*>(page->layout())) box->addStretch(1);
        return page;
    };
    auto* editor = new QTabWidget;
    editor->setObjectName(QStringLiteral("editorPages"));
    editor->addTab(top(optionsPage()), QStringLiteral("&Options"));
    editor->addTab(top(settingsPage()), QStringLiteral("&Settings"));
    editor->addTab(top(wordWrapPage()), QStringLiteral("&Word wrap"));
    editor->addTab(top(loadingPage()), QStringLiteral("&Loading"));
    auto* display = new QTabWidget;
    display->setObjectName(QStringLiteral("displayPages"));
    display->addTab(top(displayPage()), QStringLiteral("&Display"));
    display->addTab(top(fontColorPage()), QStringLiteral("Font/&Color"));
    sections_->addTab(editor, QStringLiteral("Editor"));
    sections_->addTab(display, QStringLiteral("Display"));
    sections_->addTab(syntaxPage(), QStringLiteral("Syntax hl"));
    sections_->addTab(toolbarPage(), QStringLiteral("Toolbar"));
    sections_->addTab(top(pathPage()), QStringLiteral("Path"));
    sections_->addTab(mousePage(), QStringLiteral("Mouse"));
    sections_->addTab(top(cursorPage()), QStringLiteral("Cursor"));
    sections_->addTab(top(miscPage()), QStringLiteral("Misc"));

    // A page selected gives its first control the focus (the Editor and
    // Display sections turn to their sub-page's control).
    const auto focusPage = [this] {
        QWidget* page = sections_->currentWidget();
        // For the Editor and Display sections, the search runs on the visible sub-page.
        if (auto* nested = qobject_cast<QTabWidget*>(page)) page = nested->currentWidget();
        static const char* const kFocused[] = {"createBackup", "tabSize",   "rightMargin",  "oneInstance",
                                               "syntaxHighlighting", "fontFace", "newExtension", "toToolbar",
                                               "backupPath",  "mouseFunctions", "cursorWidth", "autosaveSeconds"};
        // Names are tried in list order, and the first one found on the page takes the focus. For
        // example, the Cursor page finds "cursorWidth".
        for (const char* name : kFocused) {
            if (QWidget* w = page ? page->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr) {
                w->setFocus();
                return;
            }
        }
    };
    // The older layout is the notebook of old: the sections' tabs on the
    // right, each page's title in its status line.
    if (gProgram.NewShellLayout == 0) sections_->setTabPosition(QTabWidget::East);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pageStatus"));
    status_->setAlignment(Qt::AlignCenter);
    const auto showStatus = [this] { status_->setText(currentPageStatus()); };
    // The sub-page tab widgets are connected as well, so switching from Options to Loading also
    // moves the focus and updates the status line.
    for (QTabWidget* tabs : {sections_, editor, display}) {
        connect(tabs, &QTabWidget::currentChanged, this, focusPage);
        connect(tabs, &QTabWidget::currentChanged, this, showStatus);
    }
    showStatus();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsNotebook::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsNotebook::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpPanel(currentHelpPanel()); });
    auto* column = new QVBoxLayout(this);
    column->addWidget(sections_);
    column->addWidget(status_);
    column->addWidget(buttons);
    // Focuses the first page's control once, since no currentChanged fires for the initial page.
    focusPage();
}

SettingsNotebook::~SettingsNotebook()
{
    // The frame is looked up again here because it may have closed while the notebook was open.
    if (MainFrame* f = FrameAt(slot_)) f->focusEditWindow();
}

int SettingsNotebook::currentHelpPanel() const
{
    // The clamps keep each index inside its table. For example, Display with its second sub-page
    // selected gives kDisplayPanels[1].
    const int section = sections_->currentIndex();
    const auto* nested = qobject_cast<const QTabWidget*>(sections_->currentWidget());
    if (section == 0 && nested) return kEditorPanels[std::clamp(nested->currentIndex(), 0, 3)];
    if (section == 1 && nested) return kDisplayPanels[std::clamp(nested->currentIndex(), 0, 1)];
    return kSectionPanels[std::clamp(section, 0, 7)];
}

QString SettingsNotebook::currentPageStatus() const
{
    static const char* const kEditorTitles[] = {"Editor options", "Editor settings", "Word wrap settings",
                                                "File load options"};
    static const char* const kDisplayTitles[] = {"Display settings", "Font/Color settings"};
    static const char* const kSectionTitles[] = {"", "", "Syntax highlight settings", "Toolbar configuration",
                                                 "Path settings", "Mouse settings", "Cursor settings", "Misc settings"};
    // With the new layout, the status shows the sub-page position. For example, Editor's Word wrap
    // page shows "Page 3 of 4", and any single-page section shows "Page 1 of 1". The older layout
    // shows the page title instead.
    const int section = std::clamp(sections_->currentIndex(), 0, 7);
    const auto* nested = qobject_cast<const QTabWidget*>(sections_->currentWidget());
    int page = 0;
    int pages = 1;
    const char* title = kSectionTitles[section];
    if (section == 0 && nested) {
        page = std::clamp(nested->currentIndex(), 0, 3);
        pages = 4;
        title = kEditorTitles[page];
    } else if (section == 1 && nested) {
        page = std::clamp(nested->currentIndex(), 0, 1);
        pages = 2;
        title = kDisplayTitles[page];
    }
    if (gProgram.NewShellLayout == 0) return QString::fromLatin1(title);
    return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
}

void SettingsNotebook::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the same panel as the Help button, and is handled before QDialog can see it.
    if (event->key() == Qt::Key_F1) {
        ShowHelpPanel(currentHelpPanel());
        return;
    }
    QDialog::keyPressEvent(event);
}

QCheckBox* SettingsNotebook::check(QWidget* page, const char* label, std::int32_t Settings::*member, const char* name)
{
    auto* c = new QCheckBox(QString::fromUtf8(label), page);
    c->setObjectName(QString::fromUtf8(name));
    // Any nonzero stored value shows as checked, and the reader writes back exactly 1 or 0.
    c->setChecked(opened_.settings.*member != 0);
    readers_.push_back([c, member](NotebookValues& v) { v.settings.*member = c->isChecked() ? 1 : 0; });
    return c;
}

QSpinBox* SettingsNotebook::spin(QWidget* page, int min, int max, std::int32_t Settings::*member, const char* name)
{
    auto* s = new QSpinBox(page);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    s->setValue(opened_.settings.*member);
    const std::int32_t shown = opened_.settings.*member;
    // An untouched spin button gives back the value it was opened with,
    // even one outside its range.
    readers_.push_back([s, member, shown, min, max](NotebookValues& v) {
        // For example, a stored 0 shown in a 2..600 box appears as 2. If the box still reads
        // clamp(0, 2, 600) = 2, the reader writes back 0. Any other value is taken as typed.
        v.settings.*member = s->value() == std::clamp(shown, min, max) ? shown : s->value();
    });
    return s;
}

QLineEdit* SettingsNotebook::textField(QWidget* page, std::string NotebookValues::*member, int maxLength, const char* name)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromUtf8(name));
    // Latin-1 in both directions, so each character is one byte of the setting. A maxLength of 0
    // or less leaves the field uncapped.
    e->setText(QString::fromLatin1(opened_.*member));
    if (maxLength > 0) e->setMaxLength(maxLength);
    readers_.push_back([e, member](NotebookValues& v) { v.*member = e->text().toLatin1().toStdString(); });
    return e;
}

QWidget* SettingsNotebook::optionsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(group(page, "Options"));
    const struct {
        const char* label;
        std::int32_t Settings::*member;
        const char* name;
    } boxes[] = {
        {"Create &backup file", &Settings::CreateBackup, "createBackup"},
        {"&Word wrap", &Settings::WordWrap, "wordWrap"},
        {"Auto &indent", &Settings::AutoIndent, "autoIndent"},
        {"Paste word into &find dlg.", &Settings::PasteWordIntoFind, "pasteWord"},
        {"Paste bloc&k into find dlg.", &Settings::PasteBlockIntoFind, "pasteBlock"},
        {"&Optimal fill", &Settings::OptimalFill, "optimalFill"},
        {"Use &tab character", &Settings::UseTabChar, "useTabChar"},
        {"&Column blocks", &Settings::ColumnBlocks, "columnBlocks"},
        {"&Persistent blocks", &Settings::PersistentBlocks, "persistentBlocks"},
        {"Cursor &after block", &Settings::CursorAfterBlock, "cursorAfterBlock"},
    };
    int i = 0;
    for (const auto& b : boxes) {
        // The ten boxes fill two columns of five, going down first. For example, box 7, "Column
        // blocks", lands at row 2, column 1.
        grid->addWidget(check(page, b.label, b.member, b.name), i % 5, i / 5);
        ++i;
    }
    auto* eol = new QHBoxLayout(group(page, "End of line sequence"));
    auto* crlf = new QRadioButton(QStringLiteral("C&R+LF"), page);
    auto* lf = new QRadioButton(QStringLiteral("L&F"), page);
    lf->setObjectName(QStringLiteral("eolLf"));
    crlf->setObjectName(QStringLiteral("eolCrLf"));
    (opened_.settings.EndOfLine == kEolCrLf ? crlf : lf)->setChecked(true);
    eol->addWidget(crlf);
    eol->addWidget(lf);
    readers_.push_back([crlf](NotebookValues& v) { v.settings.EndOfLine = crlf->isChecked() ? kEolCrLf : kEolLf; });
    return page;
}

QWidget* SettingsNotebook::settingsPage()
{
    auto* page = new QWidget;
    auto* form = formOf(group(page, "Settings"));
    form->addRow(QStringLiteral("Tab &size:"), spin(page, kMinTabSize, kMaxTabSize, &Settings::TabSize, "tabSize"));
    form->addRow(QStringLiteral("&Indent steps:"), spin(page, 1, 20, &Settings::IndentSteps, "indentSteps"));
    auto* ext = new QComboBox(page);
    ext->setObjectName(QStringLiteral("defaultExtension"));
    ext->setEditable(true);
    // Never reads beyond the name array, even when the profile's count is larger.
    for (int i = 0; i < std::min<int>(gProfile.Extensions, kExtensionNameCount); ++i)
        ext->addItem(qs(gProfile.ExtensionNames[static_cast<std::size_t>(i)].str()));
    // The box is editable, so a default extension that is not in the profile's list still shows
    // and is read back as typed.
    ext->setCurrentText(qs(opened_.defaultExtension));
    ext->lineEdit()->setMaxLength(static_cast<int>(kMaxDefaultExtensionText));
    readers_.push_back([ext](NotebookValues& v) { v.defaultExtension = ext->currentText().toStdString(); });
    form->addRow(QStringLiteral("Default &extension:"), ext);
    form->addRow(QStringLiteral("&Word separators:"),
                 textField(page, &NotebookValues::wordSeparators, static_cast<int>(kMaxVisibleSeparators), "wordSeparators"));
    return page;
}

QWidget* SettingsNotebook::wordWrapPage()
{
    auto* page = new QWidget;
    auto* form = formOf(group(page, "Word wrap settings"));
    form->addRow(QStringLiteral("&Right margin:"), spin(page, 2, 10000, &Settings::RightMargin, "rightMargin"));
    form->addRow(QStringLiteral("W&ord-wrap separators:"),
                 textField(page, &NotebookValues::wordWrapSeparators, static_cast<int>(kMaxVisibleSeparators), "wordWrapSeparators"));
    form->addRow(QStringLiteral("&Chars req. space:"),
                 textField(page, &NotebookValues::charsReqSpace, static_cast<int>(kMaxCharsReqSpace), "charsReqSpace"));
    form->addRow(check(page, "&Wrap only current line when typing", &Settings::WrapCurrentLineOnly, "wrapCurrentLineOnly"));
    return page;
}

QWidget* SettingsNotebook::loadingPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(group(page, "File load options"));
    auto* one = new QCheckBox(QStringLiteral("&Load only one instance of Tev"), page);
    one->setObjectName(QStringLiteral("oneInstance"));
    one->setChecked(opened_.settings.MultipleInstances == 0);
    // The box is the inverse of the setting: checked means MultipleInstances = 0.
    readers_.push_back([one](NotebookValues& v) { v.settings.MultipleInstances = one->isChecked() ? 0 : 1; });
    column->addWidget(one);
    column->addWidget(check(page, "Do not load &duplicate files", &Settings::NoDuplicateFiles, "noDuplicateFiles"));
    return page;
}

QWidget* SettingsNotebook::displayPage()
{
    // A start-up width the screen cannot show is lowered at once.
    if (gSettings.WindowWidth > limits_.maxWindowWidth) {
        gSettings.WindowWidth = limits_.maxWindowWidth;
        // Lowering both opened_ and working_ keeps the baseline equal to gSettings, so the lowered
        // width is not seen as an edit of the user's.
        opened_.settings.WindowWidth = working_.settings.WindowWidth = limits_.maxWindowWidth;
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(group(page, "Display"));
    column->addWidget(check(page, "Syntax &Hilighting", &Settings::SyntaxHighlighting, "syntaxHighlighting"));
    column->addWidget(check(page, "Show right &margin", &Settings::ShowRightMargin, "showRightMargin"));
    column->addWidget(check(page, "Show t&abs", &Settings::ShowTabs, "showTabs"));
    auto* form = formOf(group(page, "Window startup size (chars):"));
    form->addRow(QStringLiteral("&Width:"), spin(page, 2, limits_.maxWindowWidth, &Settings::WindowWidth, "windowWidth"));
    // The ceiling is the larger of the screen limit and the stored height, so a stored taller
    // height is not cut down merely by being shown.
    form->addRow(QStringLiteral("&Height:"), spin(page, 2, std::max(limits_.maxWindowHeight, opened_.settings.WindowHeight),
                                                  &Settings::WindowHeight, "windowHeight"));
    auto* pos = new QVBoxLayout(group(page, "Window Pos && Size"));
    pos->addWidget(check(page, "&Save window pos && size", &Settings::SaveWindowPos, "saveWindowPos"));
    pos->addWidget(new QLabel(QStringLiteral("(Overrides setting above)"), page));
    return page;
}

QWidget* SettingsNotebook::fontColorPage()
{
    auto* page = new QWidget;
    auto* form = formOf(group(page, "Font"));
    auto* face = new QComboBox(page);
    face->setObjectName(QStringLiteral("fontFace"));
    face->addItems(FixedPitchFamilies());
    // Nobody chose a font: the page shows the desktop's, which is in use;
    // left as shown, the settings keep meaning "the desktop's font".
    const bool atDefault = FontLeftAtDefault();
    const QFont inUse = SettingsEditorFont();
    const QString current = atDefault ? QFontInfo(inUse).family() : qs(opened_.settings.FontName.str());
    const int currentSize = atDefault ? QFontInfo(inUse).pointSize() : opened_.settings.FontSize;
    // A face that is not among the fixed-pitch families is added at the top so that it can still
    // be the current item.
    if (face->findText(current) < 0) face->insertItem(0, current);  // shown as it stands
    face->setCurrentText(current);
    auto* size = new QComboBox(page);
    size->setObjectName(QStringLiteral("fontSize"));
    size->setEditable(true);
    // Lists the family's point sizes, or the standard sizes when the family reports none. Because
    // the box is editable, the shown size appears even when it is not in the list.
    const auto fillSizes = [size](const QString& family, int shown) {
        size->clear();
        QList<int> sizes = QFontDatabase::pointSizes(family);
        if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
        for (int s : sizes) size->addItem(QString::number(s));
        size->setCurrentText(QString::number(shown));
    };
    fillSizes(current, currentSize);
    connect(face, &QComboBox::currentTextChanged, this, [fillSizes, size](const QString& family) {
        const int keep = size->currentText().toInt();
        // Changing the face keeps the size typed so far, or falls back to 10 when that text is not
        // a positive number.
        fillSizes(family, keep > 0 ? keep : 10);
    });
    const std::string openedFace = opened_.settings.FontName.str();
    const std::int32_t openedSize = opened_.settings.FontSize;
    readers_.push_back([face, size, openedFace, openedSize, atDefault, current, currentSize](NotebookValues& v) {
        bool ok = false;
        const int n = size->currentText().toInt(&ok);
        // Face and size still as shown while the desktop font is in use: the opened values are
        // written back unchanged.
        if (atDefault && face->currentText() == current && n == currentSize) {
            v.settings.FontName.assign(openedFace);
            v.settings.FontSize = openedSize;
            return;
        }
        v.settings.FontName.assign(face->currentText().toStdString());
        // Size text that is not a positive number, for example "abc", keeps the opened size.
        v.settings.FontSize = ok && n > 0 ? n : openedSize;
    });
    form->addRow(QStringLiteral("F&ont"), face);
    form->addRow(QStringLiteral("Si&ze"), size);
    auto* codePage = new QComboBox(page);
    codePage->setObjectName(QStringLiteral("codePage"));
    codePage->setEditable(true);
    for (const CodePageEntry& e : CodePageEntries()) codePage->addItem(QString::fromLatin1(e.text));
    codePage->setCurrentText(qs(opened_.codePage));
    // The placeholder shows only while the field is empty.
    codePage->lineEdit()->setPlaceholderText(QStringLiteral("the locale's code page"));
    readers_.push_back([codePage](NotebookValues& v) { v.codePage = codePage->currentText().toStdString(); });
    form->addRow(QStringLiteral("&Code page"), codePage);

    auto* colours = group(page, "Text color");
    auto* grid = new QGridLayout(colours);
    colourItem_ = new QComboBox(page);
    colourItem_->setObjectName(QStringLiteral("colourItem"));
    for (const ColourItem& c : kColourItems) colourItem_->addItem(QString::fromLatin1(c.name));
    foreground_ = new QRadioButton(QStringLiteral("&Foreground"), page);
    background_ = new QRadioButton(QStringLiteral("&Background"), page);
    foreground_->setObjectName(QStringLiteral("foreground"));
    background_->setObjectName(QStringLiteral("background"));
    foreground_->setChecked(true);
    colourCells_ = new QButtonGroup(page);
    // Sixteen cells, eight per row, each with its palette index as its button id. For example,
    // cell 9 sits at row 2, column 1.
    for (int i = 0; i < 16; ++i) {
        auto* cell = new QToolButton(page);
        cell->setObjectName(QStringLiteral("colour%1").arg(i));
        cell->setCheckable(true);
        cell->setFixedSize(22, 22);
        cell->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid gray; }"
                                           "QToolButton:checked { border: 3px solid palette(highlight); }")
                                .arg(PaletteColour(i).name()));
        colourCells_->addButton(cell, i);
        grid->addWidget(cell, 1 + i / 8, i % 8);
    }
    grid->addWidget(labelFor("&Text item", colourItem_, page), 0, 0, 1, 2);
    grid->addWidget(colourItem_, 0, 2, 1, 3);
    grid->addWidget(foreground_, 0, 5, 1, 2);
    // The Background radio sits on row 3, below both rows of cells.
    grid->addWidget(background_, 3, 5, 1, 3);
    connect(colourItem_, &QComboBox::currentIndexChanged, this, [this] { showColourItem(); });
    connect(foreground_, &QRadioButton::toggled, this, [this] { showColourItem(); });
    connect(colourCells_, &QButtonGroup::idClicked, this, [this](int id) {
        const ColourItem& item = kColourItems[std::clamp(colourItem_->currentIndex(), 0, 4)];
        // The background plane is used only when it is selected and the item has one; otherwise
        // the foreground byte is written.
        std::uint8_t Colors::*m = foreground_->isChecked() || !item.bg ? item.fg : item.bg;
        working_.colors.*m = static_cast<std::uint8_t>(id);
    });
    // The whole colour set is copied from working_, the one place the cells change it.
    readers_.push_back([this](NotebookValues& v) { v.colors = working_.colors; });
    showColourItem();
    return page;
}

void SettingsNotebook::showColourItem()
{
    const ColourItem& item = kColourItems[std::clamp(colourItem_->currentIndex(), 0, 4)];
    // An item without a background forces Foreground. If Background was checked, the toggle
    // re-enters this method, which then finds Foreground checked.
    if (!item.bg) foreground_->setChecked(true);
    background_->setEnabled(item.bg != nullptr);
    std::uint8_t Colors::*m = foreground_->isChecked() || !item.bg ? item.fg : item.bg;
    // The & 15 keeps the lookup within the sixteen cells. Because the button group is exclusive,
    // checking this cell unchecks the one shown before.
    if (QAbstractButton* cell = colourCells_->button(working_.colors.*m & 15)) cell->setChecked(true);
}

QWidget* SettingsNotebook::syntaxPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(group(page, "Syntax highlight settings"));
    extensions_ = new QListWidget(page);
    extensions_->setObjectName(QStringLiteral("extensions"));
    syntaxFiles_ = new QListWidget(page);
    syntaxFiles_->setObjectName(QStringLiteral("syntaxFiles"));
    newExtension_ = new QLineEdit(page);
    newExtension_->setObjectName(QStringLiteral("newExtension"));
    newExtension_->setMaxLength(static_cast<int>(kMaxExtensionText));
    auto* add = new QPushButton(QStringLiteral("&Add extension"), page);
    add->setObjectName(QStringLiteral("addExtension"));
    auto* remove = new QPushButton(QStringLiteral("&Remove extension"), page);
    remove->setObjectName(QStringLiteral("removeExtension"));
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    grid->addWidget(labelFor("&Extension", extensions_, page), 0, 0);
    grid->addWidget(labelFor("&Syntax file", syntaxFiles_, page), 0, 1);
    grid->addWidget(extensions_, 1, 0);
    grid->addWidget(syntaxFiles_, 1, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(labelFor("E&xtension:", newExtension_, page));
    row->addWidget(newExtension_);
    row->addWidget(add);
    row->addWidget(remove);
    grid->addLayout(row, 2, 0, 1, 2);

    for (const std::string& f : DataFileNames(".SYN")) syntaxFiles_->addItem(qs(f));
    // The list rows follow the order of working_.extensionBinds, and the handlers below use a row
    // number as an index into it.
    for (const ExtensionBind& b : working_.extensionBinds) extensions_->addItem(qs(b.extension.str()));
    connect(extensions_, &QListWidget::currentRowChanged, this, [this] { refreshSyntaxFileSelection(); });
    connect(syntaxFiles_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = extensions_->currentRow();
        // With no extension selected, a click on a syntax file changes nothing.
        if (row < 0 || row >= static_cast<int>(working_.extensionBinds.size())) return;
        working_.extensionBinds[static_cast<std::size_t>(row)].syntaxFile.assign(item->text().toStdString());
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // A new binding gets the first listed syntax file, or an empty name when none are found.
        const std::string file = syntaxFiles_->count() > 0 ? syntaxFiles_->item(0)->text().toStdString() : std::string();
        // On a fault, only the message is shown, and both the list and the bindings stay as they
        // were.
        if (auto fault = AddExtensionBind(working_.extensionBinds, newExtension_->text().toStdString(), file)) {
            shell().showMessage(slot_, "Syntax hl", *fault, MessageIcon::Warning);
            return;
        }
        extensions_->addItem(newExtension_->text());
        // Selecting the new row fires currentRowChanged, which shows its syntax file.
        extensions_->setCurrentRow(extensions_->count() - 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row counts only while its item is actually selected.
        const int row = extensions_->currentItem() && extensions_->currentItem()->isSelected() ? extensions_->currentRow() : -1;
        if (row < 0) return;  // nothing selected: nothing to remove
        const int next = RemoveExtensionBind(working_.extensionBinds, row);
        // The row is removed from the list after the binding, and the selection then moves to the
        // row that RemoveExtensionBind returns.
        delete extensions_->takeItem(row);
        extensions_->setCurrentRow(next);
    });
    readers_.push_back([this](NotebookValues& v) { v.extensionBinds = working_.extensionBinds; });
    // Selecting row 0 fires currentRowChanged, so the first binding's file is shown from the
    // start.
    if (extensions_->count() > 0) extensions_->setCurrentRow(0);
    return page;
}

void SettingsNotebook::refreshSyntaxFileSelection()
{
    // Clears the old selection first, so an extension whose file is not listed leaves no file
    // highlighted.
    syntaxFiles_->clearSelection();
    syntaxFiles_->setCurrentRow(-1);
    const int row = extensions_->currentRow();
    if (row < 0 || row >= static_cast<int>(working_.extensionBinds.size())) return;
    // The file name is compared without regard to case.
    const std::string want = upper(working_.extensionBinds[static_cast<std::size_t>(row)].syntaxFile.str());
    for (int i = 0; i < syntaxFiles_->count(); ++i) {
        if (upper(syntaxFiles_->item(i)->text().toStdString()) == want) {
            syntaxFiles_->setCurrentRow(i);
            return;
        }
    }
}

QWidget* SettingsNotebook::toolbarPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(group(page, "Toolbar configuration"));
    toolbarList_ = new QListWidget(page);
    toolbarList_->setObjectName(QStringLiteral("toolbarList"));
    availableList_ = new QListWidget(page);
    availableList_->setObjectName(QStringLiteral("availableList"));
    toolbarList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    availableList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const std::string& n : ToolbarEntryNames(working_.toolbar)) toolbarList_->addItem(qs(n));
    for (const std::string& n : AvailableToolbarNames(working_.toolbar)) availableList_->addItem(qs(n));
    auto* toToolbar = new QPushButton(QStringLiteral("&<--"), page);
    toToolbar->setObjectName(QStringLiteral("toToolbar"));
    auto* toAvailable = new QPushButton(QStringLiteral("&-->"), page);
    toAvailable->setObjectName(QStringLiteral("toAvailable"));
    toToolbar->setAutoDefault(false);
    toAvailable->setAutoDefault(false);
    grid->addWidget(labelFor("&Toolbar", toolbarList_, page), 0, 0);
    grid->addWidget(labelFor("&Available commands", availableList_, page), 0, 2);
    grid->addWidget(toolbarList_, 1, 0, 3, 1);
    grid->addWidget(toToolbar, 1, 1);
    grid->addWidget(toAvailable, 2, 1);
    grid->addWidget(availableList_, 1, 2, 3, 1);
    grid->addWidget(check(page, "&Display toolbar", &Settings::DisplayToolbar, "displayToolbar"), 4, 0);
    grid->addWidget(check(page, "&Show description", &Settings::ShowToolbarDescription, "showDescription"), 4, 2);

    connect(toToolbar, &QPushButton::clicked, this, [this] {
        // Selected commands are inserted before the first selected toolbar entry, or at the end
        // when none is selected.
        int before = toolbarList_->count();
        for (int i = 0; i < toolbarList_->count(); ++i) {
            if (toolbarList_->item(i)->isSelected()) {
                before = i;
                break;
            }
        }
        // i is not advanced after takeItem, because the next item moves into position i. For
        // example, with toolbar [A, B, C], B selected, and X and Y selected in the available list,
        // the result is [A, X, Y, B, C].
        for (int i = 0; i < availableList_->count();) {
            if (!availableList_->item(i)->isSelected()) {
                ++i;
                continue;
            }
            const QString name = availableList_->item(i)->text();
            // Any number of spaces may go on the toolbar.
            if (name != QLatin1String(kToolbarSpaceName)) delete availableList_->takeItem(i);
            else {
                availableList_->item(i)->setSelected(false);
                ++i;
            }
            toolbarList_->insertItem(before++, name);
        }
    });
    connect(toAvailable, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < toolbarList_->count();) {
            if (!toolbarList_->item(i)->isSelected()) {
                ++i;
                continue;
            }
            const QString name = toolbarList_->item(i)->text();
            delete toolbarList_->takeItem(i);
            // A removed space simply leaves the toolbar, since spaces remain in the available
            // list.
            if (name == QLatin1String(kToolbarSpaceName)) continue;
            int at = 0;
            while (at < availableList_->count() && availableList_->item(at)->text() < name) ++at;
            availableList_->insertItem(at, name);
        }
    });
    readers_.push_back([this](NotebookValues& v) {
        std::vector<std::string> names;
        for (int i = 0; i < toolbarList_->count(); ++i) names.push_back(toolbarList_->item(i)->text().toStdString());
        // The toolbar is rebuilt from the list's names in the order shown.
        v.toolbar = ToolbarFromNames(names);
    });
    return page;
}

QWidget* SettingsNotebook::pathPage()
{
    auto* page = new QWidget;
    auto* box = group(page, "File paths");
    auto* form = formOf(box);
    form->addRow(new QLabel(QStringLiteral("Leave field blank to store file in Tev's startup directory"), page));
    // Captures by reference, which is only valid while the page is being built; the reader it
    // pushes captures by value.
    const auto path = [&](FixedText<260> Settings::*member, const char* name) {
        auto* e = new QLineEdit(qs((opened_.settings.*member).str()), page);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(static_cast<int>(kMaxPathText));
        readers_.push_back([e, member](NotebookValues& v) { (v.settings.*member).assign(e->text().toStdString()); });
        return e;
    };
    form->addRow(QStringLiteral("&Backup path"), path(&Settings::BackupPath, "backupPath"));
    form->addRow(QStringLiteral("&Autosave path"), path(&Settings::AutosavePath, "autosavePath"));
    form->addRow(check(page, "&Add .BAK to backups in the backup path", &Settings::BackupExtBak, "backupExtBak"));
    return page;
}

QWidget* SettingsNotebook::mousePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(group(page, "Mouse"));
    mouseList_ = new QListWidget(page);
    mouseList_->setObjectName(QStringLiteral("mouseFunctions"));
    for (const MouseFunction& f : working_.mouseFunctions) mouseList_->addItem(qs(f.Name.str()));
    grid->addWidget(mouseList_, 0, 0, 3, 1);
    const auto radios = [&](const char* title, const char* const* labels, const char* prefix) {
        auto* box = new QGroupBox(QString::fromUtf8(title), page);
        auto* row = new QHBoxLayout(box);
        auto* g = new QButtonGroup(page);
        // The handler below checks exactly the clicked button. The all-unchecked state arises only
        // when showMouseFunction shows a stored value of 0.
        g->setExclusive(false);  // "none" is a state too; exclusivity is kept by hand
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(QString::fromUtf8(labels[i]), box);
            // Object names and ids run from 1 to 3, the same values as the stored Button and Click
            // numbers; 0 stands for none.
            r->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1));
            g->addButton(r, i + 1);
            row->addWidget(r);
        }
        connect(g, &QButtonGroup::idClicked, this, [this, g](int id) {
            for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == id);
            storeMouseFunction();
        });
        return std::pair{box, g};
    };
    static const char* const buttons[] = {"&1", "&2", "&3"};
    static const char* const clicks[] = {"D&own", "&Single", "&Double"};
    auto [buttonBox, buttonGroup] = radios("Button", buttons, "mouseButton");
    auto [clickBox, clickGroup] = radios("Click", clicks, "mouseClick");
    mouseButton_ = buttonGroup;
    mouseClick_ = clickGroup;
    grid->addWidget(buttonBox, 0, 1);
    grid->addWidget(clickBox, 1, 1);
    auto* modBox = new QGroupBox(QStringLiteral("Modifier"), page);
    auto* modRow = new QHBoxLayout(modBox);
    for (int i = 0; i < 3; ++i) {
        mouseModifiers_[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromUtf8(kMouseModifierNames[i]), modBox);
        mouseModifiers_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("mouseModifier%1").arg(i));
        modRow->addWidget(mouseModifiers_[static_cast<std::size_t>(i)]);
        connect(mouseModifiers_[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this] { storeMouseFunction(); });
    }
    grid->addWidget(modBox, 2, 1);
    connect(mouseList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // mouseShown_ still holds the row being left at this point, so duplicates are resolved
        // against it before showMouseFunction moves on.
        UnassignDuplicateMouseFunctions(working_.mouseFunctions, mouseShown_);
        showMouseFunction(row);
    });
    readers_.push_back([this](NotebookValues& v) { v.mouseFunctions = working_.mouseFunctions; });
    // Selecting row 0 fires currentRowChanged, which shows the first function.
    mouseList_->setCurrentRow(0);
    return page;
}

void SettingsNotebook::showMouseFunction(int index)
{
    mouseShown_ = index;
    // mouseShown_ is updated even for an out-of-range row, so storeMouseFunction then writes
    // nothing.
    if (index < 0 || index >= kMouseFunctionCount) return;
    // showing_ marks these programmatic updates, so the store handlers ignore them.
    showing_ = true;
    const MouseFunction& f = working_.mouseFunctions[static_cast<std::size_t>(index)];
    for (QAbstractButton* b : mouseButton_->buttons()) b->setChecked(mouseButton_->id(b) == f.Button);
    for (QAbstractButton* b : mouseClick_->buttons()) b->setChecked(mouseClick_->id(b) == f.Click);
    for (int i = 0; i < 3; ++i) mouseModifiers_[static_cast<std::size_t>(i)]->setChecked((f.Modifiers & kMouseModifierBits[i]) != 0);
    showing_ = false;
}

void SettingsNotebook::storeMouseFunction()
{
    if (showing_ || mouseShown_ < 0 || mouseShown_ >= kMouseFunctionCount) return;
    MouseFunction& f = working_.mouseFunctions[static_cast<std::size_t>(mouseShown_)];
    // A group with nothing checked stores 0 for that field.
    f.Button = mouseButton_->checkedButton() ? mouseButton_->checkedId() : 0;
    f.Click = mouseClick_->checkedButton() ? mouseClick_->checkedId() : 0;
    f.Modifiers = 0;
    for (int i = 0; i < 3; ++i) {
        if (mouseModifiers_[static_cast<std::size_t>(i)]->isChecked()) f.Modifiers |= kMouseModifierBits[i];
    }
}

QWidget* SettingsNotebook::cursorPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(group(page, "Cursor"));
    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), page);
    auto* modeRow = new QVBoxLayout(modeBox);
    auto* insert = new QRadioButton(QStringLiteral("&Insert"), modeBox);
    auto* overwrite = new QRadioButton(QStringLiteral("&Overwrite"), modeBox);
    insert->setObjectName(QStringLiteral("cursorInsert"));
    overwrite->setObjectName(QStringLiteral("cursorOverwrite"));
    insert->setChecked(true);
    modeRow->addWidget(insert);
    modeRow->addWidget(overwrite);
    auto* sizeBox = new QGroupBox(QStringLiteral("Size (% of char width/height)"), page);
    auto* sizeForm = new QFormLayout(sizeBox);
    cursorWidth_ = new QSpinBox(sizeBox);
    cursorHeight_ = new QSpinBox(sizeBox);
    cursorWidth_->setObjectName(QStringLiteral("cursorWidth"));
    cursorHeight_->setObjectName(QStringLiteral("cursorHeight"));
    cursorWidth_->setRange(1, 100);
    cursorHeight_->setRange(1, 100);
    sizeForm->addRow(QStringLiteral("&Width"), cursorWidth_);
    sizeForm->addRow(QStringLiteral("&Height"), cursorHeight_);
    auto* styleBox = new QGroupBox(QStringLiteral("Style"), page);
    auto* styleRow = new QVBoxLayout(styleBox);
    cursorStyle_ = new QButtonGroup(page);
    const char* const styles[] = {"&Solid", "&Halftone", "&Frame"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(styles[i]), styleBox);
        r->setObjectName(QStringLiteral("cursorStyle%1").arg(i));
        cursorStyle_->addButton(r, i);
        styleRow->addWidget(r);
    }
    cursorFlash_ = new QCheckBox(QStringLiteral("&Flash"), styleBox);
    cursorFlash_->setObjectName(QStringLiteral("cursorFlash"));
    styleRow->addWidget(cursorFlash_);
    grid->addWidget(modeBox, 0, 0);
    grid->addWidget(sizeBox, 0, 1);
    grid->addWidget(styleBox, 0, 2);
    // A value typed into the spin buttons belongs to the mode shown: it is
    // kept when the other mode is chosen.
    connect(cursorWidth_, &QSpinBox::valueChanged, this, [this] { storeCursorMode(); });
    connect(cursorHeight_, &QSpinBox::valueChanged, this, [this] { storeCursorMode(); });
    connect(cursorStyle_, &QButtonGroup::idClicked, this, [this] { storeCursorMode(); });
    connect(cursorFlash_, &QCheckBox::clicked, this, [this] { storeCursorMode(); });
    connect(insert, &QRadioButton::clicked, this, [this] { showCursorMode(0); });
    connect(overwrite, &QRadioButton::clicked, this, [this] { showCursorMode(1); });
    // Only the six cursor fields are copied from working_, where storeCursorMode keeps them.
    readers_.push_back([this](NotebookValues& v) {
        Settings& s = v.settings;
        s.InsertCursorWidth = working_.settings.InsertCursorWidth;
        s.InsertCursorHeight = working_.settings.InsertCursorHeight;
        s.InsertCursorStyle = working_.settings.InsertCursorStyle;
        s.OverwriteCursorWidth = working_.settings.OverwriteCursorWidth;
        s.OverwriteCursorHeight = working_.settings.OverwriteCursorHeight;
        s.OverwriteCursorStyle = working_.settings.OverwriteCursorStyle;
    });
    // Starts on Insert, matching the radio checked above.
    showCursorMode(0);
    return page;
}

void SettingsNotebook::showCursorMode(int mode)
{
    cursorMode_ = mode;
    const Settings& s = working_.settings;
    const int width = mode == 0 ? s.InsertCursorWidth : s.OverwriteCursorWidth;
    const int height = mode == 0 ? s.InsertCursorHeight : s.OverwriteCursorHeight;
    const int style = mode == 0 ? s.InsertCursorStyle : s.OverwriteCursorStyle;
    showing_ = true;
    // An out-of-range stored value shows clamped but stays until edited.
    cursorWidth_->setValue(width);
    cursorHeight_->setValue(height);
    cursorFlash_->setChecked((style & 4) != 0);
    // Bit 4 is Flash, bit 1 Halftone and bit 2 Frame, and Halftone wins when both 1 and 2 are set.
    // For example, style 5 shows Flash checked with Halftone.
    cursorStyle_->button((style & 1) ? 1 : (style & 2) ? 2 : 0)->setChecked(true);
    showing_ = false;
}

void SettingsNotebook::storeCursorMode()
{
    if (showing_) return;
    Settings& s = working_.settings;
    // The reverse of showCursorMode. For example, Frame with Flash checked stores 2 + 4 = 6.
    const int style = (cursorFlash_->isChecked() ? 4 : 0) + (cursorStyle_->checkedId() == 1 ? 1 : 0) +
                      (cursorStyle_->checkedId() == 2 ? 2 : 0);
    (cursorMode_ == 0 ? s.InsertCursorWidth : s.OverwriteCursorWidth) = cursorWidth_->value();
    (cursorMode_ == 0 ? s.InsertCursorHeight : s.OverwriteCursorHeight) = cursorHeight_->value();
    (cursorMode_ == 0 ? s.InsertCursorStyle : s.OverwriteCursorStyle) = style;
}

QWidget* SettingsNotebook::miscPage()
{
    auto* page = new QWidget;
    auto* form = formOf(group(page, "Misc settings"));
    form->addRow(QStringLiteral("&Autosave in s.:"), spin(page, 2, 600, &Settings::AutosaveSeconds, "autosaveSeconds"));
    form->addRow(QStringLiteral("&Undobuffer size (bytes):"),
                 spin(page, kMinUndoBufferSize, kMaxUndoBufferSize, &Settings::UndoBufferSize, "undoBufferSize"));
    form->addRow(QStringLiteral("&Warn on filesize larger than(Mb):"),
                 spin(page, 1, 2000, &Settings::WarnFileSizeMb, "warnFileSize"));
    auto* keys = new QComboBox(page);
    keys->setObjectName(QStringLiteral("keyBindingFile"));
    for (const std::string& f : DataFileNames(".KBD")) keys->addItem(qs(f));
    const QString current = qs(opened_.settings.KeyBindingFile.str());
    // The name is matched without regard to case. A file name that is not in the list is added at
    // the top, so the findText on the next line always finds it.
    if (keys->findText(current, Qt::MatchFixedString) < 0) keys->insertItem(0, current);
    keys->setCurrentIndex(keys->findText(current, Qt::MatchFixedString));
    readers_.push_back([keys](NotebookValues& v) { v.settings.KeyBindingFile.assign(keys->currentText().toStdString()); });
    form->addRow(QStringLiteral("&Key binding:"), keys);
    form->addRow(check(page, "Save &local INI", &Settings::SaveLocalIni, "saveLocalIni"));
    form->addRow(check(page, "&Msg box on string not found", &Settings::MsgBoxOnNotFound, "msgBoxOnNotFound"));
    return page;
}

NotebookValues SettingsNotebook::editedValues() const
{
    // Readers run in page-building order over a copy of the baseline, and any field without a
    // reader keeps its opened value.
    NotebookValues v = opened_;
    for (const auto& read : readers_) read(v);
    return v;
}

void SettingsNotebook::accept()
{
    // Taken before ApplyNotebook changes gSettings, so ApplySettingsToWindows can restore the name
    // if the new file fails.
    const std::string previousKeys = gSettings.KeyBindingFile.str();
    const NotebookOutcome out = ApplyNotebook(opened_, editedValues(), limits_, gSettings, gProfile);
    if (!out.fault.empty()) {
        shell().showMessage(slot_, "Settings", out.fault, MessageIcon::Warning);
        return;  // the notebook stays open with the user's values
    }
    // The owner slot is copied to a local, and the notebook is closed, which puts it up for
    // deletion, before the frames take the new settings.
    const int owner = slot_;
    QDialog::accept();
    close();
    ApplySettingsToWindows(out.applied, previousKeys, owner);
}

std::string InstallKeyBindingFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Returns an empty string on success; otherwise a message that starts with the path.
    if (!in) return path + ": the file cannot be opened.";
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return path + ": the file cannot be read.";
    const std::string s = text.str();
    // The size is checked only after the whole file has been read.
    if (s.size() > kMaxKeyBindingFileSize) return path + ": the file is too large for a key binding file.";
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    if (auto err = ParseKeyBindings(s, set)) {
        // A positive line number joins the path, as in "path:12: message".
        return (err->line > 0 ? path + ":" + std::to_string(err->line) : path) + ": " + err->message;
    }
    // Installed only after a clean parse, so a faulty file leaves the bindings in force untouched.
    InstallKeyBindings(std::move(set));
    return {};
}

void ApplySettingsToWindows(const NotebookApplied& applied, const std::string& previousKeyBindingFile, int ownerSlot)
{
    if (applied.keyBindingFileChanged) {
        const std::string name = gSettings.KeyBindingFile.str();
        const std::string path = FindDataFile(name);
        // A name that FindDataFile cannot resolve fails just like an unreadable or faulty file.
        const std::string fault = path.empty() ? name + ": no such key binding file." : InstallKeyBindingFile(path);
        if (!fault.empty()) {
            // The bindings in force stay, and so does the name they came from.
            gSettings.KeyBindingFile.assign(previousKeyBindingFile);
            shell().showMessage(ownerSlot, "Key bindings",
                                "The key bindings were not changed.\n" + fault, MessageIcon::Error);
        }
    }
    // The notebook's values are final: workers started from now on, and
    // the next step of a running one, read them.
    PublishSettings();
    // Every user slot's frame takes the settings, not only the notebook's owner.
    for (int s = 0; s < kUserSlotCount; ++s) {
        if (MainFrame* f = FrameAt(s)) f->applySettings();
    }
    // Focus returns last to the owner's edit window, after all the frames have updated.
    if (MainFrame* f = FrameAt(ownerSlot)) f->focusEditWindow();
}

}  // namespace tev
