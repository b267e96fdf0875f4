// The settings notebook: a modeless dialog with a tab per notebook page
// (nested tabs for the pages of the "Editor" and "Display" sections), one
// at a time. Its pages show the settings as they were when it opened;
// "OK" writes back what the pages changed (SettingsDraft) and refreshes
// every open document, "Cancel" and closing change nothing.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/SettingsDraft.h"

class QTabWidget;
class QListWidget;
class QSpinBox;
class QRadioButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QButtonGroup;

class QLabel;

namespace tev {

class SettingsNotebook : public QDialog {
    Q_OBJECT

public:
    // The open notebook, if any.
    static SettingsNotebook* Open();
    // Opens the notebook for `slot`, or gives the open one the focus.
    static SettingsNotebook* Show(int slot);

    SettingsNotebook(int slot, QWidget* owner);
    ~SettingsNotebook() override;

    QTabWidget* sections() const { return sections_; }
    // The help panel of the page shown.
    int currentHelpPanel() const;
    // The status line of the page shown: its place in its section ("Page 1
    // of 4"), or in the older layout (option -3) its title.
    QString currentPageStatus() const;
    QLabel* pageStatus() const { return status_; }
    // The page values as the controls show them now.
    NotebookValues editedValues() const;

    void accept() override;

    // Names of the files with `suffix` in the data folders, the user's
    // copy first; a name found twice is listed once.
    static std::vector<std::string> DataFileNames(const std::string& suffix);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* optionsPage();
    QWidget* settingsPage();
    QWidget* wordWrapPage();
    QWidget* loadingPage();
    QWidget* displayPage();
    QWidget* fontColorPage();
    QWidget* syntaxPage();
    QWidget* toolbarPage();
    QWidget* pathPage();
    QWidget* mousePage();
    QWidget* cursorPage();
    QWidget* miscPage();

    QCheckBox* check(QWidget* page, const char* label, std::int32_t Settings::*member, const char* name);
    QSpinBox* spin(QWidget* page, int min, int max, std::int32_t Settings::*member, const char* name);
    QLineEdit* textField(QWidget* page, std::string NotebookValues::*member, int maxLength, const char* name);

    void showColourItem();
    void showMouseFunction(int index);
    void storeMouseFunction();
    void showCursorMode(int mode);
    void storeCursorMode();
    void refreshSyntaxFileSelection();

    QLabel* status_ = nullptr;
    int slot_;
    NotebookValues opened_;
    NotebookValues working_;  // the list pages' working copies
    NotebookLimits limits_;
    QTabWidget* sections_ = nullptr;
    std::vector<std::function<void(NotebookValues&)>> readers_;

    // Font/Color
    QComboBox* colourItem_ = nullptr;
    QRadioButton* foreground_ = nullptr;
    QRadioButton* background_ = nullptr;
    QButtonGroup* colourCells_ = nullptr;
    // Syntax hl
    QListWidget* extensions_ = nullptr;
    QListWidget* syntaxFiles_ = nullptr;
    QLineEdit* newExtension_ = nullptr;
    // Toolbar
    QListWidget* toolbarList_ = nullptr;
    QListWidget* availableList_ = nullptr;
    // Mouse
    QListWidget* mouseList_ = nullptr;
    QButtonGroup* mouseButton_ = nullptr;
    QButtonGroup* mouseClick_ = nullptr;
    std::array<QCheckBox*, 3> mouseModifiers_{};
    int mouseShown_ = -1;
    // Cursor
    int cursorMode_ = 0;  // 0 insert, 1 overwrite
    QSpinBox* cursorWidth_ = nullptr;
    QSpinBox* cursorHeight_ = nullptr;
    QButtonGroup* cursorStyle_ = nullptr;
    QCheckBox* cursorFlash_ = nullptr;
    bool showing_ = false;  // controls being set: no stores
};

// After "OK": the bindings of a changed key binding file, each document's
// font, tab size, colours and toolbar. A key binding file that cannot be
// used keeps the bindings in force (and the setting's old name) and says
// why, naming the file and the line.
void ApplySettingsToWindows(const NotebookApplied& applied, const std::string& previousKeyBindingFile, int ownerSlot);

// Reads and parses a key binding file; installs it only when it is sound.
// Returns the message that says why it is not ("" when installed).
std::string InstallKeyBindingFile(const std::string& path);

}  // namespace tev
