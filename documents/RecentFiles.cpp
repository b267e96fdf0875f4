/*
 * Moves a loaded named file's name to the top of the profile's recent-file list and then tells
 * every window's menu.
 */
#include "documents/RecentFiles.h"

#include "settings/Settings.h"
#include "documents/DocumentWindows.h"

namespace tev {

void UpdateRecentFiles(const std::string& name, bool named)
{
    auto& list = gProfile.FileList;
    if (named && !name.empty() && name.size() < list[0].capacity()) {
        int found = kRecentFileCount - 1;  // not found: the last entry drops
        for (int i = 0; i < kRecentFileCount; ++i) {
            if (list[static_cast<std::size_t>(i)].str() == name) {
                found = i;
                break;
            }
        }
        // Found at index 3: entries 0..2 move to 1..3 and the name goes in at 0. When it is not
        // found, every entry shifts and the last one is overwritten.
        for (int i = found; i > 0; --i) list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i) - 1];
        list[0].assign(name);
    }
    windows().recentFilesChanged();
}

}  // namespace tev
