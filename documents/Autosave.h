// Autosave files: every open user document has one, from its load until
// it is closed, so that a crash leaves the last autosaved text behind.
//
// Names are eight hexadecimal digits and ".ASV" in the autosave folder
// (the AutosavePath setting, or the state folder of this run when it is
// empty; start-up leaves it empty unless the user chose one). Each
// file is created exclusively with mode 0600: a name that exists already
// (perhaps the only copy of a text from a crash) is never reused, and a
// copy of a private file is never readable by others.
//
// The sweep runs on the main thread from the window's timer, between
// other messages: nothing can close a document while it runs, so it
// needs no semaphore and never waits for anyone.
#pragma once

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/DocumentTable.h"

namespace tev {

// The folder autosave files go to.
std::string AutosaveDirectory();
// Gives the document a new, empty autosave file. The viewer and
// read-only mode have none. Returns 1 when a file was made.
int CreateAutosaveFile(DocumentRecord& record);
// Deletes the document's autosave file (a file only, never a folder) and
// forgets its name; nothing in read-only mode.
void DeleteAutosaveFile(DocumentRecord& record);

// Registers the watcher that deletes the document's autosave file when its
// buffer is emptied for another file; user documents only (the viewer and
// the scratch document have no autosave file).
void WatchForAutosave(EditBuffer& buffer, int slot);

// Writes every modified user document that is not loading to its
// autosave file; the modified marks stay. A document whose buffer another
// thread holds is left for the next sweep. Returns the number written.
int AutosaveSweep();
// Milliseconds between sweeps: AutosaveSeconds kept within 2-600.
int AutosaveIntervalMs();

// The end of a session and the start after it. Each autosave write also
// writes an index entry beside the file ("1A2B3C4D.ASV.idx": the writer's
// process id and the document's file name), so that a later start can
// tell which document an autosave holds and whether the run that wrote
// it has ended. A session ended by a signal or by the desktop keeps the
// autosave files of its modified documents; the next start offers them.
struct UnsavedAutosave {
    std::string autosaveFile;  // the .ASV
    std::string document;      // the document's file name
    bool named = true;         // false: a new document without a file name
    std::int64_t size = 0;
    std::int64_t time = 0;     // when it was written (seconds since 1970)
};

// The text of an index entry, and reading one back (false for anything
// else; the file name is the rest of the text, so it may hold any byte).
std::string AutosaveIndexText(long pid, bool named, const std::string& document);
bool ParseAutosaveIndex(const std::string& text, long& pid, UnsavedAutosave& out);

// Writes the document's index entry (after its autosave file was written).
void WriteAutosaveIndex(const DocumentRecord& record);
// Autosaves every modified user document now (also one that a quicker
// sweep would pass over while another thread holds it: it waits) and
// keeps its autosave file when the document is destroyed afterwards.
// Returns the number of documents whose text could not be written.
int AutosaveForSessionEnd();
// The autosaves of runs that have ended, oldest first.
std::vector<UnsavedAutosave> FindUnsavedAutosaves();
// Deletes an autosave and its index entry.
void DiscardAutosave(const UnsavedAutosave& autosave);
// Opens a window for the autosave's document holding the autosaved text
// (modified, undo gives the file's text back); the old autosave goes once
// the text is in the new document's own autosave file.
void RecoverAutosave(const UnsavedAutosave& autosave);
// Called when a document's load has ended: a recovery puts its text in.
void ApplyRecovery(int slot);

// Replaces the source of candidate names ("1A2B3C4D.ASV"); null restores
// the random one. Tests use it to offer a name that is taken.
void SetAutosaveNameSource(std::function<std::string()> next);

}  // namespace tev
