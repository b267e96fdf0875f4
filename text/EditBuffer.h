// The per-document editing state: the text chain with the main thread's
// read point, cursor, view, block, position slots, undo journal and the
// bookkeeping of work that runs on the document.
//
// Locking: the text and every field here are read and changed only under
// `lock`. The commands of the main thread hold it while they run; workers
// and the painter take it, and read through a TextReader of their own so
// that the main thread's point is never moved from another thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "text/BufferState.h"
#include "text/LineColumns.h"
#include "text/TextChunk.h"
#include "text/Types.h"

namespace tev {

class BufferHost;
class BufferWatcher;

struct PositionSlot {
    std::int32_t inUse = 0;
    Column column = 0;
    LineNo line = 0;
    Pos position = 0;
    LineNo topLine = 0;
    Column leftColumn = 0;
};

// An error list entry from the project manager; `line` comes first.
struct ErrorMark {
    LineNo line = 0;
    std::string text;
};

// The hexadecimal view state; meaningful while hexMode is 1.
struct HexView {
    Pos top = 0;                // first byte shown, a multiple of 16
    std::int32_t rows = 23;     // rows of 16 bytes that fit the window
    std::int16_t caretPart = 0; // 1 in the digits, 0 in the characters
    std::int16_t nibble = 0;    // 0 high digit, 1 low digit
    std::int32_t rowsValid = 1;
};

struct JournalState {
    std::vector<unsigned char> ring;  // size() is capacity + 10
    std::int32_t head = 0;            // next write; while undone records exist, the oldest of them
    std::int32_t capacity = 0;        // bytes allocated, grows up to size + 1000
    std::int32_t tail = 0;            // oldest record
    std::int32_t last = 0;            // newest record
    std::int32_t size = 0;            // the undo size the ring is laid out for
    bool anyRecord = false;           // false until a record is written after a reset
    std::int16_t groupDepth = 0;
    // The begin mark of the outermost open group (-1: none open).
    std::int32_t openGroupBegin = -1;
    // The open group outgrew the ring: it cannot be undone, so nothing of
    // it (and nothing older) is kept until it closes.
    bool groupLost = false;
};

// What the window was last told; the main thread compares it with the
// buffer when it catches up (WindowCatchUp.h).
struct WindowShown {
    std::uint64_t generation = 0;
    std::int32_t modified = 0;
};

struct EditBuffer : std::enable_shared_from_this<EditBuffer> {
    EditBuffer();
    ~EditBuffer();
    EditBuffer(const EditBuffer&) = delete;
    EditBuffer& operator=(const EditBuffer&) = delete;

    std::int32_t slot = 0;
    std::int32_t savedPositionCount = 0;
    std::int32_t savedPositionBrowse = 0;
    std::int32_t modified = 0;
    LineNo lineCount = 1;  // 1 + the number of line feeds
    Cursor cursor;
    Block block;
    ViewState view;
    BusyState busy;
    RepaintRequest repaint;
    std::array<PositionSlot, kSlotCount> slots{};
    // A step of many edits holds the watchers' single change announcements
    // back; they hear of the whole text when it lets go
    // (HoldChangeAnnouncements).
    bool announcementsHeld = false;
    std::vector<ErrorMark> errorMarks;
    std::int32_t errorShown = 0;
    ChunkChain chunks;
    JournalState journal;
    std::vector<unsigned char> scratch;  // copy of the bytes of the last journalled deletion
    std::int32_t scratchCapacity = 0;
    ReadPoint point;                     // the main thread's read position
    std::int32_t hexMode = 0;
    // The text is read as UTF-8: a character is one valid sequence
    // (text/Utf8.h). Otherwise every byte is a character of a single-byte
    // code page. Decided when the document is loaded or created.
    bool utf8 = false;
    // Opened read-only (-R names the files it applies to): the commands
    // that change the text or save it are refused, as in a program started
    // read-only (ProgramState's ReadOnlyMode), for this document alone.
    bool readOnly = false;
    // The line end every line break the editor inserts gets (kEolCrLf or
    // kEolLf, settings/Settings.h): the first line's when a file is loaded,
    // the EndOfLine setting for a new or line-less text.
    std::int32_t lineEnd = kEolLf;
    std::int32_t repeatCount = 1;
    std::int32_t blockTabNesting = 0;  // nesting of the block tab conversion save slots

    // Number of bytes of text; the chain keeps it.
    Pos length() const { return chunks.length(); }

    HexView hex;

    // The window, when the document has one; null for windowless buffers.
    // Only the main thread calls it (CommandSupport.h: WindowOf).
    BufferHost* host = nullptr;
    // Model-level listeners of every edit (BufferWatcher.h).
    std::vector<std::shared_ptr<BufferWatcher>> watchers;
    // Moves on with every change of the text or the modified mark; the
    // window catches up from it after a worker's steps.
    std::uint64_t generation = 0;
    WindowShown shown;
    // A catch-up of the window is queued (set by workers, cleared on the
    // main thread).
    std::atomic<bool> catchUpQueued{false};
    // Until when (steady clock, nanoseconds) the main thread waits for the
    // lock: a worker lets go between its slices until then, so painting and
    // catch-ups are never starved by a worker that takes the lock again at
    // once (text/DocumentLock.h).
    std::atomic<std::int64_t> lockWantedUntil{0};
    // A refusal the user must see, left by the store for the window.
    std::string pendingError;
    // Why the store refused a change while the command that runs (or ran
    // last) was carried out; empty when it refused none. The dispatcher
    // clears it before each command and reports the command as failed.
    std::string refusal;
    // Set by a reset: the document's file is to be read (cleared by loading).
    bool fileToBeRead = false;

    mutable std::recursive_mutex lock;
};

// Empties the buffer. `creating` 0: the buffer is reused for another file,
// so its autosave file goes first (user documents only).
void ResetBuffer(EditBuffer& b, int creating);
// Frees the text, the journal and the scratch copy.
void ReleaseBuffer(EditBuffer& b);
void MarkModified(EditBuffer& b);
void ClearModified(EditBuffer& b);

// b.busy.changingText(). The document's whole busy test (loading
// included) is IsDocumentBusy.
bool IsBufferBusy(const EditBuffer& b);

// The whole window is to be painted again once the command has finished.
inline void RequestRepaint(EditBuffer& b)
{
    b.repaint.whole = true;
}

// Slot of the scratch document and of the viewer.
constexpr std::int32_t kViewerSlot = 25;
constexpr std::int32_t kScratchSlot = 26;

}  // namespace tev
