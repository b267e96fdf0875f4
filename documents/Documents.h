// The life of a document: opening it in a slot, loading another file into
// it, its title, the question before closing, and destroying it. Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "documents/DocumentTable.h"

namespace tev {

// Takes a fresh record into its slot, creates its window and starts
// loading `name` (or, for a name with "*" or "?" that names no file,
// lets the window ask for a file). `unnamed` opens a new document that has
// no file name of its own.
void OpenDocumentWindow(std::unique_ptr<DocumentRecord> record, const std::string& name, bool unnamed);
// The window-less scratch document (slot 26): a buffer and a record; the
// caller loads files into it with ReadFileIntoBuffer.
void OpenScratchDocument(std::unique_ptr<DocumentRecord> record, const std::string& name, bool unnamed);
// Loads another file into an open document; the caller has asked whether
// to save the old text.
void ReplaceDocument(int slot, const std::string& name);

// Expands the file name to its full path and sets the window title
// "Tev - name" ("<New file>" for an unnamed document).
void RefreshTitle(int slot);

// Called on the main thread when a load has ended: the window moves the
// cursor to the pending line and column (then reset to 1), the document
// joins the window list and its loadedSemaphore is posted.
void ReportLoaded(int slot);

// The one busy test of a document, asked by every entry point (keys,
// mouse, menus, toolbar, close, autosave, the batch mode) before it
// touches the text: the document is loading or choosing its file, or a
// worker runs on it (IsBufferBusy). An empty slot is not busy.
bool IsDocumentBusy(const DocumentRecord& r, const EditBuffer& b);
bool IsDocumentBusy(int slot);

// Return values of AskSaveChanges.
constexpr int kAnswerYes = 100;
constexpr int kAnswerNo = 101;
constexpr int kAnswerCancel = 2;
// kAnswerNo without a question when the document is not modified.
int AskSaveChanges(int slot);

// Return values of QueryCloseDocument.
constexpr int kCloseCancelled = -1;
constexpr int kCloseLast = -2;
constexpr int kCloseAllowed = 0;
int QueryCloseDocument(int slot);

// Frees the slot: cancels a running load, takes the document out of the
// window list, destroys its window and buffer and deletes its autosave
// file (not in read-only mode). freeRecord 0 keeps the record in the table.
void DestroyDocument(int slot, bool freeRecord = true);

// What became of a document's file since the last look, told once per
// change: nothing new (or back as it was loaded or saved), changed by
// another program, or deleted. Documents without a file of their own,
// and loading ones, have no news.
enum class DiskNews { None, Changed, Deleted };
DiskNews TakeDiskNews(DocumentRecord& r);

// Loads the document's file again in place, the cursor kept on its line
// and column (an unmodified document whose file another program changed).
void ReloadKeepingPlace(int slot);

// True when `name` is a pattern for the file dialog rather than a file.
bool IsFilePattern(const std::string& name);

}  // namespace tev
