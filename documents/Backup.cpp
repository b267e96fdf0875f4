/*
 * Derives backup names from the settings and copies a file to its backup before a save replaces
 * it. MakeBackup takes the name from BackupName, which applies EncodedBackupPath to the file's
 * full path when a backup folder is set. It then resolves links and copies the target, making the
 * folder first if needed.
 */
#include "documents/Backup.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

namespace tev {

std::string EncodedBackupPath(const std::string& fullPath)
{
    std::string encoded;
    encoded.reserve(fullPath.size() + 16);
    for (const char c : fullPath) {
        // Escaping "%" as well keeps the encoding reversible: "/d1/x.c" becomes "%2Fd1%2Fx.c".
        if (c == '%') encoded += "%25";
        else if (c == '/') encoded += "%2F";
        else encoded += c;
    }
    // Room for ".BAK" and the temporary names of a save (".NAME.tev-...").
    constexpr std::size_t kLongest = 200;
    if (encoded.size() <= kLongest) return encoded;
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Each byte is XORed in, then the value is multiplied by the prime.
    for (const char c : fullPath) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    // Sixteen hex digits and "%" make 17 characters, so the result is exactly 200: the hash, then
    // the last 183 encoded bytes.
    return std::string(hex) + "%" + encoded.substr(encoded.size() - (kLongest - 17));
}

std::string BackupName(const std::string& fileName)
{
    const std::string backupPath = CurrentSettings().BackupPath.str();
    if (backupPath.empty()) return fileName + ".BAK";
    std::string full;
    // A path that cannot be made full is encoded as given.
    if (FullPathName(fileName, full) != 0) full = fileName;
    std::string name = JoinPath(backupPath, EncodedBackupPath(full));
    if (CurrentSettings().BackupExtBak) name += ".BAK";
    return name;
}

BackupOutcome MakeBackup(const std::string& fileName)
{
    BackupOutcome out;
    if (!CurrentSettings().CreateBackup) return out;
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
    // The folder is made only when a copy is about to go into it.
    if (const std::string folder = CurrentSettings().BackupPath.str(); !folder.empty()) {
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
