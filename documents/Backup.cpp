#include "documents/Backup.h"

#include <cerrno>
#include <sys/stat.h>

#include "settings/Settings.h"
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

BackupOutcome MakeBackup(const std::string& fileName)
{
    BackupOutcome out;
    if (!gSettings.CreateBackup) return out;
    out.name = BackupName(fileName);
    // The backup is of the file the save replaces: the target of a link.
    std::string source;
    if ((out.error = ResolveSymlinks(fileName, source))) return out;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return out;  // a new file: nothing to keep
        out.error = errno;
        return out;
    }
    if (!S_ISREG(st.st_mode)) return out;  // the save itself refuses it and says why
    if (const std::string folder = gSettings.BackupPath.str(); !folder.empty()) {
        if ((out.error = EnsureDirectory(folder, 0700))) {
            out.folder = folder;
            return out;
        }
    }
    out.error = CopyFileReplacing(source, out.name);
    out.made = out.error == 0;
    return out;
}

}  // namespace tev
