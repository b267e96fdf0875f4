// The file and window commands of the dispatcher that need windows:
// saving, closing, opening and switching documents.
#pragma once

#include <cstdint>
#include <vector>

namespace tev {

// Registers SaveText, SaveAs, SaveAndQuit, Quit, LoadFile,
// LoadFileInSameBuffer, NewFile, NextFile and PrevFile with the dispatcher,
// and the argument dialogs of every command that asks for its argument.
void RegisterFileCommands();
// Takes the registrations back (tests).
void UnregisterFileCommands();

// The argument dialog of the command's row (a file name as a text item,
// the find texts and options, a number ...). False when cancelled or for a
// command without a dialog.
bool AskCommandArgument(int slot, std::int32_t id, std::vector<unsigned char>& argument);

// Closes a document's window through its close request, as a queued call
// (a command never closes the window whose handler is running).
void PostCloseDocument(int slot);

// Gives the focus to the next (+1) or previous (-1) open document after
// `slot`, going round; itself when it is the only one.
void ActivateNeighbour(int slot, int direction);

}  // namespace tev
