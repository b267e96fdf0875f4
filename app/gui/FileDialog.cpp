/*
 * Runs the program's own load and save file dialog and remembers its starting name across runs in
 * one shared FileDialogData. AskLoadName and AskSaveName set that data, build a FileDialog owned
 * by the document's frame, call run, delete the dialog and give the focus back to the edit window.
 * run turns the data into a start folder and a name or filter, runs the dialog modally and stores
 * the chosen name back. While the dialog is open, F5 or the View button loads the typed name into
 * the viewer slot, and that viewer is destroyed when the dialog finishes or is deleted.
 */
#include "app/gui/FileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

#include "settings/Settings.h"
#include "app/gui/AppDialog.h"
#include "app/gui/MainFrame.h"
#include "documents/Documents.h"
#include "documents/Saving.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

FileDialog* gRunning = nullptr;

std::string defaultExtensionText()
{
    // Only indices 1 up to kExtensionNameCount - 1 name an extension; 0, negative and larger
    // values give an empty text, so the fresh pattern is just "*".
    const int ext = gSettings.DefaultExtension;
    if (ext <= 0 || ext >= kExtensionNameCount) return {};
    return gProfile.ExtensionNames[static_cast<std::size_t>(ext)].str();
}

bool isPattern(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

void focusEditWindow(int slot)
{
    if (MainFrame* f = FrameAt(slot)) f->focusEditWindow();
}

}  // namespace

FileDialogData& TheFileDialogData()
{
    static FileDialogData data;
    return data;
}

FileDialog::FileDialog(int slot, QWidget* owner, const QString& title) : QFileDialog(owner, title), slot_(slot)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    // Overwriting is asked by the program's own question.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    view_ = new QPushButton(QStringLiteral("View (F5)"), this);
    view_->setObjectName(QStringLiteral("view"));
    view_->setAutoDefault(false);
    if (auto* box = findChild<QDialogButtonBox*>()) box->addButton(view_, QDialogButtonBox::ActionRole);
    connect(view_, &QPushButton::clicked, this, &FileDialog::viewSelectedFile);
    // The filter sits on the whole application, so it sees key presses of every window;
    // eventFilter keeps to this dialog through ownsWidget.
    qApp->installEventFilter(this);
}

bool FileDialog::eventFilter(QObject* watched, QEvent* event)
{
    // F5 wherever the focus is in the dialog (its name field takes every
    // key for itself, so the dialog looks before its children do).
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier && widget && ownsWidget(widget)) {
            // The name-completion list is a window of its own: it goes, and
            // the name as typed is shown.
            for (QCompleter* c : findChildren<QCompleter*>())
                if (c->popup() && c->popup()->isVisible()) c->popup()->hide();
            viewSelectedFile();
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

bool FileDialog::ownsWidget(const QWidget* widget) const
{
    if (widget->window() == this) return true;
    for (const QCompleter* c : findChildren<QCompleter*>()) {
        const QWidget* popup = c->popup();
        if (popup && (popup == widget || popup->isAncestorOf(widget))) return true;
    }
    return false;
}

FileDialog::~FileDialog()
{
    if (gRunning == this) gRunning = nullptr;
    // The viewer belongs to the dialog that opened it.
    if (SlotInUse(kViewerSlot)) DestroyDocument(kViewerSlot);
}

FileDialog* FileDialog::Running()
{
    return gRunning;
}

std::string FileDialog::nameToView() const
{
    const QLineEdit* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const std::string text = field ? field->text().trimmed().toStdString() : std::string();
    // No name, or a pattern: nothing to show.
    if (text.empty() || isPattern(text)) return {};
    if (!text.empty() && text.front() == '/') return text;
    // A relative name is joined to the folder the dialog shows: "notes.txt" shown in /home/u gives
    // /home/u/notes.txt.
    return JoinPath(directory().absolutePath().toStdString(), text);
}

void FileDialog::viewSelectedFile()
{
    const std::string name = nameToView();
    if (name.empty()) {
        shell().beep(1000, 100);
        return;
    }
    if (SlotInUse(kViewerSlot)) ReplaceDocument(kViewerSlot, name);
    else OpenDocumentWindow(NewDocumentRecord(kViewerSlot, -1), name, false);
}

void FileDialog::done(int result)
{
    // Accepting and cancelling both pass here, so the viewer does not outlive the dialog's run.
    if (SlotInUse(kViewerSlot)) DestroyDocument(kViewerSlot);
    QFileDialog::done(result);
}

std::string FileDialog::run()
{
    FileDialogData& data = TheFileDialogData();
    if (!data.prepared) {
        // A fresh start keeps a preset name (the pattern AskLoadName was given), else uses "*"
        // followed by the default extension text; later runs reuse the last chosen name until
        // prepared is cleared again.
        data.fullName = data.presetName ? data.fullName : "*" + defaultExtensionText();
        data.presetName = false;
        data.prepared = true;
    }
    std::string start = data.fullName;
    // A name without a slash is made a full path first, so that DirName yields a folder to show.
    if (start.find('/') == std::string::npos) FullPathName(start, start);
    const std::string base = BaseName(start);
    setDirectory(QString::fromStdString(DirName(start)));
    // A base holding "*" or "?" becomes the name filter, so "*.c" lists only such files; any other
    // base is preselected in the name field.
    if (isPattern(base)) setNameFilter(QString::fromStdString(base));
    else selectFile(QString::fromStdString(base));

    QPointer<FileDialog> guard(this);
    gRunning = this;
    const int result = exec();
    // When the dialog was deleted during exec (with its owner), nothing of this object is touched
    // and the run counts as cancelled.
    if (!guard) return {};
    gRunning = nullptr;
    if (result != QDialog::Accepted || selectedFiles().isEmpty()) return {};
    // The first selected file, completed by WithDefaultExtension, is both returned and kept as the
    // next dialog's starting name.
    const std::string chosen = WithDefaultExtension(selectedFiles().first().toStdString());
    data.fullName = chosen;
    return chosen;
}

std::string AskLoadName(int slot, const std::string& title, const std::string& pattern)
{
    if (!pattern.empty()) {
        // A given pattern forces the next run to start fresh from it; with none, the last chosen
        // name is reused.
        TheFileDialogData().fullName = pattern;
        TheFileDialogData().presetName = true;
        TheFileDialogData().prepared = false;
    }
    QPointer<FileDialog> dialog = new FileDialog(slot, FrameAt(slot), QString::fromStdString(title));
    const std::string name = dialog->run();
    delete dialog.data();
    focusEditWindow(slot);
    return name;
}

std::string AskSaveName(int slot, const std::string& title, const std::string& initialName)
{
    FileDialogData& data = TheFileDialogData();
    if (!initialName.empty()) {
        // Setting prepared skips run's fresh-pattern step, so the save dialog starts from exactly
        // this name; an empty initialName keeps the last one.
        data.fullName = initialName;
        data.prepared = true;
    }
    QPointer<FileDialog> dialog = new FileDialog(slot, FrameAt(slot), QString::fromStdString(title));
    const std::string name = dialog->run();
    delete dialog.data();
    focusEditWindow(slot);
    return name;
}

namespace {
const ResetRegistration kReset{kLayerApp, [] { TheFileDialogData() = FileDialogData{}; }};
}  // namespace

}  // namespace tev
