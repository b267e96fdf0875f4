// The online help: our own HTML pages under the data folders' help/
// folder, one per help panel, shown in one "Tev help" window with back,
// forward and find in page. The keys page is written from the key
// bindings in force each time it is shown.
#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <string>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tev {

// The help panels the program asks for and the page of each.
struct HelpPanel {
    int panel;
    const char* page;
};
const std::vector<HelpPanel>& HelpPanels();
constexpr int kHelpKeys = 20810;
constexpr int kHelpEditor = 20815;
constexpr const char* kHelpContentsPage = "index.html";
constexpr const char* kHelpKeysPage = "keys.html";

// The page of a panel ("" for an unknown number).
std::string HelpPageOf(int panel);
// The folder that holds the pages: the first data folder with a contents
// page ("" when there is none).
std::string HelpFolder();
// The keys page, from the bindings in force.
std::string KeysHelpHtml();

class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    HelpWindow();
    HelpBrowser* browser() const { return browser_; }
    QLineEdit* findField() const { return find_; }
    void showPage(const std::string& page);
    // Finds the text of the find field after the selection (wrapping).
    bool findNext(bool backward = false);

private:
    HelpBrowser* browser_;
    QLineEdit* find_;
    QToolButton* back_;
    QToolButton* forward_;
};

// The help window, made on first use (null when none is open).
HelpWindow* OpenHelpWindow();
// Shows a panel; without the help pages it says so once and does nothing.
void ShowHelpPanel(int panel);
void ShowHelpContents();

// The help panel of a dialog window: the program's dialogs by their kind,
// or any window that carries the property "tevHelpPanel"; a dialog without
// a panel of its own has the editor's; 0 for a window that is no dialog.
int HelpPanelOfDialog(const QWidget* window);
// A "Help" button (object name "help") that shows the dialog's panel, put
// into the dialog's button box, or made for a row of its own buttons.
QPushButton* AddHelpButton(QDialogButtonBox* box, QWidget* dialog);
QPushButton* MakeHelpButton(QWidget* dialog);
// F1 in a dialog with a help panel shows that panel (installed once for
// the application).
void InstallDialogHelpKey();

}  // namespace tev
