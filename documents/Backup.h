// Backup copies made before a file is saved over.
#pragma once

#include <string>

#include "documents/DocumentTable.h"

namespace tev {

// The backup name for a file by the settings: in BackupPath when it is
// set, else beside the file; the extension replaced by ".BAK" (appended
// when there is none) when BackupPath is empty or BackupExtBak is on. Only
// a dot inside the file's own name starts an extension, and not one at
// its start (".profile" has none).
std::string BackupName(const std::string& fileName);

// Copies the file that a save of `fileName` replaces to its backup name,
// keeping its mode. Returns 1 when done, when no backup is wanted or when
// there is no file yet; 0 after reporting a failure ("Couldn't create
// backup:"), which stops the save.
int MakeBackup(const DocumentRecord& record, const std::string& fileName);

}  // namespace tev
