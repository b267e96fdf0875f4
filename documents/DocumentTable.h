// The table of document slots. Slots 0-24 hold the user's documents,
// slot 25 the viewer (a window without menu), slot 26 the window-less
// scratch document of the searches across files. The slot number is a
// document's identity everywhere; its record and buffer sit in the same
// row of the table.
//
// The table is changed on the main thread only. Other threads may read
// slotInUse; a loader thread holds its own reference to the buffer it
// fills, so closing a document during a load never frees that buffer
// under it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "text/EditBuffer.h"
#include "documents/DiskStamp.h"
#include "platform/EventSemaphore.h"

namespace tev {

constexpr int kUserSlotCount = 25;   // slots 0-24
constexpr int kTableSlotCount = 27;  // and the viewer and the scratch document
constexpr const char* kNoName = "NONAME.TXT";

struct LoadJob;

struct DocumentRecord {
    std::int32_t slot = 0;
    std::int32_t parentSlot = -1;  // the window this one was opened from, -1 none
    std::int32_t busy = 0;         // 1 while the document is being loaded
    std::string fileName;          // full path name, or "NONAME.TXT"
    std::string autosaveName;      // "" while the document has no autosave file
    std::int32_t named = 1;        // 0: a new document without a file name of its own
    std::int32_t hasWindow = 1;    // 0 for the scratch document
    // 1 when the text is not the whole file (a read error, a cancelled or
    // refused load): an ordinary save then asks for a name first, so the
    // partial text never replaces the file unasked.
    std::int32_t loadIncomplete = 0;
    // What went wrong in the last load or save, as its message says it;
    // "" when it went well. Runs without a window (the batch mode) report
    // it, since they show no message box.
    std::string fileError;
    // The first line and column shown before a reload, shown again once
    // the reload ends; 0 when no reload is pending.
    LineNo reloadTopLine = 0;
    std::int32_t reloadLeftColumn = 0;
    // An autosave file whose text replaces the loaded one when the load
    // ends (a recovery at start-up); "" otherwise.
    std::string recoverFrom;
    // The file as last loaded or saved under fileName, and as last looked
    // at by the file watch (which tells each change once).
    DiskStamp diskStamp;
    DiskStamp diskSeen;
    // 1 when opened read-only (-R): its buffer refuses changes and saves.
    std::int32_t readOnly = 0;
    // Reset when the document is created, posted once its first load has
    // been reported; the searches across files wait on it.
    EventSemaphore loadedSemaphore;
    // The load in progress, if any (documents/Loader.h).
    std::shared_ptr<LoadJob> load;
};

struct DocumentTable {
    std::array<std::unique_ptr<DocumentRecord>, kTableSlotCount> documents;
    std::array<std::shared_ptr<EditBuffer>, kTableSlotCount> buffers;
    std::array<std::atomic<int>, kTableSlotCount> slotInUse{};
    // Slots in order of last activation, entry 0 the latest; never 25 or 26.
    std::array<std::int32_t, kUserSlotCount> windowList{};
    std::int32_t windowCount = 0;
};

extern DocumentTable gDocuments;

// A record for a slot: named, with a window, everything else zero.
std::unique_ptr<DocumentRecord> NewDocumentRecord(int slot, int parentSlot);

bool SlotInUse(int slot);
// Record and buffer of an open slot; null when the slot is not in use.
DocumentRecord* DocumentAt(int slot);
EditBuffer* BufferAt(int slot);

// First slot 0-24 in use whose file name is `name` (compared exactly:
// Linux file names are case-sensitive), or -1.
int FindDocumentByName(const std::string& name);
// First free slot 0-24, or -1.
int FirstFreeSlot();

// The window list. Slots above 24 are never listed.
void WindowListAdd(int slot);
void WindowListRemove(int slot);
void WindowListActivate(int slot);
int WindowListSlot(int index);
// Menu text of entry `index`: "~1: *name" (the tenth entry is numbered 0,
// later ones 11 to 25; "*" marks a modified document).
std::string WindowListItemText(int index);
// Tells every window that the list or a modified mark changed.
void WindowListRefresh();

// Frees every slot at once without any follow-up (tests, the end of a run).
void ClearDocumentTable();

}  // namespace tev
