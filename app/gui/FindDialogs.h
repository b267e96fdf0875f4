// The "Find text" and "Replace text" dialogs, and the "Replace string"
// prompt of a replace run. The dialogs show the histories and options of
// the shared find and replace state; on OK they store the texts in the
// histories and the options in the state, and hand the command what was
// confirmed as its argument (so that a macro records it).
#pragma once

#include <cstdint>
#include <vector>

#include <QPointer>
#include <QRect>

#include "app/gui/AppDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;

namespace tev {

class FindDialog : public AppDialog {
    Q_OBJECT

public:
    // `replace`: the "Replace text" dialog. `initial`: the text the command
    // picked up (a block or the word at the cursor), or empty.
    FindDialog(int slot, QWidget* owner, bool replace, const QString& initial);

    QComboBox* findBox() const { return find_; }
    QComboBox* replaceBox() const { return replace_; }

    // Writes the dialog into the find and replace state; the argument of
    // the command.
    std::vector<unsigned char> confirm() const;

private:
    bool isReplace_;
    bool utf8_ = false;  // the document's text is UTF-8: so are the patterns
    QComboBox* find_;
    QComboBox* replace_ = nullptr;
    QCheckBox* caseSensitive_;
    QCheckBox* wholeWords_;
    QCheckBox* escapes_;
    QCheckBox* regex_;
    QCheckBox* prompt_ = nullptr;
    QCheckBox* replaceAll_ = nullptr;
    QRadioButton* fromCursor_;
    QRadioButton* entireScope_;
    QRadioButton* forward_;
    QRadioButton* backward_;
    QRadioButton* global_;
    QRadioButton* selected_;
};

// Shows the dialog of FindText or ReplaceText; false when cancelled (or
// for another command).
bool AskFindArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument);

// The prompt before each replacement: "~Yes", "~No", "~All", "Cancel";
// in a run across files also "~Skip rest" (the rest of this document).
class ReplacePromptBox : public AppDialog {
    Q_OBJECT

public:
    // `window`: the document window's frame; `line`: the cursor line, both
    // in screen coordinates.
    ReplacePromptBox(int slot, QWidget* owner, const QRect& window, const QRect& line);
    // The prompt answer of the button pressed (kPromptCancel for Esc).
    static int Ask(int slot, QWidget* owner, const QRect& window, const QRect& line);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect window_;
    QRect line_;
    bool skipRest_ = false;
};

// Where the prompt goes: centred across the window, just below the cursor
// line, or above it where it does not fit below; always on the screen.
QPoint PlaceUnderLine(const QRect& window, const QRect& line, const QSize& dialog, const QRect& screen);

// Registers FindText, ReplaceText and RepeatFind and the prompt dialog.
void RegisterFindDialogs();
void UnregisterFindDialogs();

}  // namespace tev
