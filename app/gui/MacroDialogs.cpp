/*
 * Connects the macro commands to their dialogs and to the named-macro items of each frame's Macro
 * menu. RegisterMacroCommands sets handlers that start or stop recording, play the current macro,
 * or open the Save macro and Macro maintenance dialogs. Those dialogs change the store through
 * NameRecording, RenameMacro and DeleteMacro and then call RefreshAllMacroItems, so every frame's
 * menu again matches the store. gDialogOpen allows one macro dialog at a time across all windows,
 * and gExportNames can replace the way an export file name is asked for. Both are cleared by the
 * app-layer reset.
 */
#include "app/gui/MacroDialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "app/gui/HelpWindow.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MainFrame.h"
#include "view/gui/DocumentView.h"
#include "view/gui/StatusBar.h"
#include "text/EditBuffer.h"
#include "commands/Dispatcher.h"
#include "documents/Documents.h"
#include "keys/MacroExport.h"
#include "keys/Macros.h"
#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"

namespace tev {

namespace {

constexpr int kRecordMacroItem = 315;
// Each added item carries its macro index, and the separator carries -1, so the next rebuild can
// find them and delete them.
const char* const kMacroItemMark = "tevMacroItem";

// One macro dialog at a time, whichever window opened it.
bool gDialogOpen = false;
ExportNameSource gExportNames;

QString qt(const std::string& s)
{
    // Converted with explicit lengths, so the whole string is passed, whatever bytes it holds.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void showRecordingState()
{
    // Every table slot with a frame, view and status bar gets the same indicator, so all windows
    // agree on whether recording is on.
    for (int s = 0; s < kTableSlotCount; ++s)
        if (MainFrame* f = FrameAt(s); f && f->view() && f->view()->statusBar())
            f->view()->statusBar()->setRecording(Macros().recording);
}

// Clears the flag on every way out of the dialog run, including an exception.
class DialogOpen {
public:
    DialogOpen() { gDialogOpen = true; }
    ~DialogOpen() { gDialogOpen = false; }
    DialogOpen(const DialogOpen&) = delete;
    DialogOpen& operator=(const DialogOpen&) = delete;
};

template <class Dialog>
CommandStatus runMacroDialog(EditBuffer& b, CommandId id)
{
    // Recording stops before the check below, so even a refused second dialog still ends the
    // recording.
    StopRecording(id);
    showRecordingState();
    if (gDialogOpen) return CommandStatus::Done;
    const DialogOpen open;
    // The flag stays set for the whole modal run, and a second request made meanwhile returns Done
    // without a dialog.
    AppDialog::RunModal(new Dialog(b.slot, FrameAt(b.slot)), QDialog::Rejected);
    return CommandStatus::Done;
}

void playNamed(int slot, std::size_t index)
{
    // The document is looked up when the item is chosen, so a slot that has closed or is busy
    // since the menu was built plays nothing.
    EditBuffer* b = BufferAt(slot);
    const DocumentRecord* r = DocumentAt(slot);
    if (!b || !r || IsDocumentBusy(slot)) return;
    // The recording holds what the user asked for; a played named macro
    // cannot be recorded as a step, so the recording ends first.
    StopRecording(cmd::PlayMacro);
    showRecordingState();
    // The buffer's recursive lock is held for the whole playback.
    std::lock_guard<std::recursive_mutex> g(b->lock);
    PlayMacroAt(*b, index);
}

std::string defaultExportName(int slot, QWidget*, const std::string& suggested)
{
    return AskSaveName(slot, "Save macro as KBD-file", suggested);
}

}  // namespace

void PlayNamedMacro(int slot, std::size_t index)
{
    playNamed(slot, index);
}

MacroMenuState CurrentMacroMenuState()
{
    const MacroStore& s = Macros();
    // The second value is true when the current index is outside the store or its macro has no
    // steps.
    return MacroMenuState{s.recording, s.currentMacro >= s.macros.size() || s.macros[s.currentMacro].steps.empty()};
}

QString MacroItemName(int index)
{
    return QStringLiteral("macroItem%1").arg(index);
}

void AddMacroItems(MainFrame& frame)
{
    // The Macro menu is the one that holds the Record macro item.
    if (frame.view() && frame.view()->statusBar()) frame.view()->statusBar()->setRecording(Macros().recording);
    QAction* record = frame.action(kRecordMacroItem);
    // The Macro menu is found as the parent of the Record macro action; a frame without that
    // action gets no items.
    auto* menu = record ? qobject_cast<QMenu*>(record->parent()) : nullptr;
    if (!menu) return;
    for (QAction* a : menu->actions())
        if (a->property(kMacroItemMark).isValid()) delete a;  // never called from one of these items
    const MacroStore& store = Macros();
    // With no named macros there is no separator either, and the items removed above are all that
    // happens.
    if (store.namedCount() == 0) return;
    QAction* separator = menu->addSeparator();
    separator->setProperty(kMacroItemMark, -1);
    const int slot = frame.slot();
    for (std::size_t i = 0; i < store.namedCount(); ++i) {
        // The name as it stands: no accelerator is taken from it.
        QString text = qt(store.macros[i].name);
        // Each '&' is doubled, so "A&B" shows as written and no accelerator is made from it.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu->addAction(text);
        a->setObjectName(MacroItemName(static_cast<int>(i)));
        a->setProperty(kMacroItemMark, static_cast<int>(i));
        // The slot and index are fixed when the item is made, so any change to the named macros
        // needs a rebuild before the items are right again.
        QObject::connect(a, &QAction::triggered, [slot, i] { playNamed(slot, i); });
    }
}

void RefreshAllMacroItems()
{
    for (int s = 0; s < kTableSlotCount; ++s)
        if (MainFrame* f = FrameAt(s)) AddMacroItems(*f);
}

void SetExportNameSource(ExportNameSource source)
{
    gExportNames = std::move(source);
}

SaveMacroDialog::SaveMacroDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    setWindowTitle(QStringLiteral("Save macro"));
    setObjectName(QStringLiteral("saveMacroDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Macro name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("macroName"));
    name_->setMaxLength(49);
    label->setBuddy(name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    AddHelpButton(buttons, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveMacroDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(name_);
    layout->addWidget(buttons);
}

void SaveMacroDialog::accept()
{
    // The menus are rebuilt before the dialog closes, so the new name is already listed when
    // control returns.
    NameRecording(utf8(name_->text()));
    RefreshAllMacroItems();
    QDialog::accept();
}

MacroMaintenanceDialog::MacroMaintenanceDialog(int slot, QWidget* owner) : AppDialog(slot, owner)
{
    setWindowTitle(QStringLiteral("Macro maintenance"));
    setObjectName(QStringLiteral("macroMaintenanceDialog"));
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("macroList"));
    auto* label = new QLabel(QStringLiteral("&Name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("macroName"));
    name_->setMaxLength(static_cast<int>(kMaxMacroNameLength));
    label->setBuddy(name_);
    auto* rename = new QPushButton(QStringLiteral("&Rename"), this);
    auto* remove = new QPushButton(QStringLiteral("&Delete..."), this);
    auto* save = new QPushButton(QStringLiteral("&Save..."), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    rename->setObjectName(QStringLiteral("rename"));
    remove->setObjectName(QStringLiteral("delete"));
    save->setObjectName(QStringLiteral("save"));
    ok->setDefault(true);
    grid->addWidget(list_, 0, 0, 4, 1);
    grid->addWidget(rename, 0, 1);
    grid->addWidget(remove, 1, 1);
    grid->addWidget(save, 2, 1);
    grid->addWidget(label, 4, 0);
    grid->addWidget(name_, 5, 0);
    grid->addWidget(ok, 5, 1);
    grid->addWidget(MakeHelpButton(this), 6, 1);
    // The field shows the selected item's own text: while an item is
    // being removed the rows of the list and of the store differ.
    connect(list_, &QListWidget::itemSelectionChanged, this, &MacroMaintenanceDialog::showSelectedName);
    connect(rename, &QPushButton::clicked, this, &MacroMaintenanceDialog::renameSelected);
    connect(remove, &QPushButton::clicked, this, &MacroMaintenanceDialog::deleteSelected);
    connect(save, &QPushButton::clicked, this, &MacroMaintenanceDialog::exportSelected);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    fillList();
}

void MacroMaintenanceDialog::fillList()
{
    list_->clear();
    for (std::size_t i = 0; i < Macros().namedCount(); ++i) list_->addItem(qt(Macros().macros[i].name));
}

int MacroMaintenanceDialog::selectedRow() const
{
    const QList<QListWidgetItem*> items = list_->selectedItems();
    // -1 unless exactly one item is selected.
    return items.size() == 1 ? list_->row(items.front()) : -1;
}

void MacroMaintenanceDialog::showSelectedName()
{
    const int row = selectedRow();
    name_->setText(row >= 0 ? list_->item(row)->text() : QString());
}

void MacroMaintenanceDialog::renameSelected()
{
    const int row = selectedRow();
    // Checked against the store as well as the list, since the two can differ in length.
    if (row < 0 || static_cast<std::size_t>(row) >= Macros().namedCount()) return;
    RenameMacro(static_cast<std::size_t>(row), utf8(name_->text()));
    // The text is read back from the store, so the list shows the name as RenameMacro kept it and
    // not as it was typed.
    list_->item(row)->setText(qt(Macros().macros[static_cast<std::size_t>(row)].name));
    RefreshAllMacroItems();
}

void MacroMaintenanceDialog::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= Macros().namedCount()) return;
    // Any answer other than Yes leaves both the list and the store as they were.
    if (shell().ask(slot(), "Delete macro", "Do you want to delete the macro?", QuestionButtons::YesNo) != Answer::Yes)
        return;
    // The list row goes first and the store's entry second, at the same row, so the two stay in
    // the same order afterwards.
    delete list_->takeItem(row);
    DeleteMacro(static_cast<std::size_t>(row));
    // Nothing is chosen after a deletion: the next Rename or Delete needs a
    // choice of its own.
    list_->clearSelection();
    list_->setCurrentRow(-1, QItemSelectionModel::Clear);
    showSelectedName();
    RefreshAllMacroItems();
}

void MacroMaintenanceDialog::exportSelected()
{
    const int row = selectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= Macros().namedCount()) return;
    // A copy, so the export works on the macro as it was when Save was chosen.
    const RecordedMacro macro = Macros().macros[static_cast<std::size_t>(row)];
    // A source set through SetExportNameSource is used when there is one; otherwise the user is
    // asked for a save name. The temporary bound to the reference lives to the end of this
    // function.
    const ExportNameSource& source = gExportNames ? gExportNames : ExportNameSource(defaultExportName);
    std::string path = source(slot(), this, ExportMacroText(macro).name + ".kbd");
    if (path.empty()) return;
    // A name without an extension gets the key binding files' one.
    if (BaseName(path).find('.') == std::string::npos) path += ".kbd";
    MacroExport result;
    // A nonzero result is an errno value, and it is shown through strerror with the path.
    if (const int error = ExportMacroAsKbd(macro, path, result); error != 0) {
        shell().showMessage(slot(), "File error", "Could not open file " + path + ": " + std::strerror(error),
                            MessageIcon::Error);
        return;
    }
    // The file is written even when parts are left out; the warning lists each of those parts on a
    // line of its own.
    if (!result.leftOut.empty()) {
        std::string text = "The macro was written to " + path + " as \"" + result.name + "\", but not all of it:";
        for (const std::string& line : result.leftOut) text += "\n" + line;
        shell().showMessage(slot(), "Save macro as KBD-file", text, MessageIcon::Warning);
    }
}

void RegisterMacroCommands()
{
    InstallMacroCommands();
    SetCommandHandler(cmd::RecordMacro, [](EditBuffer&, const CommandCall&) {
        ToggleRecording();
        showRecordingState();
        return CommandStatus::Done;
    });
    // Recording is ended first, so playing the current macro is never recorded into it; the
    // handler returns the playback's own status.
    SetCommandHandler(cmd::PlayMacro, [](EditBuffer& b, const CommandCall&) {
        StopRecording(cmd::PlayMacro);
        showRecordingState();
        return PlayMacroAt(b, Macros().currentMacro);
    });
    SetCommandHandler(cmd::SaveMacro, [](EditBuffer& b, const CommandCall&) {
        return runMacroDialog<SaveMacroDialog>(b, cmd::SaveMacro);
    });
    SetCommandHandler(cmd::EditMacros, [](EditBuffer& b, const CommandCall&) {
        return runMacroDialog<MacroMaintenanceDialog>(b, cmd::EditMacros);
    });
}

void UnregisterMacroCommands()
{
    UninstallMacroCommands();
    SetCommandHandler(cmd::SaveMacro, nullptr);
    SetCommandHandler(cmd::EditMacros, nullptr);
}

namespace {
// Resets the one-dialog flag and drops any custom export name source when the application layer is
// reset.
const ResetRegistration kReset{kLayerApp, [] {
    gDialogOpen = false;
    gExportNames = nullptr;
}};
}  // namespace

}  // namespace tev
