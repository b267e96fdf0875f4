#include "text/LineColumns.h"

#include <algorithm>
#include <cstring>

#include "text/Utf8.h"

namespace tev {

namespace {

// The column after `n` bytes that start in `column`, jumping from tab to tab.
WideColumn columnOverBytes(const unsigned char* bytes, std::int32_t n, WideColumn column, int tabSize)
{
    const unsigned char* q = bytes;
    const unsigned char* const end = bytes + n;
    while (q < end) {
        const auto* tab = static_cast<const unsigned char*>(std::memchr(q, kTab, static_cast<std::size_t>(end - q)));
        if (!tab) return column + (end - q);
        column = TabStopAfter(column + (tab - q), tabSize);
        q = tab + 1;
    }
    return column;
}

// The character at byte `off` of chunk c (at `pos`) of a UTF-8 text,
// which is neither a tab nor a line feed: its bytes, and its columns in
// `columns`. A byte outside any valid sequence is one byte of one column.
int characterAt(const ChunkChain& ch, std::int32_t c, std::int32_t off, Pos pos, int& columns)
{
    const TextChunk& k = ch[c];
    columns = 1;
    if (k.data[off] < 0x80) return 1;
    char32_t code = 0;
    int n = 0;
    if (k.length - off >= 4) {
        n = Utf8SequenceAt(k.data + off, 4, &code);
    } else {
        ReadPoint q{c, off, pos};  // the sequence may go on in the next chunk
        n = Utf8SequenceAt(ch, q, pos, &code);
    }
    if (n == 0) return 1;
    columns = CharColumns(code);
    return n;
}

// Whether none of eight bytes is 0x80 or above or a tab.
bool plainEight(const unsigned char* q)
{
    std::uint64_t w = 0;
    std::memcpy(&w, q, 8);
    if (w & 0x8080808080808080ull) return false;
    const std::uint64_t t = w ^ 0x0909090909090909ull;  // a tab byte becomes zero
    return ((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0;
}

// The walk note of a UTF-8 chunk for a walk that enters it at `entry`
// (TextChunk::WalkNote), made when the chunk has none that serves. After
// the first tab a tab stop begins, so what follows it gains the same
// columns wherever that stop lies.
const TextChunk::WalkNote& walkNote(const TextChunk& k, std::int32_t entry, int tabSize)
{
    if (k.walk.entry == entry && (k.walk.tabSize == 0 || k.walk.tabSize == tabSize)) return k.walk;
    std::int32_t off = entry;
    std::int64_t before = 0;
    WideColumn column = 1;  // after the first tab, counted from its stop as 1
    bool tabbed = false;
    while (off < k.length) {
        std::int64_t w = 1;
        if (k.length - off >= 8 && plainEight(k.data + off)) {
            w = 8;
            off += 8;
        } else if (k.data[off] == kTab) {
            if (tabbed) column = TabStopAfter(column, tabSize);
            tabbed = true;
            ++off;
            continue;
        } else if (k.data[off] < 0x80) {
            ++off;
        } else {
            char32_t code = 0;
            const int n = Utf8SequenceAt(k.data + off, static_cast<std::size_t>(std::min(4, k.length - off)), &code);
            if (n == 0 && k.length - off < 4) break;  // it may go on in the next chunk
            if (n > 0) w = CharColumns(code);
            off += std::max(n, 1);
        }
        if (tabbed) column += w;
        else before += w;
    }
    k.walk = TextChunk::WalkNote{entry, off, tabbed ? tabSize : 0, before, tabbed ? column - 1 : 0};
    return k.walk;
}

// The column after a chunk's noted characters that start in `column`.
WideColumn columnAfterNote(const TextChunk::WalkNote& note, WideColumn column)
{
    if (note.tabSize == 0) return column + note.before;
    return TabStopAfter(column + note.before, note.tabSize) + note.after;
}

// After a character that ended `off - length` bytes into the chunks after
// chunk c: the chunk and offset where the walk goes on (c < 0 at the end).
void nextChunk(const ChunkChain& ch, std::int32_t& c, std::int32_t& off)
{
    std::int32_t carry = off - ch[c].length;
    c = ch[c].next;
    while (c >= 0 && carry >= ch[c].length && ch[c].next >= 0) {
        carry -= ch[c].length;
        c = ch[c].next;
    }
    off = carry;
}

// Whether the anchor may be used for the line at lineStart.
bool usable(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, ColumnRules rules)
{
    if (!anchor.serves(lineStart, rules)) return false;
    return !rules.utf8 || CharacterStart(ch, p, anchor.pos) == anchor.pos;
}

// The column of `pos`, which lies before the known place on the same line.
// After the last tab before pos (or at the line start) a tab stop begins;
// a walk from there to the known place that starts in column 1 ends as far
// before the known column as that stop lies after column 1, since moving a
// walk's start by whole tab stops moves its end by as much. Without a tab
// before pos, a UTF-8 text counts back from the known place when no tab
// lies between (the width of tab-free characters does not depend on where
// they start).
WideColumn columnBefore(const ChunkChain& ch, ReadPoint& p, Pos lineStart, LinePlace known, Pos pos, ColumnRules rules)
{
    const Pos tab = FindTabBackward(ch, p, lineStart, pos);
    if (tab < 0) {
        if (!rules.utf8) return pos - lineStart + 1;
        if (FindTabBackward(ch, p, pos, known.pos) < 0)
            return known.column - (ColumnAt(ch, p, LinePlace{pos, 1}, known.pos, rules) - 1);
        return ColumnAt(ch, p, LinePlace{lineStart, 1}, pos, rules);
    }
    const WideColumn walked = ColumnAt(ch, p, LinePlace{tab + 1, 1}, known.pos, rules);
    const WideColumn stop = 1 + (known.column - walked);
    if (rules.utf8) return ColumnAt(ch, p, LinePlace{tab + 1, stop}, pos, rules);
    return stop + (pos - tab - 1);
}

// Steps of PlaceOfColumn over bytes [off, end) of a chunk in which every
// byte but a tab takes one column. True when the place is found (pos and
// column are then its own).
bool placeInSingleByteRun(const TextChunk& k, std::int32_t& off, std::int32_t end, Pos& pos, WideColumn& column,
                          WideColumn target, int tabSize)
{
    while (off < end) {
        // Bytes that are not tabs take one column each: step over those
        // that start before target, up to the next tab.
        const std::int64_t room = target - column;
        if (room <= 0) return true;
        auto run = static_cast<std::int32_t>(std::min<std::int64_t>(end - off, room));
        if (k.tabs > 0) {
            if (const void* tab = std::memchr(k.data + off, kTab, static_cast<std::size_t>(run)))
                run = static_cast<std::int32_t>(static_cast<const unsigned char*>(tab) - (k.data + off));
        }
        pos += run;
        column += run;
        off += run;
        if (off < end && column < target && k.data[off] == kTab) {
            const WideColumn next = TabStopAfter(column, tabSize);
            if (next > target) return true;
            column = next;
            ++pos;
            ++off;
        }
    }
    return false;
}

// The same over bytes of a UTF-8 chunk, character by character; `off` may
// end beyond the chunk when its last character goes on in the next one.
bool placeInUtf8Run(const ChunkChain& ch, std::int32_t c, std::int32_t& off, std::int32_t end, Pos& pos,
                    WideColumn& column, WideColumn target, int tabSize)
{
    const TextChunk& k = ch[c];
    if (end == k.length && off < end) {
        // Columns only grow along the line: when the noted characters end
        // in target or before it, none of them takes it in.
        const TextChunk::WalkNote& note = walkNote(k, off, tabSize);
        const WideColumn after = columnAfterNote(note, column);
        if (after <= target) {
            column = after;
            pos += note.stop - off;
            off = note.stop;
        }
    }
    while (off < end) {
        if (column >= target) return true;
        const unsigned char b = k.data[off];
        WideColumn next = column + 1;
        int n = 1;
        if (b == kTab) {
            next = TabStopAfter(column, tabSize);
        } else if (b >= 0x80) {
            int w = 1;
            n = characterAt(ch, c, off, pos, w);
            next = column + w;
        }
        if (next > target) return true;
        column = next;
        pos += n;
        off += n;
    }
    return false;
}

}  // namespace

WideColumn ColumnAt(const ChunkChain& ch, ReadPoint& p, LinePlace from, Pos to, ColumnRules rules)
{
    WideColumn column = from.column;
    Pos pos = from.pos;
    to = std::min(to, ch.length());
    if (pos >= to) return column;
    ch.seek(p, pos);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    while (c >= 0 && pos < to) {
        const TextChunk& k = ch[c];
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(k.length - off, to - pos));
        if (!rules.utf8 || k.highBytes == 0) {
            column = k.tabs == 0 ? column + n : columnOverBytes(k.data + off, n, column, rules.tabSize);
            pos += n;
            off += n;
        } else {
            const std::int32_t end = off + n;
            if (end == k.length) {
                const TextChunk::WalkNote& note = walkNote(k, off, rules.tabSize);
                column = columnAfterNote(note, column);
                pos += note.stop - off;
                off = note.stop;
            }
            while (off < end) {
                const unsigned char b = k.data[off];
                int bytes = 1;
                if (b == kTab) {
                    column = TabStopAfter(column, rules.tabSize);
                } else if (b < 0x80) {
                    ++column;
                } else {
                    int w = 1;
                    bytes = characterAt(ch, c, off, pos, w);
                    // A place inside a character has the column of its start.
                    if (pos + bytes > to) return column;
                    column += w;
                }
                pos += bytes;
                off += bytes;
            }
        }
        if (pos >= to) break;
        nextChunk(ch, c, off);
    }
    return column;
}

LinePlace PlaceOfColumn(const ChunkChain& ch, ReadPoint& p, LinePlace from, WideColumn target, ColumnRules rules)
{
    Pos pos = from.pos;
    WideColumn column = from.column;
    if (pos >= ch.length()) return LinePlace{ch.length(), column};
    ch.seek(p, pos);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    while (c >= 0) {
        const TextChunk& k = ch[c];
        // The walk ends at the first line feed ahead in this chunk, if any.
        std::int32_t end = k.length;
        if (k.lineFeeds > 0 && off < k.length) {
            if (const void* lf = std::memchr(k.data + off, kLineFeed, static_cast<std::size_t>(k.length - off)))
                end = static_cast<std::int32_t>(static_cast<const unsigned char*>(lf) - k.data);
        }
        const bool found = !rules.utf8 || k.highBytes == 0
                               ? placeInSingleByteRun(k, off, end, pos, column, target, rules.tabSize)
                               : placeInUtf8Run(ch, c, off, end, pos, column, target, rules.tabSize);
        if (found || end < k.length) return LinePlace{pos, column};
        if (pos >= ch.length()) break;
        nextChunk(ch, c, off);
    }
    return LinePlace{pos, column};
}

Pos FindTabBackward(const ChunkChain& ch, ReadPoint& p, Pos from, Pos to)
{
    from = std::max<Pos>(from, 0);
    to = std::min(to, ch.length());
    if (from >= to) return -1;
    ch.seek(p, to - 1);
    std::int32_t c = p.chunk;
    std::int32_t end = p.offset + 1;  // bytes [0, end) of chunk c are candidates
    Pos endPos = to;                  // absolute position of data[end]
    while (c >= 0 && endPos > from) {
        const TextChunk& k = ch[c];
        const auto startOff = static_cast<std::int32_t>(std::max<std::int64_t>(0, end - (endPos - from)));
        if (k.tabs > 0 && end > startOff) {
            if (const void* hit = memrchr(k.data + startOff, kTab, static_cast<std::size_t>(end - startOff))) {
                const auto at = static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - k.data);
                return endPos - (end - at);
            }
        }
        endPos -= end - startOff;
        c = k.prev;
        if (c >= 0) end = ch[c].length;
    }
    return -1;
}

WideColumn ColumnOfPlace(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, Pos pos,
                         ColumnRules rules)
{
    if (rules.utf8) pos = CharacterStart(ch, p, pos);
    if (usable(ch, p, lineStart, anchor, rules)) {
        if (anchor.pos <= pos) return ColumnAt(ch, p, LinePlace{anchor.pos, anchor.column}, pos, rules);
        // Back from the anchor only when it is nearer than the line start.
        if (anchor.pos - pos < pos - lineStart)
            return columnBefore(ch, p, lineStart, LinePlace{anchor.pos, anchor.column}, pos, rules);
    }
    return ColumnAt(ch, p, LinePlace{lineStart, 1}, pos, rules);
}

LinePlace FindColumn(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, WideColumn target,
                     ColumnRules rules)
{
    LinePlace from{lineStart, 1};
    if (usable(ch, p, lineStart, anchor, rules)) {
        if (anchor.column <= target) {
            from = LinePlace{anchor.pos, anchor.column};
        } else {
            // Every character takes at least one column and at most one
            // byte (four in a UTF-8 text) a column, so the character that
            // many bytes before the anchor starts in target or before it.
            const WideColumn bytesPerColumn = rules.utf8 ? 4 : 1;
            Pos back = static_cast<Pos>(
                std::max<WideColumn>(lineStart, anchor.pos - bytesPerColumn * (anchor.column - target)));
            if (rules.utf8) back = CharacterStart(ch, p, back);
            if (back > lineStart) from = LinePlace{back, ColumnOfPlace(ch, p, lineStart, anchor, back, rules)};
        }
    }
    return PlaceOfColumn(ch, p, from, target, rules);
}

LinePlace StepOverCharacter(const ChunkChain& ch, ReadPoint& p, LinePlace at, ColumnRules rules)
{
    if (at.pos >= ch.length()) return at;
    const unsigned char b = ch.byteAt(p, at.pos);
    if (b == kLineFeed) return at;
    if (b == kTab) return LinePlace{at.pos + 1, TabStopAfter(at.column, rules.tabSize)};
    if (rules.utf8 && b >= 0x80) {
        char32_t code = 0;
        if (const int n = Utf8SequenceAt(ch, p, at.pos, &code)) return LinePlace{at.pos + n, at.column + CharColumns(code)};
    }
    return LinePlace{at.pos + 1, at.column + 1};
}

WideColumn LineWidthBound(const ChunkChain& ch, ReadPoint& p, Pos lineStart, Pos lineEnd, int tabSize)
{
    lineEnd = std::min(lineEnd, ch.length());
    WideColumn width = 1;
    if (lineStart >= lineEnd) return width;
    ch.seek(p, lineStart);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    Pos pos = lineStart;
    while (c >= 0 && pos < lineEnd) {
        const TextChunk& k = ch[c];
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(k.length - off, lineEnd - pos));
        std::int32_t tabs = 0;
        if (k.tabs > 0) tabs = off == 0 && n == k.length ? k.tabs : CountTabs(k.data + off, static_cast<std::size_t>(n));
        width += n + static_cast<WideColumn>(tabs) * (tabSize - 1);
        pos += n;
        c = k.next;
        off = 0;
    }
    return width;
}

void ShiftAnchorForInsert(ColumnAnchor& a, Pos pos, Pos count)
{
    if (a.lineStart < 0 || pos >= a.pos) return;
    if (pos < a.lineStart) {
        a.lineStart += count;
        a.pos += count;
    } else {
        a.pos = a.lineStart;
        a.column = 1;
    }
}

void ShiftAnchorForDelete(ColumnAnchor& a, Pos pos, Pos count)
{
    if (a.lineStart < 0 || pos >= a.pos) return;
    if (pos >= a.lineStart) {
        a.pos = a.lineStart;
        a.column = 1;
    } else if (pos + count <= a.lineStart - 1) {
        a.lineStart -= count;
        a.pos -= count;
    } else {
        a.lineStart = -1;  // the line feed before the line went
    }
}

}  // namespace tev
