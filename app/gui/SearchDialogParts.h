// What the find and replace dialogs of one document and of many files
// share: texts as the bytes the matcher sees, the history drop-downs, the
// option boxes, the text at the cursor that presets them, and the modal
// run whose confirmed dialog becomes the command's argument.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QWidget;

namespace tev {

// The dialogs' texts are bytes, one character each.
QString SearchTextFromBytes(const std::string& s);
std::string SearchTextToBytes(const QString& s);

// A drop-down box with an entry field, listing the history's entries from
// the newest slot down; `name` (when given) is its object name.
QComboBox* HistoryBox(QWidget* parent, const std::array<std::string, 10>& history, const QString& text,
                      const char* name = nullptr);
QCheckBox* OptionBox(QWidget* parent, const char* label, const char* name, bool on);

// The block or the word at the cursor of the slot's document, as the
// dialogs are preset with it ("" when there is none).
QString SearchTextAtCursor(int slot);

// Runs a dialog made with new modally and deletes it; on OK its confirm()
// is the argument. False when cancelled or when the dialog went meanwhile.
template <class Dialog>
bool RunSearchDialog(Dialog* dialog, std::vector<unsigned char>& argument)
{
    QPointer<Dialog> guard(dialog);
    if (dialog->exec() != QDialog::Accepted || !guard) {
        delete guard.data();
        return false;
    }
    argument = dialog->confirm();
    delete dialog;
    return true;
}

}  // namespace tev
