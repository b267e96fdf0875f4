// Backup copies made before a file is saved over.
#pragma once

#include <string>

namespace tev {

// The backup name for a file by the settings. Every file has a name of
// its own, so no save loses another file's backup:
// - BackupPath empty: beside the file, its whole name and ".BAK"
//   ("top.c" -> "top.c.BAK"; "top.h" -> "top.h.BAK"). The whole name is
//   kept rather than the extension replaced, so that files differing only
//   in their extension never share one; ".BAK" rather than "~" because
//   the setting and earlier backups speak of .BAK files.
// - BackupPath set (a flat folder): the file's full path with "%" written
//   "%25" and "/" written "%2F" as one name, and ".BAK" when BackupExtBak
//   is on ("/d1/x.c" -> "%2Fd1%2Fx.c.BAK"). The encoding can be undone, so
//   two paths never give one name. A path whose encoding is too long for
//   a file name keeps its last part after a 64-bit hash of the whole.
std::string BackupName(const std::string& fileName);
// The flat name of a full path in a backup folder (see above).
std::string EncodedBackupPath(const std::string& fullPath);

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
