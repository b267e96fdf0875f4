// Writing a document's text to disk: the ordinary save (with a backup of
// the previous file), Save As with its overwrite question, and the
// autosave write.
//
// The text is written byte for byte into a temporary file beside the
// target and renamed over it (platform/SafeFile.h), so a crash, a full
// disk or any other failure leaves the old file whole; a failure is
// reported and the document stays modified. Saving to a symbolic link
// writes to the file it points to.
#pragma once

#include <string>

#include "core/EditBuffer.h"
#include "documents/DocumentTable.h"

namespace tev {

// Saves the text under `name`. An ordinary save of an unnamed document, or
// of one that did not load completely, runs Save As instead. Returns 1
// when the whole text was written, else 0 (also in read-only mode).
// An ordinary save clears the modified mark; an autosave leaves it.
int SaveDocument(DocumentRecord& record, EditBuffer& b, const std::string& name, bool autosave);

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
