/*
 * Carries requests from other threads onto the main thread through the shell's post, where the
 * caller goes on, and send, where the caller waits. OpenCommandString drops the names that are
 * folders from a parsed command string and hands the rest to ProcessCommandRequest.
 * PostPipeCommand and OfferHandedOverCommands both end in that call. OfferHandedOverCommands
 * shares a Decision with its posted call and waits for it for a limited time; the abandoned flag
 * settles which side wins when that time runs out.
 */
#include "app/gui/FrameMessages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/CommandString.h"
#include "commands/Dispatcher.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "settings/ProgramState.h"

namespace tev {

void OpenCommandString(const std::string& commands, int requestingSlot)
{
    CommandStringRequest request = ParseCommandString(commands);
    // The names are taken relative to the -D folders, each relative to the
    // one before, as ProcessCommandRequest will take them.
    std::string base = ".";
    // Each -D folder is joined to the base built so far, and an absolute folder starts the base
    // afresh: the folders "a", "/x" and "b" give /x joined with b.
    for (const std::string& dir : request.directories) base = dir[0] == '/' ? dir : JoinPath(base, dir);
    // Taken before the folders are dropped, so a string that named no files at all still reaches
    // ProcessCommandRequest.
    const bool named = !request.files.empty();
    std::erase_if(request.files, [&base](const std::string& item) {
        const std::string path = item[0] == '/' ? item : JoinPath(base, item);
        struct stat st {};
        // A name that cannot be stated is kept, and is left for ProcessCommandRequest to deal
        // with.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        shell().showMessage(-1, "File load error:", item + ": " + FileErrorText(EISDIR), MessageIcon::Error);
        return true;
    });
    if (named && request.files.empty()) return;
    ProcessCommandRequest(request, requestingSlot, kOpenNamed);
}

void PostPipeCommand(const std::string& commands, int slot)
{
    // The slot is checked when the posted call runs, so a window that closed in the meantime is
    // replaced by -2.
    shell().post([commands, slot] { OpenCommandString(commands, SlotInUse(slot) ? slot : -2); });
}

bool OfferHandedOverCommands(const std::string& commands, int waitMs)
{
    struct Decision {
        std::mutex m;
        std::condition_variable cv;
        bool decided = false;
        bool taken = false;
        bool abandoned = false;
    };
    // Shared, because on a timeout this function returns while the posted call may still run later
    // and use the state.
    auto d = std::make_shared<Decision>();
    shell().post([d, commands] {
        int slot = gProgram.LastActiveSlot;
        if (slot < 0 || !SlotInUse(slot)) {
            slot = -1;
            for (int s = kUserSlotCount - 1; s >= 0; --s)
                if (SlotInUse(s)) {
                    slot = s;
                    break;
                }
            gProgram.LastActiveSlot = slot;
        }
        // Taken only when every file fits: the second start opens what is
        // refused itself, so a file that fits nowhere here is never dropped.
        int free = 0;
        for (int s = 0; s < kUserSlotCount; ++s) free += SlotInUse(s) ? 0 : 1;
        // A string that names no files still needs one free slot; three files with two free slots
        // are refused.
        const int needed = std::max<int>(1, static_cast<int>(ParseCommandString(commands).files.size()));
        {
            std::lock_guard<std::mutex> g(d->m);
            // Checked under the lock: once the waiting side has given up and returned false, the
            // string must not also be opened here.
            if (d->abandoned) return;
            d->taken = slot >= 0 && free >= needed;
            d->decided = true;
        }
        d->cv.notify_all();
        if (d->taken) OpenCommandString(commands, slot);
    });
    std::unique_lock<std::mutex> lk(d->m);
    if (!d->cv.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return d->decided; })) {
        d->abandoned = true;
        return false;
    }
    return d->taken;
}

void SendRunCommand(int slot, const CommandRequest& request)
{
    shell().send([slot, request] {
        EditBuffer* b = BufferAt(slot);
        if (!b) return;
        std::lock_guard lock(b->lock);
        RunCommand(*b, request);
    });
}

void SendOpenViewer()
{
    shell().send([] {
        if (SlotInUse(kViewerSlot)) return;
        OpenDocumentWindow(NewDocumentRecord(kViewerSlot, -1), kNoName, true);
    });
}

}  // namespace tev
