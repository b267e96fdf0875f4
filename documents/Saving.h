// Writing a document's text to disk: the ordinary save (with a backup of
// the previous file), Save As with its overwrite question, and the
// autosave write.
//
// The text is written byte for byte through platform/SafeFile.h: into a
// temporary file renamed over the target, or, where that would lose the
// file's identity (hard links, an owner that cannot be kept, a folder the
// user may not write), in place after the backup (or a temporary copy)
// was made durable. A crash, a full disk or any other failure leaves the
// old file whole; a failure is reported with its cause and the document
// stays modified. Saving to a symbolic link writes to the file it points
// to.
//
// A backup that cannot be made is a question in a window ("save without a
// backup?") and a failure without one: the file is then left untouched.
#pragma once

#include <string>

#include "text/EditBuffer.h"
#include "documents/Backup.h"
#include "documents/DocumentTable.h"
#include "platform/SafeFile.h"

namespace tev {

constexpr const char* kBackupErrorTitle = "Couldn't create backup:";

// Saves the text under `name`. An ordinary save of an unnamed document, or
// of one that did not load completely, runs Save As instead. Returns 1
// when the whole text was written, else 0 (also in read-only mode) with
// the message in record.fileError. An ordinary save clears the modified
// mark; an autosave leaves it.
int SaveDocument(DocumentRecord& record, EditBuffer& b, const std::string& name, bool autosave);

// The messages: a backup that could not be made, and a failed write
// (the error's text, and where the write went wrong when the text alone
// does not say).
std::string BackupFailureText(const BackupOutcome& backup);
std::string SaveFailureText(const std::string& name, int code, const ReplaceReport& report);

// The name prompt of Save As and of writing a block: the file dialog
// (through the window seam) with `title`; the default extension for a
// name without one; "File exists" asks before an existing file is
// overwritten ("~No" shows the dialog again). Returns 1 with the name in
// `chosen`, 0 when cancelled.
int AskSaveAsName(int slot, const std::string& title, std::string& chosen);

// Save As: asks for a name, makes the document named with it and saves.
// Returns SaveDocument's result, 0 when cancelled.
int SaveDocumentAs(int slot, const std::string& title = "Save file as");

// The default extension for a file name without a dot in its own name.
std::string WithDefaultExtension(const std::string& name);

}  // namespace tev
