#include "documents/Backup.h"

#include <cerrno>
#include <sys/stat.h>

#include "settings/Settings.h"
#include "documents/FileErrors.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

namespace tev {

std::string BackupName(const std::string& fileName)
{
    const std::string backupPath = gSettings.BackupPath.str();
    std::string name = backupPath.empty() ? fileName : JoinPath(backupPath, BaseName(fileName));
    if (backupPath.empty() || gSettings.BackupExtBak) {
        const std::size_t baseStart = name.size() - BaseName(name).size();
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > baseStart) name.resize(dot);
        name += ".BAK";
    }
    return name;
}

int MakeBackup(const DocumentRecord& record, const std::string& fileName)
{
    if (!gSettings.CreateBackup) return 1;
    // The backup is of the file the save replaces: the target of a link.
    std::string source;
    int e = ResolveSymlinks(fileName, source);
    if (!e) {
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return 1;  // a new file: nothing to keep
            e = errno;
        } else if (!S_ISREG(st.st_mode)) {
            return 1;  // the save itself refuses it and says why
        } else {
            e = CopyFileReplacing(source, BackupName(fileName));
        }
    }
    if (!e) return 1;
    ShowFileError(record.hasWindow ? record.slot : -1, "Couldn't create backup:", e);
    return 0;
}

}  // namespace tev
