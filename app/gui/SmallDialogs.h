// The small dialogs of the editor: the number dialogs of JumpToLine,
// JumpToPos and RepeatNextCommand, the date format dialog of InsertDate,
// the memo, the ASCII table and the About box.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/AppDialog.h"

class QLineEdit;
class QLabel;
class QTableWidget;
class QPlainTextEdit;

namespace tev {

// Reads a number as the entry fields do: leading blanks and a sign, then
// digits up to the first other character (at most 9 characters are read);
// no digits give 0.
std::int64_t EntryNumber(const QString& text);

// A number entry ("Jump to line", "Jump to position", "Repeat next
// command"): OK gives the number, Cancel nothing. In the jump dialogs -1
// entered is a cancel and other negatives are refused with a message.
class NumberDialog : public AppDialog {
    Q_OBJECT

public:
    enum class Kind { Line, Position, Repeat };
    NumberDialog(int slot, QWidget* owner, Kind kind, std::int64_t current);

    std::optional<std::int64_t> result() const { return result_; }
    QLineEdit* entry() const { return entry_; }
    void accept() override;

private:
    Kind kind_;
    QLineEdit* entry_;
    std::optional<std::int64_t> result_;
};

// "Insert date": the format, at most 48 characters.
class DateFormatDialog : public AppDialog {
    Q_OBJECT

public:
    DateFormatDialog(int slot, QWidget* owner);
    QLineEdit* entry() const { return entry_; }
    QString format() const;

private:
    QLineEdit* entry_;
};

// The memo: one text for the whole program, kept in the profile. Closing
// it however it is closed keeps the text.
class MemoDialog : public AppDialog {
    Q_OBJECT

public:
    MemoDialog(int slot, QWidget* owner);
    ~MemoDialog() override;
    QPlainTextEdit* field() const { return field_; }

    // The open memo, if any (one at a time).
    static MemoDialog* Open();

private:
    QPlainTextEdit* field_;
};

// "ASCII table": 16 x 16 cells; Insert, Enter or a double click types the
// cell's character into the document that was active last.
class AsciiTableDialog : public AppDialog {
    Q_OBJECT

public:
    explicit AsciiTableDialog(int slot);
    QTableWidget* cells() const { return cells_; }
    QLabel* information() const { return info_; }
    // The information line of a code: 'A'  65  0x41.
    static QString InformationOf(int code);
    void insertSelected();

private:
    QTableWidget* cells_;
    QLabel* info_;
};

class AboutDialog : public AppDialog {
    Q_OBJECT

public:
    AboutDialog(int slot, QWidget* owner);
};

// The argument dialogs of JumpToLine, JumpToPos, RepeatNextCommand and
// InsertDate; false when cancelled or when `id` has none here.
bool AskSmallDialogArgument(int slot, QWidget* owner, std::int32_t id, std::vector<unsigned char>& argument);
// Handlers of Memo, ASCIITable; the About box is opened from the Help menu.
void RegisterSmallDialogCommands();
void ShowAboutBox(int slot, QWidget* owner);

}  // namespace tev
