/*
 * Holds the global document table and the window list kept beside it. Lookups go through
 * SlotInUse, so a slot whose atomic flag is clear yields null even while its record is still
 * stored. The window list is an array of user slots with the latest first: adding moves a slot to
 * the front, removing closes the gap, and each change asks every window to rebuild its menu
 * through WindowListRefresh.
 */
#include "documents/DocumentTable.h"

#include <mutex>

#include "documents/DocumentWindows.h"

namespace tev {

DocumentTable gDocuments;

std::unique_ptr<DocumentRecord> NewDocumentRecord(int slot, int parentSlot)
{
    auto r = std::make_unique<DocumentRecord>();
    r->slot = slot;
    r->parentSlot = parentSlot;
    r->named = 1;
    r->hasWindow = 1;
    return r;
}

bool SlotInUse(int slot)
{
    return slot >= 0 && slot < kTableSlotCount && gDocuments.slotInUse[static_cast<std::size_t>(slot)].load() != 0;
}

DocumentRecord* DocumentAt(int slot)
{
    return SlotInUse(slot) ? gDocuments.documents[static_cast<std::size_t>(slot)].get() : nullptr;
}

EditBuffer* BufferAt(int slot)
{
    return SlotInUse(slot) ? gDocuments.buffers[static_cast<std::size_t>(slot)].get() : nullptr;
}

int FindDocumentByName(const std::string& name)
{
    for (int s = 0; s < kUserSlotCount; ++s) {
        const DocumentRecord* r = DocumentAt(s);
        if (r && r->fileName == name) return s;
    }
    return -1;
}

int FirstFreeSlot()
{
    for (int s = 0; s < kUserSlotCount; ++s) {
        if (!SlotInUse(s)) return s;
    }
    return -1;
}

namespace {

int listIndexOf(int slot)
{
    for (int i = 0; i < gDocuments.windowCount; ++i) {
        if (gDocuments.windowList[static_cast<std::size_t>(i)] == slot) return i;
    }
    return -1;
}

void removeAt(int index)
{
    auto& list = gDocuments.windowList;
    for (int i = index; i + 1 < gDocuments.windowCount; ++i) list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i) + 1];
    --gDocuments.windowCount;
}

}  // namespace

void WindowListAdd(int slot)
{
    if (slot < 0 || slot >= kUserSlotCount) return;
    // A listed slot is taken out first, so each slot appears only once; with at most 25 distinct
    // user slots, the shift below never writes past the array.
    if (const int at = listIndexOf(slot); at >= 0) removeAt(at);
    auto& list = gDocuments.windowList;
    for (int i = gDocuments.windowCount; i > 0; --i) list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i) - 1];
    list[0] = slot;
    ++gDocuments.windowCount;
    WindowListRefresh();
}

void WindowListRemove(int slot)
{
    const int at = listIndexOf(slot);
    if (at < 0) return;
    removeAt(at);
    WindowListRefresh();
}

void WindowListActivate(int slot)
{
    const int at = listIndexOf(slot);
    // Already at the front (0) or not listed (-1): nothing moves and no refresh is sent.
    if (at <= 0) return;
    removeAt(at);
    WindowListAdd(slot);
}

int WindowListSlot(int index)
{
    if (index < 0 || index >= gDocuments.windowCount) return -1;
    return gDocuments.windowList[static_cast<std::size_t>(index)];
}

std::string WindowListItemText(int index)
{
    const int slot = WindowListSlot(index);
    if (slot < 0) return {};
    // Index 0-8 gives 1-9 and index 9 gives 0; later ones get their position plus one, so index 10
    // gives 11.
    const int number = index < 9 ? index + 1 : index == 9 ? 0 : index + 1;
    std::string text = "~" + std::to_string(number) + ": ";
    // A worker may be changing the text (and its modified mark) meanwhile:
    // the mark is read under the document's lock. Without waiting for it:
    // the list is built while another document's lock may be held, and the
    // worker's catch-up refreshes the list once its step has ended.
    if (const EditBuffer* b = BufferAt(slot)) {
        std::unique_lock<std::recursive_mutex> g(b->lock, std::try_to_lock);
        if (g.owns_lock() && b->modified) text += "*";
    }
    if (const DocumentRecord* r = DocumentAt(slot)) text += r->fileName;
    return text;
}

void WindowListRefresh()
{
    windows().windowListChanged();
}

void ClearDocumentTable()
{
    for (int s = 0; s < kTableSlotCount; ++s) {
        const auto i = static_cast<std::size_t>(s);
        // No load is cancelled and no worker is waited for here; a loader's own buffer reference
        // keeps its buffer alive.
        gDocuments.slotInUse[i] = 0;
        gDocuments.documents[i].reset();
        gDocuments.buffers[i].reset();
    }
    gDocuments.windowCount = 0;
}

}  // namespace tev
