// The file dialog of loading and saving: the toolkit's own (not the
// desktop's native one, so that it can carry the "View (F5)" button that
// shows the selected file in the viewer, slot 25, while the dialog stays
// open). One file dialog is open at a time; the next one starts in the
// folder, and with the name, chosen last.
#pragma once

#include <string>

#include <QFileDialog>
#include <QPointer>

namespace tev {

// The dialog's memory across runs of it.
struct FileDialogData {
    bool prepared = false;    // false: the next dialog starts from a fresh pattern
    bool presetName = false;  // that fresh pattern is the text in fullName
    std::string fullName;     // starting name before a dialog, the chosen one after
};
FileDialogData& TheFileDialogData();

class FileDialog : public QFileDialog {
    Q_OBJECT

public:
    FileDialog(int slot, QWidget* owner, const QString& title);
    ~FileDialog() override;

    int slot() const { return slot_; }
    QPushButton* viewButton() const { return view_; }
    // Shows the directory and name field's file in the viewer (opened, or
    // loaded anew when it is open already).
    void viewSelectedFile();
    // The name the View button would show: the shown folder and the name
    // field's text; empty when that is empty or holds "*" or "?".
    std::string nameToView() const;

    // Runs the dialog modally from the data's state; returns the chosen
    // full name, or "" when cancelled (also when the owner went away).
    std::string run();

    // The file dialog that is open now, if any.
    static FileDialog* Running();

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget is in this dialog or in its name-completion list.
    bool ownsWidget(const QWidget* widget) const;
    int slot_;
    QPushButton* view_ = nullptr;
};

// The "Load file" kind of question: a name chosen in a FileDialog owned by
// the document's frame, or "". `pattern`, when given, is the starting name
// or pattern (the wildcard names of a command line).
std::string AskLoadName(int slot, const std::string& title, const std::string& pattern = {});
// The name prompt of saving: starts with `initialName`.
std::string AskSaveName(int slot, const std::string& title, const std::string& initialName);

}  // namespace tev
