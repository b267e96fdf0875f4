#include "core/EditBuffer.h"

#include "core/BufferWatcher.h"
#include "core/Journal.h"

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
    b.journal.ring.shrink_to_fit();
    b.journal.capacity = 0;
    b.scratch.clear();
    b.scratch.shrink_to_fit();
    b.scratchCapacity = 0;
}

void ResetBuffer(EditBuffer& b, int creating)
{
    // An existing buffer is announced as emptied before its storage goes; a new one has nothing to
    // announce or free.
    if (!creating) {
        AnnounceEmptied(b);
        ReleaseBuffer(b);
    }
    b.savedPositionCount = b.savedPositionBrowse = 0;
    b.searchRunning = b.modified = b.blockTransformRunning = b.printing = 0;
    b.blockHidden = b.macroPlaybackDepth = b.bindingMacrosRunning = b.repeatsRunning = 0;
    b.topPos = b.leftColumn = b.cursorPos = b.cursorLineStart = 0;
    b.lineCount = b.topLine = b.cursorLine = b.cursorColumn = 1;
    // -1 in every block field means no block is marked.
    b.blockBeginColumn = b.blockBeginLine = b.blockBeginPos = -1;
    b.blockEndColumn = b.blockEndLine = b.blockEndPos = -1;
    b.anchorColumn = b.anchorLine = b.anchorPos = 0;
    b.columnAnchor = ColumnAnchor{};
    b.dragX = b.dragY = 0;
    b.chunks.resetEmpty(1000);
    b.point = ReadPoint{b.chunks.head(), 0, 0};
    ResetJournal(b);
    b.journal.groupDepth = 0;
    b.scratch.assign(5100, 0);
    b.scratchCapacity = 5000;
    for (PositionSlot& s : b.slots) s = PositionSlot{};
    b.ranges.clear();
    b.ranges.reserve(1);
    b.rangesLive = 1;
    b.repeatCount = 1;
    b.blockTabNesting = 0;
    b.hex = HexView{};
    b.fileToBeRead = true;
    b.lineStartStale = false;
    b.repaintPending = false;
    b.lineRepaintPending = false;
    b.pendingError.clear();
    b.refusal.clear();
}

bool IsBufferBusy(const EditBuffer& b)
{
    // A reset clears all five of these counters, so a freshly reset buffer is never busy.
    return b.searchRunning || b.blockTransformRunning || b.repeatsRunning || b.macroPlaybackDepth ||
           b.bindingMacrosRunning;
}

void MarkModified(EditBuffer& b)
{
    // Watchers hear only of a change of the flag: a second MarkModified returns without
    // announcing.
    if (b.modified) return;
    b.modified = 1;
    AnnounceModified(b);
}

void ClearModified(EditBuffer& b)
{
    if (!b.modified) return;
    b.modified = 0;
    AnnounceModified(b);
}

}  // namespace tev
