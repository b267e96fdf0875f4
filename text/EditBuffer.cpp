/*
 * Creates, empties and frees a buffer's state and keeps its modified mark. The constructor resets
 * with creating 1, which announces nothing. A reuse (creating 0) announces the emptying before the
 * text is freed. Watchers, host and generation survive a reset.
 */
#include "text/EditBuffer.h"

#include "text/BufferWatcher.h"
#include "text/Journal.h"

namespace tev {

EditBuffer::EditBuffer()
{
    ResetBuffer(*this, 1);
}

EditBuffer::~EditBuffer()
{
    ReleaseBuffer(*this);
}

void ReleaseBuffer(EditBuffer& b)
{
    b.chunks.clear();
    b.journal.ring.clear();
    // Clearing alone keeps the allocation; shrink_to_fit asks to give the memory back.
    b.journal.ring.shrink_to_fit();
    b.journal.capacity = 0;
    b.scratch.clear();
    b.scratch.shrink_to_fit();
    b.scratchCapacity = 0;
}

void ResetBuffer(EditBuffer& b, int creating)
{
    if (!creating) {
        AnnounceEmptied(b);
        ReleaseBuffer(b);
    }
    b.savedPositionCount = b.savedPositionBrowse = 0;
    b.modified = 0;
    b.busy = BusyState{};
    b.lineCount = 1;
    b.cursor = Cursor{};
    b.block = Block{};
    b.view.topPos = b.view.leftColumn = 0;
    b.view.topLine = 1;
    b.chunks.resetEmpty(1000);
    // The read point is set after resetEmpty so that it refers to the new chain's head.
    b.point = ReadPoint{b.chunks.head(), 0, 0};
    ResetJournal(b);
    b.journal.groupDepth = 0;
    b.scratch.assign(5100, 0);
    b.scratchCapacity = 5000;
    for (PositionSlot& s : b.slots) s = PositionSlot{};
    b.announcementsHeld = false;
    b.repeatCount = 1;
    b.blockTabNesting = 0;
    b.hex = HexView{};
    b.fileToBeRead = true;
    b.repaint.whole = false;
    b.repaint.lineChangePending = false;
    b.pendingError.clear();
    b.refusal.clear();
}

bool IsBufferBusy(const EditBuffer& b)
{
    return b.busy.changingText();
}

void MarkModified(EditBuffer& b)
{
    // Only the change from 0 to 1 is announced: 600 edits in a row give watchers one
    // modifiedChanged.
    if (b.modified) return;
    b.modified = 1;
    AnnounceModified(b);
}

void ClearModified(EditBuffer& b)
{
    // Clearing an unmodified buffer announces nothing and leaves the generation as it is.
    if (!b.modified) return;
    b.modified = 0;
    AnnounceModified(b);
}

}  // namespace tev
