// The macro commands of the desktop program: recording and playback with
// the "Rec" mark in every status line, the Save macro dialog that names
// the last recording, the Macro maintenance dialog (rename, delete, export
// as a key binding file) and the items of the named macros at the end of
// every frame's Macro menu, which play them.
#pragma once

#include <functional>
#include <string>

#include <QListWidget>
#include <QLineEdit>

#include "app/gui/AppDialog.h"
#include "app/gui/MenuTree.h"

namespace tev {

class MainFrame;

// Registers RecordMacro, PlayMacro, SaveMacro and EditMacros (with the
// recorder); the unregister removes them.
void RegisterMacroCommands();
void UnregisterMacroCommands();

// Makes the frame's Macro menu end with one item per named macro, in index
// order, showing its name; choosing one plays that macro in the frame's
// document. The frame's status line shows "Rec" while a recording runs.
void AddMacroItems(MainFrame& frame);
void RefreshAllMacroItems();
// What the Macro menu's states follow: Record macro is ticked while a
// recording runs; Play macro is greyed then and while the macro it would
// play is empty.
MacroMenuState CurrentMacroMenuState();
// The object name of the item of named macro `index` ("macroItem<index>").
QString MacroItemName(int index);
// Plays named macro `index` in the slot's document, as its menu item does.
void PlayNamedMacro(int slot, std::size_t index);

class SaveMacroDialog : public AppDialog {
    Q_OBJECT

public:
    SaveMacroDialog(int slot, QWidget* owner);
    QLineEdit* nameField() const { return name_; }
    // OK: names the recording and makes a new recording slot.
    void accept() override;

private:
    QLineEdit* name_;
};

class MacroMaintenanceDialog : public AppDialog {
    Q_OBJECT

public:
    MacroMaintenanceDialog(int slot, QWidget* owner);
    QListWidget* list() const { return list_; }
    QLineEdit* nameField() const { return name_; }
    void renameSelected();
    void deleteSelected();
    void exportSelected();

private:
    void fillList();
    // The selected list item's row (item i is macro i), -1 for none.
    int selectedRow() const;
    void showSelectedName();
    QListWidget* list_;
    QLineEdit* name_;
};

// Where Save... writes the export; by default a file dialog titled "Save
// macro as KBD-file" (empty: cancelled). Tests put their own.
using ExportNameSource = std::function<std::string(int slot, QWidget* owner, const std::string& suggested)>;
void SetExportNameSource(ExportNameSource source);

}  // namespace tev
