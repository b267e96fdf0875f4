// Backup copies made before a file is saved over.
#pragma once

#include <string>

namespace tev {

// The backup name for a file by the settings: in BackupPath when it is
// set, else beside the file; the extension replaced by ".BAK" (appended
// when there is none) when BackupPath is empty or BackupExtBak is on. Only
// a dot inside the file's own name starts an extension, and not one at
// its start (".profile" has none).
std::string BackupName(const std::string& fileName);

struct BackupOutcome {
    int error = 0;         // 0: made, not wanted, or nothing to keep
    bool made = false;     // a copy of the file now lies at `name`
    std::string name;      // the backup's name (also when it failed)
    std::string folder;    // set when the failure was making BackupPath
};

// Copies the file that a save of `fileName` replaces to its backup name,
// keeping its mode, and makes it durable. A BackupPath folder that is
// missing is created (mode 0700, it may hold copies of private files).
// No backup is wanted when CreateBackup is off; a file that does not exist
// yet has nothing to keep. Shows nothing: the save decides what a failure
// means.
BackupOutcome MakeBackup(const std::string& fileName);

}  // namespace tev
