#include "app/gui/FrameMessages.h"

#include <mutex>

#include "app/CommandString.h"
#include "core/Dispatcher.h"
#include "documents/Documents.h"
#include "platform/Shell.h"

namespace tev {

void PostPipeCommand(const std::string& commands, int slot)
{
    shell().post([commands, slot] { ProcessCommandString(commands, SlotInUse(slot) ? slot : -2, kOpenNamed); });
}

void SendRunCommand(int slot, CommandId id, std::int32_t p1, std::int32_t p2, std::int32_t p3)
{
    shell().send([=] {
        EditBuffer* b = BufferAt(slot);
        if (!b) return;
        std::lock_guard lock(b->lock);
        RunCommand(*b, id, p1, p2, p3);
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
