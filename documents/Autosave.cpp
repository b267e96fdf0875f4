#include "documents/Autosave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "core/BufferWatcher.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace tev {

namespace {

std::function<std::string()> gNameSource;

std::string nextAutosaveName()
{
    if (gNameSource) return gNameSource();
    static std::mt19937 rng{std::random_device{}()};
    char name[16];
    std::snprintf(name, sizeof name, "%08X.ASV", static_cast<unsigned>(rng()));
    return name;
}

}  // namespace

std::string AutosaveDirectory()
{
    std::string dir = gSettings.AutosavePath.str();
    return dir.empty() ? StateDir() : dir;
}

int CreateAutosaveFile(DocumentRecord& record)
{
    record.autosaveName.clear();
    if (record.slot == kViewerSlot || record.slot == kScratchSlot || gProgram.ReadOnlyMode) return 0;
    const std::string dir = AutosaveDirectory();
    int e = EnsureDirectory(dir);
    if (!e) {
        e = EEXIST;
        for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
            const std::string name = JoinPath(dir, nextAutosaveName());
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                e = errno;
                continue;
            }
            ::close(fd);
            record.autosaveName = name;
            return 1;
        }
    }
    // The folder may come from a profile made elsewhere: name it.
    const bool fromSettings = !gSettings.AutosavePath.empty();
    shell().beep(1000, 100);
    shell().showMessage(record.hasWindow ? record.slot : -1, "Autosave error:",
                        "No autosave file can be made in " + dir +
                            (fromSettings ? " (the autosave path of the settings)" : "") + ": " + FileErrorText(e) + ".",
                        MessageIcon::Error);
    return 0;
}

void DeleteAutosaveFile(DocumentRecord& record)
{
    if (gProgram.ReadOnlyMode || record.autosaveName.empty()) return;
    // unlink never removes a folder.
    ::unlink(record.autosaveName.c_str());
    record.autosaveName.clear();
}

namespace {

// The old text's autosave file goes with it, whoever empties the buffer.
class AutosaveWatcher : public BufferWatcher {
public:
    explicit AutosaveWatcher(int slot) : slot_(slot) {}
    void emptied(EditBuffer&) override
    {
        if (DocumentRecord* r = DocumentAt(slot_)) DeleteAutosaveFile(*r);
    }

private:
    int slot_;
};

}  // namespace

void WatchForAutosave(EditBuffer& buffer, int slot)
{
    if (slot < 0 || slot >= kViewerSlot) return;
    AddWatcher(buffer, std::make_shared<AutosaveWatcher>(slot));
}

int AutosaveSweep()
{
    int written = 0;
    for (int slot = 0; slot < kUserSlotCount; ++slot) {
        DocumentRecord* r = DocumentAt(slot);
        EditBuffer* b = BufferAt(slot);
        if (!r || !b || IsDocumentBusy(*r, *b) || r->autosaveName.empty()) continue;
        std::unique_lock<std::recursive_mutex> g(b->lock, std::try_to_lock);
        if (!g.owns_lock() || !b->modified) continue;
        written += SaveDocument(*r, *b, r->autosaveName, true);
    }
    return written;
}

void SetAutosaveNameSource(std::function<std::string()> next)
{
    gNameSource = std::move(next);
}

int AutosaveIntervalMs()
{
    return std::clamp<int>(gSettings.AutosaveSeconds, 2, 600) * 1000;
}

}  // namespace tev
