/*
 * The edit primitives over a document's chunk chain. InsertText and DeleteText each journal the
 * change, shift the buffer's positions (slots, block, cursor, window top, hex top, error marks)
 * and then change the bytes, in that order; followUp then runs on the final text. Flags let a
 * caller skip the journal, the shifting or the byte change, and OverwriteText builds on the other
 * two this way. All of them move the buffer's one shared ReadPoint and leave it normalised. The
 * loading functions build the chain from adopted buffers and count lines as chunks arrive.
 */
#include "text/TextStore.h"

#include <algorithm>
#include <cstring>

#include "settings/Settings.h"
#include "text/BufferWatcher.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/LineEnds.h"

namespace tev {

namespace {

// A chunk's counts follow the bytes that enter or leave it.
void countIn(TextChunk& c, const unsigned char* bytes, std::int32_t k)
{
    // Counting exactly the bytes that enter keeps the chunk's three counts equal to counts over
    // its whole contents; the walk note is dropped because it describes the old bytes.
    const ByteCounts n = CountLineFeedsAndTabs(bytes, static_cast<std::size_t>(k));
    c.lineFeeds += n.lineFeeds;
    c.tabs += n.tabs;
    c.highBytes += n.highBytes;
    c.walk.entry = -1;
}

void countOut(TextChunk& c, const unsigned char* bytes, std::int32_t k)
{
    // Must run while the leaving bytes are still in place, before they are overwritten or moved
    // away.
    const ByteCounts n = CountLineFeedsAndTabs(bytes, static_cast<std::size_t>(k));
    c.lineFeeds -= n.lineFeeds;
    c.tabs -= n.tabs;
    c.highBytes -= n.highBytes;
    c.walk.entry = -1;
}

// Bytes in at the point, which must leave room for them in its chunk.
void putBytes(ChunkChain& ch, ReadPoint& p, const unsigned char* bytes, std::int32_t k)
{
    // The buffer may be reallocated here, so data is read only after this call.
    ch.ensureCapacity(p.chunk, ch[p.chunk].length + k);
    TextChunk& c = ch[p.chunk];
    // memmove because the source and the destination overlap; the point then moves past the new
    // bytes.
    std::memmove(c.data + p.offset + k, c.data + p.offset, static_cast<std::size_t>(c.length - p.offset));
    std::memcpy(c.data + p.offset, bytes, static_cast<std::size_t>(k));
    c.length += k;
    countIn(c, bytes, k);
    p.offset += k;
    p.pos += k;
    // The new generation makes every TextReader find its place again.
    ch.touch();
}

void insertBytes(EditBuffer& b, Pos pos, const unsigned char* bytes, Pos count)
{
    ChunkChain& ch = b.chunks;
    ReadPoint& p = b.point;
    ch.seek(p, pos);
    {
        const TextChunk& c = ch[p.chunk];
        // At a chunk boundary the bytes go to the shorter neighbour, at the same text position.
        // Example: previous chunk 300 bytes, this one 900, offset 0: the insertion lands at offset
        // 300 of the previous chunk.
        if (p.offset == 0 && c.prev >= 0 && ch[c.prev].length < c.length) {
            p.chunk = c.prev;
            p.offset = ch[p.chunk].length;
        } else if (p.offset == c.length && c.next >= 0 && ch[c.next].length < c.length) {
            p.chunk = c.next;
            p.offset = 0;
        }
    }
    // The common case: everything fits in the point's chunk, with one putBytes.
    if (count <= kChunkSize - ch[p.chunk].length) {
        putBytes(ch, p, bytes, static_cast<std::int32_t>(count));
    } else {
        Pos remaining = count;
        while (remaining > 0) {
            // At a chunk's start, free room in the previous chunk is filled first.
            if (p.offset == 0) {
                const std::int32_t prev = ch[p.chunk].prev;
                if (prev >= 0 && ch[prev].length < kChunkSize) {
                    p.chunk = prev;
                    p.offset = ch[prev].length;
                }
            }
            // A full chunk with the point strictly inside is split. The tail bytes are counted
            // once in the new chunk and those counts are subtracted from the old one, so no bytes
            // are rescanned. Example: point at offset 100 of a full chunk: the chunk keeps 100
            // bytes and the new chunk takes the rest.
            if (ch[p.chunk].length == kChunkSize && p.offset > 0 && p.offset < kChunkSize) {
                // Split a full chunk at the point; the new chunk is sized for
                // the bytes it takes before they are copied.
                const std::int32_t tailLen = kChunkSize - p.offset;
                const std::int32_t fresh = ch.newChunk(std::min(tailLen + 1000, kChunkSize));
                TextChunk& cur = ch[p.chunk];
                TextChunk& nc = ch[fresh];
                std::memcpy(nc.data, cur.data + p.offset, static_cast<std::size_t>(tailLen));
                nc.length = tailLen;
                countIn(nc, nc.data, tailLen);
                cur.lineFeeds -= nc.lineFeeds;
                cur.tabs -= nc.tabs;
                cur.highBytes -= nc.highBytes;
                cur.walk.entry = -1;
                cur.length = p.offset;
                ch.ensureCapacity(p.chunk, cur.length);
                ch.linkAfter(p.chunk, fresh);
                // Offset 0 of the next chunk is the same text position as the end of this one, so
                // the point can move to whichever chunk is shorter.
                if (ch[fresh].length < ch[p.chunk].length) {
                    p.chunk = fresh;
                    p.offset = 0;
                }
            }
            // The point is still in a full chunk, at its start or end. An empty chunk is linked on
            // that side, so the text order is kept and the bytes have somewhere to go.
            if (ch[p.chunk].length == kChunkSize) {
                const std::int32_t fresh = ch.newChunk();
                if (p.offset > 0) ch.linkAfter(p.chunk, fresh);
                else ch.linkBefore(p.chunk, fresh);
                p.chunk = fresh;
                p.offset = 0;
                continue;
            }
            // k never exceeds the chunk's free room, so no chunk grows past kChunkSize.
            const auto k = static_cast<std::int32_t>(std::min<Pos>(kChunkSize - ch[p.chunk].length, remaining));
            putBytes(ch, p, bytes, k);
            bytes += k;
            remaining -= k;
        }
    }
    // The chain length is updated once, after all pieces are placed.
    ch.setLength(ch.length() + count);
}

void deleteBytes(EditBuffer& b, Pos pos, Pos count)
{
    ChunkChain& ch = b.chunks;
    ReadPoint& p = b.point;
    ch.seek(p, pos);
    Pos remaining = count;
    Pos total = ch.length();
    while (remaining > 0) {
        TextChunk& cur = ch[p.chunk];
        // At a chunk's end, deletion carries on in the next chunk; with no next chunk the count
        // ran past the text, and the loop stops.
        if (p.offset >= cur.length) {
            if (cur.next < 0) break;
            p.chunk = cur.next;
            p.offset = 0;
            continue;
        }
        // Removal ends strictly inside this chunk: the gap is closed, and at least one byte stays,
        // so the chunk never becomes empty here.
        if (p.offset + remaining < cur.length) {
            const auto r = static_cast<std::int32_t>(remaining);  // within this chunk
            unsigned char* at = cur.data + p.offset;
            countOut(cur, at, r);
            std::memmove(at, at + r, static_cast<std::size_t>(cur.length - p.offset - r));
            cur.length -= r;
            ch.ensureCapacity(p.chunk, cur.length);
            total -= r;
            remaining = 0;
        } else if (p.offset > 0) {
            const std::int32_t cut = cur.length - p.offset;
            countOut(cur, cur.data + p.offset, cut);
            cur.length = p.offset;
            ch.ensureCapacity(p.chunk, cur.length);
            remaining -= cut;
            total -= cut;
        } else if (cur.prev < 0 && cur.next < 0) {
            // The only chunk stays, empty; its bytes still leave the length.
            total -= cur.length;
            remaining = 0;
            cur.length = 0;
            cur.lineFeeds = 0;
            cur.tabs = 0;
            cur.highBytes = 0;
            cur.walk.entry = -1;
            ch.ensureCapacity(p.chunk, 0);
        } else {
            // A whole chunk goes, keeping the rule that no chunk in a chain of several is empty;
            // the point moves to the next chunk's start or, at the tail, to the previous chunk's
            // end.
            remaining -= cur.length;
            total -= cur.length;
            const std::int32_t next = cur.next;
            const std::int32_t prev = cur.prev;
            ch.release(p.chunk);
            if (next >= 0) {
                p.chunk = next;
                p.offset = 0;
            } else {
                p.chunk = prev;
                p.offset = ch[prev].length;
            }
        }
    }
    // total counts only the bytes actually removed, so a count past the end shortens the length
    // only by what was there.
    ch.setLength(total);
    ch.touch();
    ch.normalise(p);
}

Pos lastLineFeedIn(const unsigned char* bytes, Pos count)
{
    // memrchr returns the last line feed, whose offset becomes the relative position; -1 means
    // there is none.
    const void* hit = memrchr(bytes, kLineFeed, static_cast<std::size_t>(count));
    return hit ? static_cast<Pos>(static_cast<const unsigned char*>(hit) - bytes) : -1;
}

void shiftForInsert(EditBuffer& b, Pos pos, Pos count, LineNo n, LineNo line,
                    const unsigned char* bytes, bool bytesKnown)
{
    b.lineCount += n;
    for (PositionSlot& s : b.slots) {
        // Only positions strictly after pos move, so text inserted at a slot's position goes after
        // the slot.
        if (pos < s.position) {
            s.position += count;
            s.line += n;
        }
        if (line <= s.topLine) s.topLine += n;
    }
    if (n > 0)
        for (ErrorMark& m : b.errorMarks)
            if (line <= m.line) m.line += n;
    // Text inserted at a corner stays outside the block; an empty block is
    // both corners at once, so both move past the text and it stays empty
    // (moving only the begin would invert it).
    const bool emptyBlockHere = b.block.begin.pos == b.block.end.pos && pos == b.block.end.pos;
    // Example: an empty block at 10..10 and 3 bytes inserted at 10: both corners become 13. For a
    // block 10..20, an insertion at 10 moves it to 13..23, and one at 20 leaves it alone.
    if (pos <= b.block.begin.pos) {
        b.block.begin.pos += count;
        b.block.begin.line += n;
    }
    if (pos < b.block.end.pos || emptyBlockHere) {
        b.block.end.pos += count;
        b.block.end.line += n;
    }
    if (pos < b.cursor.pos) {
        b.cursor.pos += count;
        b.cursor.line += n;
        // The cursor's line start follows without reading the text.
        if (!b.cursor.lineStartStale) {
            // When the insertion is on the cursor's line before the cursor and holds line feeds,
            // the new line start is just past the last of them. Example: "ab\ncd" at 50 gives 53.
            // Without the bytes, it is marked stale for followUp.
            if (pos < b.cursor.lineStart) b.cursor.lineStart += count;
            else if (n > 0 && bytesKnown) b.cursor.lineStart = pos + lastLineFeedIn(bytes, count) + 1;
            else if (n > 0) b.cursor.lineStartStale = true;
        }
    }
    if (pos < b.view.topPos) {
        b.view.topPos += count;
        b.view.topLine += n;
    }
    ShiftAnchorForInsert(b.cursor.columnAnchor, pos, count);
    // The hex window's top stays a multiple of 16.
    if (b.hexMode && pos < b.hex.top) b.hex.top = (b.hex.top + count) / 16 * 16;
}

void shiftForDelete(EditBuffer& b, Pos pos, Pos count, LineNo n, LineNo line)
{
    const Pos end = pos + count;
    if (!b.errorMarks.empty()) {
        // Marks on the n lines starting at `line` are dropped, and later marks move up by n.
        std::erase_if(b.errorMarks, [&](const ErrorMark& m) { return m.line >= line && m.line <= line + n - 1; });
        for (ErrorMark& m : b.errorMarks)
            if (m.line >= line + n) m.line -= n;
    }
    b.lineCount -= n;
    for (PositionSlot& s : b.slots) {
        if (s.position >= pos) {
            // Positions inside [pos, end] collapse to pos; those after end move back by count.
            if (s.position <= end) {
                s.position = pos;
                s.line = line;
            } else {
                s.position -= count;
                s.line -= n;
            }
        }
        if (s.topLine >= line) {
            // A top line inside the removed span lands on `line`.
            if (s.topLine > line + n) s.topLine -= n;
            else s.topLine = line;
        }
    }
    if (b.block.begin.pos >= pos) {
        if (b.block.begin.pos > end) {
            b.block.begin.pos -= count;
            b.block.begin.line -= n;
        } else {
            b.block.begin.pos = pos;
            b.block.begin.line = line;
        }
    }
    // The end uses > while the begin uses >=, so an end exactly at pos stays put.
    if (b.block.end.pos > pos) {
        if (b.block.end.pos > end) {
            b.block.end.pos -= count;
            b.block.end.line -= n;
        } else {
            b.block.end.pos = pos;
            b.block.end.line = line;
        }
    }
    // Decided before the cursor moves, so the old positions are compared. A deletion wholly before
    // the line start shifts it; one inside the cursor's line without line feeds leaves it
    // unchanged; any other makes it stale.
    if (b.cursor.pos > pos && !b.cursor.lineStartStale) {
        if (end < b.cursor.lineStart) b.cursor.lineStart -= count;
        else if (!(pos >= b.cursor.lineStart && n == 0)) b.cursor.lineStartStale = true;
    }
    if (b.cursor.pos >= pos) {
        if (b.cursor.pos < end) {
            b.cursor.pos = pos;
            b.cursor.line = line;
        } else {
            b.cursor.pos -= count;
            b.cursor.line -= n;
        }
    }
    if (b.view.topPos >= pos) {
        if (b.view.topPos < end) {
            b.view.topPos = pos;
            b.view.topLine = line;
        } else {
            b.view.topPos -= count;
            b.view.topLine -= n;
        }
    }
    ShiftAnchorForDelete(b.cursor.columnAnchor, pos, count);
    if (b.hexMode && b.hex.top >= pos) {
        // Positions inside the removed range collapse to pos, later ones move back; the result is
        // rounded down to a row of 16.
        b.hex.top = b.hex.top < end ? pos : b.hex.top - count;
        b.hex.top = b.hex.top / 16 * 16;
    }
}

// Work after the bytes are final: line starts found again where an edit
// left them unknown, the window's first line kept on a line start, and the
// announcement to the watchers.
void followUp(EditBuffer& b, const BufferChange& change, bool topTouched)
{
    if (b.cursor.lineStartStale) {
        b.cursor.lineStartStale = false;
        // This reads the text, so it can only run once the bytes are final, which is why followUp
        // comes after the byte change.
        LineStartOfCursor(b);
    }
    // A top that no longer follows a line feed is pulled back to the start of its line.
    if (topTouched && b.view.topPos > 0 && CharAt(b, b.view.topPos - 1) != kLineFeed) b.view.topPos = LineStartOf(b, b.view.topPos);
    AnnounceTextChange(b, change);
}

// The store never calls the window: the refusal waits for the main
// thread's catch-up, which shows it. The command that asked for the change
// fails with it.
void refuseTooLong(EditBuffer& b)
{
    // The message is kept in two places: pendingError and refusal.
    b.pendingError = "The text would grow beyond what the editor can hold. The change was not made.";
    b.refusal = b.pendingError;
}

}  // namespace

unsigned char CharAt(EditBuffer& b, Pos pos)
{
    // Goes through the buffer's shared point, so the cost depends on how far the last access was.
    return b.chunks.byteAt(b.point, pos);
}

int InsertText(EditBuffer& b, Pos pos, const void* bytesIn, Pos count, LineNo line, unsigned flags)
{
    const auto* bytes = static_cast<const unsigned char*>(bytesIn);
    if (count < 0) count = 0;
    pos = std::clamp<Pos>(pos, 0, b.length());
    // The refusal comes before MarkModified, so a refused insert leaves the buffer unmodified.
    if (!RoomToGrow(b, count)) return 0;
    MarkModified(b);
    // Taken before the shifting, which may move the top.
    const bool beforeTop = pos < b.view.topPos;
    const LineNo n = CountLineFeeds(bytes, static_cast<std::size_t>(count));
    if (!(flags & kSkipJournal)) JournalAppend(b, pos, line, count, n, bytes, kJournalInsertion);
    // The inserted bytes are passed along, so the cursor's line start can follow them without
    // reading the text.
    if (!(flags & kSkipAdjust)) shiftForInsert(b, pos, count, n, line, bytes, true);
    if (!(flags & kSkipText) && count > 0) insertBytes(b, pos, bytes, count);
    // followUp runs only when both the positions and the bytes were changed here; OverwriteText
    // calls it itself.
    if (!(flags & (kSkipAdjust | kSkipText))) followUp(b, BufferChange{TextPos(pos), TextPos(pos + count), TextLine(line), LineDelta(n)}, beforeTop);
    b.chunks.normalise(b.point);
    return 1;
}

int DeleteText(EditBuffer& b, Pos pos, Pos count, LineNo line, unsigned flags)
{
    if (pos < 0 || pos > b.length()) return 0;
    count = std::min(count, b.length() - pos);
    // An empty or out-of-range request changes nothing and is not marked modified.
    if (count < 1) return 0;
    const bool topTouched = b.view.topPos >= pos;
    MarkModified(b);

    LineNo n;
    if (!(flags & kSkipJournal)) {
        const std::int32_t undoSize = EffectiveUndoBufferSize();
        // The line feeds are counted straight in the chain, since no copy is made.
        if (count + kJournalHeaderSize >= undoSize) {
            // Too large to journal: the journal empties; no copy is needed.
            n = b.chunks.countLineFeeds(b.point, pos, pos + count);
            JournalAppend(b, pos, line, count, n, nullptr, kJournalDeletion);
        } else {
            // The scratch buffer is 5010 bytes for counts up to 5000; a larger count grows it to
            // count + 10. Example: 8000 gives 8010 bytes, and a later delete of 100 sets it back
            // to 5010.
            if (count <= 5000 && b.scratchCapacity != 5000) {
                b.scratch.assign(5010, 0);
                b.scratchCapacity = 5000;
            } else if (b.scratchCapacity < count) {
                // Smaller than the journal here, so within 32 bits.
                b.scratch.assign(static_cast<std::size_t>(count) + 10, 0);
                b.scratchCapacity = static_cast<std::int32_t>(count);
            }
            // The copy is taken before the bytes leave, and its line feeds give n.
            b.chunks.copyOut(b.point, pos, count, b.scratch.data());
            n = CountLineFeeds(b.scratch.data(), static_cast<std::size_t>(count));
            JournalAppend(b, pos, line, count, n, b.scratch.data(), kJournalDeletion);
        }
    } else {
        n = b.chunks.countLineFeeds(b.point, pos, pos + count);
    }
    // The positions shift before deleteBytes moves the shared point.
    if (!(flags & kSkipAdjust)) shiftForDelete(b, pos, count, n, line);
    if (!(flags & kSkipText)) deleteBytes(b, pos, count);
    if (!(flags & (kSkipAdjust | kSkipText))) followUp(b, BufferChange{TextPos(pos), TextPos(pos), TextLine(line), LineDelta(-n)}, topTouched);
    b.chunks.normalise(b.point);
    return 1;
}

int OverwriteText(EditBuffer& b, Pos pos, const void* bytesIn, Pos oldCount, Pos newCount, LineNo line)
{
    const auto* bytes = static_cast<const unsigned char*>(bytesIn);
    pos = std::clamp<Pos>(pos, 0, b.length());
    oldCount = std::clamp<Pos>(oldCount, 0, b.length() - pos);
    newCount = std::max<Pos>(newCount, 0);
    if (b.length() - oldCount + newCount > kMaxTextLength) {
        refuseTooLong(b);
        return 0;
    }
    MarkModified(b);
    const bool topTouched = b.view.topPos >= pos;
    const LineNo linesBefore = b.lineCount;
    // With kSkipText this only journals the old bytes and shifts positions for their removal; the
    // bytes stay, to be overwritten below.
    if (oldCount > 0) DeleteText(b, pos, oldCount, line, kSkipText);
    const LineNo n = CountLineFeeds(bytes, static_cast<std::size_t>(newCount));
    shiftForInsert(b, pos, newCount, n, line, bytes, true);
    // Only the difference in length is deleted or inserted at pos. Example: old 5, new 8: 3 bytes
    // are inserted, then all 8 are written over pos..pos+8.
    if (newCount <= oldCount) {
        if (oldCount > newCount) DeleteText(b, pos, oldCount - newCount, line, kSkipJournal | kSkipAdjust);
    } else {
        InsertText(b, pos, bytes, newCount - oldCount, line, kSkipJournal | kSkipAdjust);
    }
    JournalAppend(b, pos, line, newCount, n, bytes, kJournalInsertion);

    // Write the new bytes over the text, chunk by chunk.
    ChunkChain& ch = b.chunks;
    ReadPoint& p = b.point;
    ch.seek(p, pos);
    Pos done = 0;
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    // The counts leave before each piece is overwritten and come back after, so they track the new
    // bytes.
    while (done < newCount && c >= 0) {
        TextChunk& cur = ch[c];
        const auto k = static_cast<std::int32_t>(std::min<Pos>(cur.length - off, newCount - done));
        countOut(cur, cur.data + off, k);
        std::memcpy(cur.data + off, bytes + done, static_cast<std::size_t>(k));
        countIn(cur, cur.data + off, k);
        done += k;
        c = cur.next;
        off = 0;
    }
    ch.touch();
    // The line delta comes from lineCount, which already holds both shifts.
    followUp(b, BufferChange{TextPos(pos), TextPos(pos + newCount), TextLine(line), LineDelta(b.lineCount - linesBefore)},
             topTouched);
    ch.normalise(p);
    return 1;
}

bool RoomToGrow(EditBuffer& b, std::int64_t count)
{
    if (b.length() + count <= kMaxTextLength) return true;
    refuseTooLong(b);
    return false;
}

std::int64_t MemoryToHold(std::int64_t bytes)
{
    constexpr std::int64_t kPerChunk = sizeof(TextChunk) + 32;
    constexpr std::int64_t kMargin = 64 << 20;
    // Bytes plus the bookkeeping of one record per full chunk (one more for the rest), plus a
    // fixed 64 MiB margin.
    return bytes + (bytes / kChunkSize + 1) * kPerChunk + kMargin;
}

int InsertLineBreak(EditBuffer& b, Pos pos, LineNo line)
{
    static const unsigned char crlf[2] = {kCarriageReturn, kLineFeed};
    if (b.lineEnd == kEolCrLf) return InsertText(b, pos, crlf, 2, line);
    // crlf + 1 is the lone line feed.
    return InsertText(b, pos, crlf + 1, 1, line);
}

void BeginLoading(EditBuffer& b)
{
    b.chunks.clear();
    b.point = ReadPoint{0, 0, 0};
    // Text with no line feed is one line; each adopted chunk adds its own line feeds.
    b.lineCount = 1;
    b.cursor.columnAnchor = ColumnAnchor{};
}

void AppendLoadedChunk(EditBuffer& b, unsigned char* bytes, std::int32_t count, std::int32_t capacity)
{
    const std::int32_t c = b.chunks.adopt(bytes, count, capacity);
    b.lineCount += b.chunks[c].lineFeeds;
}

void FinishLoading(EditBuffer& b)
{
    // An empty file still gets one empty chunk, since a chain must have at least one.
    if (b.chunks.head() < 0) b.chunks.append(nullptr, 0);
    b.point = ReadPoint{b.chunks.head(), 0, 0};
    b.fileToBeRead = false;
    b.lineEnd = FirstLineEnd(b.chunks, b.lineEnd);
    AnnounceWholeText(b);
}

std::string TextOf(const EditBuffer& b)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(b.length()));
    // Walks the chain from its head, joining every chunk's bytes in order.
    for (std::int32_t c = b.chunks.head(); c >= 0; c = b.chunks[c].next)
        out.append(reinterpret_cast<const char*>(b.chunks[c].data), static_cast<std::size_t>(b.chunks[c].length));
    return out;
}

void WriteOverInChunk(ChunkChain& ch, std::int32_t c, std::int32_t offset, const unsigned char* bytes,
                      std::int32_t count)
{
    // The caller keeps offset + count within the chunk's length; the length and the links do not
    // change, only the bytes and their counts.
    TextChunk& k = ch[c];
    countOut(k, k.data + offset, count);
    std::memcpy(k.data + offset, bytes, static_cast<std::size_t>(count));
    countIn(k, k.data + offset, count);
}

}  // namespace tev
