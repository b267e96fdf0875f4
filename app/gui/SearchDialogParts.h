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
class QLayout;
class QWidget;

namespace tev {

// The dialogs' texts are bytes: one character each, or for a UTF-8
// document (and the searches across files while the setting means UTF-8)
// the UTF-8 bytes of the characters, so that a pattern typed in the dialog
// finds the text as the document holds it. Bytes that are not valid UTF-8
// are shown one character each either way.
QString SearchTextFromBytes(const std::string& s, bool utf8 = false);
std::string SearchTextToBytes(const QString& s, bool utf8 = false);
// Whether the document in the slot is read as UTF-8.
bool SearchesInUtf8(int slot);
// Whether the searches across files take their texts as UTF-8.
bool MultiSearchesInUtf8();

// A drop-down box with an entry field, listing the history's entries from
// the newest slot down; `name` (when given) is its object name.
QComboBox* HistoryBox(QWidget* parent, const std::array<std::string, 10>& history, const QString& text,
                      const char* name = nullptr,
                      bool utf8 = false);
QCheckBox* OptionBox(QWidget* parent, const char* label, const char* name, bool on);

// The dialog's layout: `top` and `middle` above a row of OK (the default),
// Cancel and Help, with `note` (when given) on that row's left; `focus` gets the
// keyboard with its text selected.
void LayOutSearchDialog(QDialog* dialog, QLayout* top, QLayout* middle, QWidget* note, QComboBox* focus);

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
