// The "Find text in multiple files" and "Replace text in multiple files"
// dialogs. They show the histories, the options, the multi-file defaults
// and the open documents; on OK they store the texts, options and
// defaults and hand the command what was confirmed as its argument. The
// documents chosen are kept by slot, not by name, since two documents may
// carry the same name.
#pragma once

#include <cstdint>
#include <vector>

#include "app/gui/AppDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace tev {

class MultiSearchDialog : public AppDialog {
    Q_OBJECT

public:
    MultiSearchDialog(int slot, QWidget* owner, bool replace, const QString& initial);

    // Writes the dialog into the state and the selected documents; the
    // argument of the command.
    std::vector<unsigned char> confirm() const;

private:
    bool isReplace_;
    QComboBox* find_;
    QComboBox* replace_ = nullptr;
    QCheckBox* caseSensitive_;
    QCheckBox* wholeWords_;
    QCheckBox* escapes_;
    QCheckBox* regex_;
    QCheckBox* subfolders_;
    QCheckBox* prompt_ = nullptr;
    QLineEdit* masks_;
    QLineEdit* path_;
    QListWidget* buffers_;
};

// The slots of the documents chosen in the last confirmed dialog.
std::vector<int>& SelectedBufferSlots();

// Shows the dialog of MultiFindText or MultiReplaceText; false when
// cancelled (or for another command).
bool AskMultiSearchArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument);

}  // namespace tev
