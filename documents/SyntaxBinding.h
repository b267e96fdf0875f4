// Binding a document to the syntax definition its file name asks for.
#pragma once

#include <string>

namespace tev {

// Binds the definition for `fileName` (none when no ending matches or its
// file cannot be used) to the document in `slot`, and scans its text for
// multi-line ranges. Called when a document takes a file name: before its
// file is read, and when it is saved under a new name.
void BindDocumentSyntax(int slot, const std::string& fileName);

}  // namespace tev
