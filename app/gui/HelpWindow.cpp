/*
 * Shows the help pages in a single window held in gHelp. HelpBrowser writes the keys page from the
 * bindings in force whenever it is loaded, and hands every other page to QTextBrowser, which finds
 * it in the help folder. HelpPanelOfDialog maps a window to a panel number, and the Help buttons
 * and the application-wide F1 filter both ask it at the moment they are used. ShowHelpPanel turns
 * the number into a page through HelpPanels, falls back to the contents page, and opens the window
 * through OpenHelpWindow.
 */
#include "app/gui/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include "app/gui/CodePageDialog.h"
#include "app/gui/FindDialogs.h"
#include "app/gui/FoundTextWindow.h"
#include "app/gui/MacroDialogs.h"
#include "app/gui/MultiSearchDialogs.h"
#include "app/gui/PrintDialogs.h"
#include "app/gui/SettingsNotebook.h"
#include "app/gui/SmallDialogs.h"
#include "commands/CommandCatalogue.h"
#include "keys/KeyBindings.h"
#include "keys/KeyCode.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// Becomes null once the window, which is deleted on close, is gone, so the next OpenHelpWindow
// makes a fresh one.
QPointer<HelpWindow> gHelp;
// Set on the first report and never cleared here, so the missing pages are reported at most once
// per run.
bool gMissingReported = false;

// Only the four characters that matter in element text and double-quoted attributes are replaced;
// every other byte passes through unchanged.
std::string escapeHtml(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// "Ctrl+K-B": the modifiers of the first key, then each key's name.
std::string keyText(const KeyBinding& b)
{
    std::string text;
    // Bounded by both the binding's count and the array size, so a count larger than the array
    // reads nothing past it.
    for (int k = 0; k < b.keyCount && k < kMaxKeysPerBinding; ++k) {
        const KeyCode code = b.keys[static_cast<std::size_t>(k)];
        std::string one;
        if (code & kKeyCtrl) one += "Ctrl+";
        if (code & kKeyAlt) one += "Alt+";
        if (code & kKeyShift) one += "Shift+";
        const unsigned char low = code & 0xFF;
        // A key's own name comes first; otherwise a printable character that is not a virtual key
        // is shown in upper case, 'b' as "B"; anything else is shown as '#' and its low byte. Each
        // key has its own Ctrl, Alt and Shift prefix, and the keys are joined with ", ".
        if (const char* name = KeyNameOf(code)) one += name;
        else if (!(code & kKeyVirtual) && low > ' ' && low < 0x7F) one += static_cast<char>(std::toupper(low));
        else one += "#" + std::to_string(low);
        if (!text.empty()) text += ", ";
        text += one;
    }
    return text;
}

std::string commandName(const KeyBindingSet& set, CommandId id)
{
    // The first name listed for the id wins; an id with no name is shown as '#' and its number.
    for (const CommandName& n : set.names) {
        if (n.id == id) return n.name;
    }
    return "#" + std::to_string(id);
}

bool isFile(const std::string& path)
{
    struct stat st {};
    // True only for a regular file, so a folder named like a page, or a failed stat, does not
    // count.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const std::vector<HelpPanel>& HelpPanels()
{
    // Built on the first call and shared afterwards; a panel number missing from the table has no
    // page.
    static const std::vector<HelpPanel> panels = {
        {20810, kHelpKeysPage},
        {20815, "editor.html"},
        {20830, "settings-options.html"},
        {20840, "settings-font-color.html"},
        {20850, "settings-misc.html"},
        {20860, "find.html"},
        {20870, "replace.html"},
        {20900, "settings-display.html"},
        {20910, "settings-syntax.html"},
        {20920, "settings-settings.html"},
        {20930, "print.html"},
        {20940, "settings-toolbar.html"},
        {20950, "replaced-text-and-ascii-table.html"},
        {20960, "settings-loading.html"},
        {20970, "macro-maintenance.html"},
        {20980, "save-macro.html"},
        {20990, "find-in-files.html"},
        {21000, "insert-date.html"},
        {21010, "found-text.html"},
        {21020, "replace-in-files.html"},
        {21030, "settings-path.html"},
        {21040, "settings-mouse.html"},
        {21050, "convert-code-page.html"},
        {21060, "settings-cursor.html"},
        {21070, "settings-word-wrap.html"},
    };
    return panels;
}

std::string HelpPageOf(int panel)
{
    for (const HelpPanel& p : HelpPanels()) {
        if (p.panel == panel) return p.page;
    }
    return {};
}

std::string HelpFolder()
{
    // The data folders are tried in the order DataDirs gives them, and the first whose help folder
    // holds the contents page is used, even if a later one holds more pages.
    for (const std::string& dir : DataDirs()) {
        const std::string help = JoinPath(dir, "help");
        if (isFile(JoinPath(help, kHelpContentsPage))) return help;
    }
    return {};
}

std::string KeysHelpHtml()
{
    const KeyBindingSet& set = KeyBindings();
    std::string html = "<html><head><title>Keys</title></head><body>\n<h1>Keys</h1>\n"
                       "<p>The keys of the key binding file in force and the command each runs. A key "
                       "sequence shows its keys separated by commas. <a href=\"index.html\">Contents</a></p>\n"
                       "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\n"
                       "<tr><th>Key</th><th>Command</th><th>What it does</th></tr>\n";
    for (const KeyBinding& b : set.bindings) {
        // Descriptions come from the catalogue only for ids up to kLastCatalogueId. Ids at
        // FirstBindingMacro or above without a description read "Command macro", and all other ids
        // get an empty cell.
        const CommandInfo* info = b.command <= kLastCatalogueId ? FindCommandById(b.command) : nullptr;
        const std::string what = info && info->description ? info->description : (b.command >= cmd::FirstBindingMacro ? "Command macro" : "");
        html += "<tr><td>" + escapeHtml(keyText(b)) + "</td><td>" + escapeHtml(commandName(set, b.command)) + "</td><td>" +
                escapeHtml(what) + "</td></tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Only an HTML load of the keys page is answered here, and it is built anew each time, so
    // back, forward and reopening all show the bindings that are in force then.
    if (type == QTextDocument::HtmlResource && name.fileName() == QLatin1String(kHelpKeysPage))
        return QString::fromStdString(KeysHelpHtml());
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow()
{
    setWindowTitle(QStringLiteral("Tev help"));
    setObjectName(QStringLiteral("helpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new HelpBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    const QString folder = QString::fromStdString(HelpFolder());
    // OpenHelpWindow makes this window only after finding the folder, so the search path is never
    // empty here.
    browser_->setSearchPaths({folder});
    back_ = new QToolButton(this);
    back_->setText(QStringLiteral("&Back"));
    back_->setObjectName(QStringLiteral("helpBack"));
    forward_ = new QToolButton(this);
    forward_->setText(QStringLiteral("&Forward"));
    forward_->setObjectName(QStringLiteral("helpForward"));
    auto* contents = new QToolButton(this);
    contents->setText(QStringLiteral("&Contents"));
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("helpFind"));
    find_->setPlaceholderText(QStringLiteral("Find in page"));
    // Both start disabled and then follow the browser's history signals.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] { showPage(kHelpContentsPage); });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] { find_->setFocus(); find_->selectAll(); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(contents);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("F&ind:"), this));
    bar->addWidget(find_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(browser_, 1);
    resize(640, 520);
}

void HelpWindow::showPage(const std::string& page)
{
    browser_->setSource(QUrl(QString::fromStdString(page)));
}

bool HelpWindow::findNext(bool backward)
{
    const QString text = find_->text();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A failed search moves the cursor to the start, or to the end when searching backward, and
    // tries once more, so a hit before the cursor is still found. The result is false only when
    // the text is absent or the field is empty.
    if (browser_->find(text, flags)) return true;
    // From the other end of the page once.
    QTextCursor c = browser_->textCursor();
    c.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(c);
    return browser_->find(text, flags);
}

HelpWindow* OpenHelpWindow()
{
    // Looked up on every opening, so pages that appear later are found without a restart.
    if (HelpFolder().empty()) {
        // No pages: the program goes on, and the user hears it once.
        if (!gMissingReported) shell().showMessage(-1, "Error", "Error loading help", MessageIcon::Error);
        gMissingReported = true;
        return nullptr;
    }
    if (!gHelp) gHelp = new HelpWindow;
    // Over a modal dialog the help must be modal too, or it could not be
    // used until the dialog closes.
    QWidget* modal = QApplication::activeModalWidget();
    // A non-modal help window over a modal dialog would get no input until the dialog closed. The
    // window is hidden before its modality changes, because Qt applies a new modality to a window
    // only when it is shown again.
    const Qt::WindowModality want = modal && modal != gHelp ? Qt::ApplicationModal : Qt::NonModal;
    if (gHelp->windowModality() != want) {
        gHelp->hide();
        gHelp->setWindowModality(want);
    }
    // An existing window is brought to the front as well, so asking again for help never leaves it
    // behind other windows.
    gHelp->show();
    gHelp->raise();
    gHelp->activateWindow();
    return gHelp;
}

void ShowHelpPanel(int panel)
{
    const std::string page = HelpPageOf(panel);
    if (HelpWindow* w = OpenHelpWindow()) w->showPage(page.empty() ? kHelpContentsPage : page);
}

void ShowHelpContents()
{
    if (HelpWindow* w = OpenHelpWindow()) w->showPage(kHelpContentsPage);
}

}  // namespace tev

namespace tev {

namespace {

class DialogHelpKey : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only F1 is handled. It is consumed only when the window under the focused widget has a
        // panel, and every other key passes on untouched.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        const int panel = w ? HelpPanelOfDialog(w->window()) : 0;
        if (panel == 0) return false;
        ShowHelpPanel(panel);
        return true;
    }
};

}  // namespace

int HelpPanelOfDialog(const QWidget* window)
{
    if (!window) return 0;
    // The checks run in order, so the property overrides any kind. A dialog that matches no kind
    // gets the editor's panel, and a window that is not a QDialog, such as the help window itself,
    // gives 0.
    if (const QVariant v = window->property("tevHelpPanel"); v.isValid()) return v.toInt();
    if (const auto* find = qobject_cast<const FindDialog*>(window)) return find->replaceBox() ? 20870 : 20860;
    // The searches across files tell find from replace by their titles.
    const bool replacing = window->windowTitle().startsWith(QLatin1String("Replace"));
    // These two windows are told apart only by a title starting with "Replace", so a change of
    // title changes their panel.
    if (qobject_cast<const MultiSearchDialog*>(window)) return replacing ? 21020 : 20990;
    if (qobject_cast<const FoundTextWindow*>(window)) return replacing ? 20950 : 21010;
    if (qobject_cast<const SaveMacroDialog*>(window)) return 20980;
    if (qobject_cast<const MacroMaintenanceDialog*>(window)) return 20970;
    if (qobject_cast<const DateFormatDialog*>(window)) return 21000;
    if (qobject_cast<const AsciiTableDialog*>(window)) return 20950;
    if (qobject_cast<const PrintDialog*>(window)) return 20930;
    if (qobject_cast<const CodePageDialog*>(window)) return 21050;
    if (const auto* notebook = qobject_cast<const SettingsNotebook*>(window)) return notebook->currentHelpPanel();
    if (qobject_cast<const QDialog*>(window)) return kHelpEditor;
    return 0;
}

QPushButton* MakeHelpButton(QWidget* dialog)
{
    auto* help = new QPushButton(QStringLiteral("Help"), dialog);
    help->setObjectName(QStringLiteral("help"));
    // Kept from becoming the dialog's default button, so Enter never opens the help instead of
    // accepting the dialog. The panel is looked up at each click, so a settings notebook shows the
    // page that is current at that moment.
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog] { ShowHelpPanel(HelpPanelOfDialog(dialog)); });
    return help;
}

QPushButton* AddHelpButton(QDialogButtonBox* box, QWidget* dialog)
{
    QPushButton* help = MakeHelpButton(dialog);
    box->addButton(help, QDialogButtonBox::HelpRole);
    return help;
}

void InstallDialogHelpKey()
{
    static QPointer<DialogHelpKey> filter;
    // The QPointer makes repeated calls install nothing more; when the filter has been deleted
    // together with the application, a later call installs a new one.
    if (filter || !qApp) return;
    filter = new DialogHelpKey(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace tev
