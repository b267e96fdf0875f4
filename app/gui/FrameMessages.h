// What worker threads ask of the windows, as calls queued on the main
// thread (posted: the caller goes on; sent: the caller waits). They name
// the document by its slot and look it up when they run, so a document
// closed in between is simply not there any more.
#pragma once

#include <cstdint>
#include <string>

#include "commands/CommandTable.h"

namespace tev {

// Opens what a command string names, as ProcessCommandString does, except
// that a folder among the names is reported by its name and gets no
// window; a string whose names were all folders opens nothing, not even
// an empty document.
void OpenCommandString(const std::string& commands, int requestingSlot);
// A command string received from another start: opened by the program,
// not by a window, so it is never lost with a window that closes before
// it runs. `slot` is the window it came through (the parent of the new
// documents while that slot is open).
void PostPipeCommand(const std::string& commands, int slot);
// From the single-instance server's thread: asks the main thread whether
// it takes a command string handed over by a second start (a window is
// open to be its parent and a slot is free for each of its files) and,
// when it does, opens it
// there. Waits at most `waitMs` for the answer; false when it did not
// come in time, and the string is then never opened here (the second start
// opens it itself).
bool OfferHandedOverCommands(const std::string& commands, int waitMs = 10000);
// Runs a request on a document on the main thread and waits for it (its
// block is borrowed until then); nothing when the slot is not open by
// then. Never call it on the main thread while that waits for this thread.
void SendRunCommand(int slot, const CommandRequest& request);
// Opens the viewer (slot 25) on an empty document, unless it is open.
void SendOpenViewer();

}  // namespace tev
