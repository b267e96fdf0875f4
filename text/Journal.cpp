#include "text/Journal.h"

#include <cstring>

#include "settings/Settings.h"
#include "text/BufferWatcher.h"
#include "text/Geometry.h"
#include "text/TextStore.h"

namespace tev {

namespace {

// Header of a journal record, 36 bytes, never split by the ring's end.
// Byte 33 tells group marks apart: groups are matched by begin and end
// marks, not by depth alone, so a group is one step however groups nest.
// Position and line are 64-bit; a payload is smaller than the journal, so
// its length, its line feeds and the ring offsets fit 32 bits.
enum MarkType : std::uint8_t { kChange = 0, kBegin = 1, kEnd = 2 };

struct Record {
    Pos position = 0;
    LineNo line = 0;
    std::int32_t payloadLength = 0;
    std::int32_t lineFeeds = 0;
    std::int32_t next = 0;
    std::int32_t prev = 0;
    std::uint8_t kind = 0;
    std::uint8_t mark = kChange;
    std::int16_t groupDepth = -1;
};

constexpr int kOffNext = 24;
constexpr int kOffPrev = 28;

Record readRecord(const JournalState& j, std::int32_t off)
{
    const unsigned char* p = j.ring.data() + off;
    Record r;
    std::memcpy(&r.position, p + 0, 8);
    std::memcpy(&r.line, p + 8, 8);
    std::memcpy(&r.payloadLength, p + 16, 4);
    std::memcpy(&r.lineFeeds, p + 20, 4);
    std::memcpy(&r.next, p + kOffNext, 4);
    std::memcpy(&r.prev, p + kOffPrev, 4);
    r.kind = p[32];
    r.mark = p[33];
    std::memcpy(&r.groupDepth, p + 34, 2);
    return r;
}

void writeRecord(JournalState& j, std::int32_t off, const Record& r)
{
    unsigned char* p = j.ring.data() + off;
    std::memcpy(p + 0, &r.position, 8);
    std::memcpy(p + 8, &r.line, 8);
    std::memcpy(p + 16, &r.payloadLength, 4);
    std::memcpy(p + 20, &r.lineFeeds, 4);
    std::memcpy(p + kOffNext, &r.next, 4);
    std::memcpy(p + kOffPrev, &r.prev, 4);
    p[32] = r.kind;
    p[33] = r.mark;
    std::memcpy(p + 34, &r.groupDepth, 2);
}

void setField(JournalState& j, std::int32_t off, int field, std::int32_t v)
{
    std::memcpy(j.ring.data() + off + field, &v, 4);
}

std::int32_t nextOf(const JournalState& j, std::int32_t off)
{
    std::int32_t v;
    std::memcpy(&v, j.ring.data() + off + kOffNext, 4);
    return v;
}

std::int32_t prevOf(const JournalState& j, std::int32_t off)
{
    std::int32_t v;
    std::memcpy(&v, j.ring.data() + off + kOffPrev, 4);
    return v;
}

void emptyJournal(JournalState& j)
{
    j.head = j.tail = j.last = 0;
    j.anyRecord = false;
}

// The open group no longer fits the ring. Undoing part of it would leave a
// text that never existed, and the records before it describe a text that
// is gone once it goes on: the journal starts afresh after the group, and
// the user hears that this change cannot be undone.
void loseOpenGroup(EditBuffer& b)
{
    JournalState& j = b.journal;
    emptyJournal(j);
    j.groupLost = true;
    j.openGroupBegin = -1;
    b.pendingError = "This change is larger than the undo buffer: it cannot be undone.";
}

int append(EditBuffer& b, Pos position, LineNo line, Pos length, LineNo lineFeeds,
           const unsigned char* payload, int kind, MarkType mark)
{
    JournalState& j = b.journal;
    if (j.groupLost && j.groupDepth > 0) return 0;
    if (j.size != EffectiveUndoBufferSize()) {
        // The undo size changed: the ring's layout no longer fits it.
        ResetJournal(b);
    }
    const std::int32_t S = j.size;
    const std::int32_t H = kJournalHeaderSize;

    if (j.head == j.tail) emptyJournal(j);
    else if (nextOf(j, j.last) != j.head) j.last = prevOf(j, j.head);  // undone records are lost

    if (length + H >= S) {
        if (j.groupDepth > 0) loseOpenGroup(b);
        else emptyJournal(j);
        return 0;
    }
    // Smaller than the journal from here on.
    const auto n = static_cast<std::int32_t>(length);

    for (;;) {
        const std::int64_t freeSpace = j.head < j.tail ? j.tail - j.head : S - j.head + j.tail;
        if (freeSpace > n + H && j.head + H < S) break;
        if (j.groupDepth > 0 && j.tail == j.openGroupBegin) {
            loseOpenGroup(b);
            return 0;
        }
        if (j.tail == j.last) {
            // Dropping the newest record empties the journal: start afresh
            // rather than leave the oldest-record marker on stale bytes.
            emptyJournal(j);
            continue;
        }
        j.tail = nextOf(j, j.tail);
        setField(j, j.tail, kOffPrev, j.tail);
        if (j.head + H >= S) j.head = 0;
    }

    if (j.capacity <= j.head + n + H && j.capacity < S) {
        std::int32_t cap = j.head + n + 1028;
        if (cap > S) cap = S + 1000;
        if (cap > j.capacity) {
            j.ring.resize(static_cast<std::size_t>(cap) + 10);
            j.capacity = cap;
        }
    }

    const std::int32_t at = j.head;
    Record r;
    r.prev = j.anyRecord ? j.last : at;
    if (j.anyRecord) setField(j, j.last, kOffNext, at);

    std::int32_t newHead;
    if (at + n + H < S) {
        if (n > 0) std::memcpy(j.ring.data() + at + H, payload, static_cast<std::size_t>(n));
        newHead = at + n + H;
    } else {
        const std::int32_t first = S - at - H;
        if (first > 0) std::memcpy(j.ring.data() + at + H, payload, static_cast<std::size_t>(first));
        std::memcpy(j.ring.data(), payload + first, static_cast<std::size_t>(n - first));
        newHead = n - first;
    }
    if (kind == kJournalGroupMark) {
        r.groupDepth = j.groupDepth;
        r.mark = mark;
    } else {
        r.position = position;
        r.payloadLength = n;
        r.lineFeeds = static_cast<std::int32_t>(lineFeeds);
        r.line = line;
        r.kind = static_cast<std::uint8_t>(kind);
    }
    r.next = newHead;
    writeRecord(j, at, r);
    j.last = at;
    j.head = newHead;
    j.anyRecord = true;
    return 1;
}

// The payload of a record, joined from both ends of the ring when split.
const unsigned char* payloadOf(const JournalState& j, std::int32_t off, const Record& r, std::vector<unsigned char>& tmp)
{
    const std::int32_t H = kJournalHeaderSize;
    if (off + H + r.payloadLength < j.size) return j.ring.data() + off + H;
    const std::int32_t first = j.size - off - H;
    tmp.resize(static_cast<std::size_t>(r.payloadLength) + 1000);
    if (first > 0) std::memcpy(tmp.data(), j.ring.data() + off + H, static_cast<std::size_t>(first));
    std::memcpy(tmp.data() + first, j.ring.data(), static_cast<std::size_t>(r.payloadLength - first));
    return tmp.data();
}

void keepLeftColumnOnCursor(EditBuffer& b)
{
    if (b.cursor.column > b.view.leftColumn + b.view.columns) b.view.leftColumn = b.cursor.column - b.view.columns;
    else if (b.view.leftColumn >= b.cursor.column) b.view.leftColumn = b.cursor.column - 1;
}

std::int32_t textSetting(const EditBuffer& b, TextSetting s)
{
    return s == TextSetting::LineEnd ? b.lineEnd : static_cast<std::int32_t>(b.utf8);
}

void setTextSetting(EditBuffer& b, TextSetting s, std::int32_t value)
{
    if (s == TextSetting::LineEnd) {
        b.lineEnd = value;
    } else {
        b.utf8 = value != 0;
        b.cursor.columnAnchor = ColumnAnchor{};  // counted the other way
    }
}

// Applies one change record forwards (redo) or backwards (undo), with the
// view following the cursor. A setting record holds the setting in
// `position`, its old value in `line` and its new one in `lineFeeds`.
void applyRecord(EditBuffer& b, std::int32_t off, const Record& r, bool undo, std::vector<unsigned char>& tmp)
{
    if (r.kind == kJournalSetting) {
        setTextSetting(b, static_cast<TextSetting>(r.position), static_cast<std::int32_t>(undo ? r.line : r.lineFeeds));
        return;
    }
    const LineNo oldTop = b.view.topLine;
    const std::int32_t rows = b.view.rows;
    const bool insertsText = (r.kind == kJournalInsertion) != undo;

    b.cursor.pos = r.position;
    b.cursor.line = r.line;
    b.cursor.lineStartStale = true;
    if (insertsText) {
        const unsigned char* bytes = payloadOf(b.journal, off, r, tmp);
        if (r.payloadLength > 0) InsertText(b, r.position, bytes, r.payloadLength, r.line, kSkipJournal);
        b.cursor.pos = r.position + r.payloadLength;
        b.cursor.line = r.line + r.lineFeeds;
    } else {
        DeleteText(b, r.position, r.payloadLength, r.line, kSkipJournal);
    }
    b.cursor.lineStartStale = false;
    LineStartOfCursor(b);

    auto inWindow = [&](LineNo l) { return l >= oldTop && l < oldTop + rows; };
    if (!(inWindow(b.cursor.line) && inWindow(r.line))) {
        b.view.topLine = b.cursor.line;
        b.view.topPos = b.cursor.lineStart;
        if (insertsText) {
            while (b.cursor.line - b.view.topLine < rows - 1 && b.view.topLine > 1) {
                b.view.topPos = LineStartOf(b, b.view.topPos - 1);
                --b.view.topLine;
            }
        }
    }
}

// The journal never paints: it leaves what the window must show for the
// command's repaint (the dispatcher's follow-up, on the main thread).
void finishSingle(EditBuffer& b, const Record& r, bool undo, LineNo topBefore, Column leftBefore)
{
    ColumnOfCursor(b);
    if (b.hexMode) EnsureCursorVisible(b, false, false);
    else keepLeftColumnOnCursor(b);
    if (b.view.topLine != topBefore || b.view.leftColumn != leftBefore || b.hexMode || b.repaint.lineChangePending ||
        r.kind == kJournalSetting) {
        RequestRepaint(b);
    } else {
        const bool insertsText = (r.kind == kJournalInsertion) != undo;
        b.repaint.lineChange = LineRepaint{TextLine(r.line), TextPos(r.position), LineDelta(insertsText ? r.lineFeeds : -r.lineFeeds)};
        b.repaint.lineChangePending = true;
    }
}

void finishGroup(EditBuffer& b)
{
    b.block.begin.pos = -1;
    b.block.end.pos = -1;
    ColumnOfCursor(b);
    // The whole window is painted after a group: no scrolling of the image.
    if (b.hexMode) EnsureCursorVisible(b, false, false);
    else keepLeftColumnOnCursor(b);
    RequestRepaint(b);
}

// After a long step the watchers hear of the whole text once, not of each
// record.
void noteApplied(EditBuffer& b, int& applied)
{
    if (++applied == 10) HoldChangeAnnouncements(b);
}

// Whether the records from the tail on begin inside a group whose begin
// mark was dropped: an end mark comes before any begin it could close.
bool tailInsideGroup(const JournalState& j, std::int32_t end)
{
    int nesting = 0;
    for (std::int32_t off = j.tail; off != end;) {
        const Record r = readRecord(j, off);
        if (r.mark == kBegin) ++nesting;
        else if (r.mark == kEnd && --nesting < 0) return true;
        off = r.next;
    }
    return false;
}

}  // namespace

void ResetJournal(EditBuffer& b)
{
    JournalState& j = b.journal;
    j.size = EffectiveUndoBufferSize();
    j.ring.assign(1100, 0);
    j.capacity = 1000;
    j.groupLost = false;
    j.openGroupBegin = -1;
    emptyJournal(j);
}

int JournalAppend(EditBuffer& b, Pos position, LineNo line, Pos payloadLength, LineNo lineFeeds,
                  const unsigned char* payload, int kind)
{
    return append(b, position, line, payloadLength, lineFeeds, payload, kind, kChange);
}

void ChangeTextSetting(EditBuffer& b, TextSetting s, std::int32_t value)
{
    const std::int32_t before = textSetting(b, s);
    if (before == value) return;
    setTextSetting(b, s, value);
    append(b, static_cast<Pos>(s), before, 0, value, nullptr, kJournalSetting, kChange);
}

void BeginGroup(EditBuffer& b)
{
    JournalState& j = b.journal;
    ++j.groupDepth;
    if (append(b, 0, 0, 0, 0, nullptr, kJournalGroupMark, kBegin) && j.groupDepth == 1) j.openGroupBegin = j.last;
}

void EndGroup(EditBuffer& b)
{
    JournalState& j = b.journal;
    append(b, 0, 0, 0, 0, nullptr, kJournalGroupMark, kEnd);
    if (j.groupDepth > 0) --j.groupDepth;
    if (j.groupDepth == 0) {
        j.groupLost = false;
        j.openGroupBegin = -1;
    }
}

bool CanUndo(const EditBuffer& b)
{
    return b.journal.head != b.journal.tail;
}

bool CanRedo(const EditBuffer& b)
{
    const JournalState& j = b.journal;
    return j.anyRecord && j.head != nextOf(j, j.last);
}

int Undo(EditBuffer& b)
{
    JournalState& j = b.journal;
    if (j.head == j.tail) return 0;
    std::vector<unsigned char> tmp;
    j.head = nextOf(j, j.last) == j.head ? j.last : prevOf(j, j.head);
    for (;;) {
        const LineNo topBefore = b.view.topLine;
        const Column leftBefore = b.view.leftColumn;
        bool inGroup = false;
        int nesting = 0;
        int applied = 0;
        Record single;
        for (;;) {
            const Record r = readRecord(j, j.head);
            if (r.mark == kChange) {
                applyRecord(b, j.head, r, true, tmp);
                noteApplied(b, applied);
                if (!inGroup) {
                    single = r;
                    break;
                }
            } else if (r.mark == kEnd) {
                if (!inGroup) inGroup = true;
                ++nesting;
            } else if (inGroup && --nesting == 0) {
                break;  // the begin mark that closes the step
            }
            if (j.head == j.tail) break;
            j.head = r.prev;
        }
        if (applied > 0) {
            if (inGroup) finishGroup(b);
            else finishSingle(b, single, true, topBefore, leftBefore);
            ReleaseChangeAnnouncements(b);
            return 1;
        }
        // An empty group, or the begin mark of a group still open: no step.
        if (j.head == j.tail) return 0;
        j.head = prevOf(j, j.head);
    }
}

int Redo(EditBuffer& b)
{
    JournalState& j = b.journal;
    if (!j.anyRecord) return 0;
    const std::int32_t end = nextOf(j, j.last);
    std::vector<unsigned char> tmp;
    while (j.head != end) {
        const LineNo topBefore = b.view.topLine;
        const Column leftBefore = b.view.leftColumn;
        bool inGroup = j.head == j.tail && tailInsideGroup(j, end);
        int nesting = inGroup ? 1 : 0;
        int applied = 0;
        Record single;
        while (j.head != end) {
            const std::int32_t off = j.head;
            const Record r = readRecord(j, off);
            j.head = r.next;
            if (r.mark == kChange) {
                applyRecord(b, off, r, false, tmp);
                noteApplied(b, applied);
                if (!inGroup) {
                    single = r;
                    break;
                }
            } else if (r.mark == kBegin) {
                inGroup = true;
                ++nesting;
            } else if (inGroup && --nesting == 0) {
                break;
            }
        }
        if (applied > 0) {
            if (inGroup) finishGroup(b);
            else finishSingle(b, single, false, topBefore, leftBefore);
            ReleaseChangeAnnouncements(b);
            return 1;
        }
    }
    return 0;
}

}  // namespace tev
