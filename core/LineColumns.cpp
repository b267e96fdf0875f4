#include "core/LineColumns.h"

#include <algorithm>
#include <cstring>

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

// The column of `pos`, which lies before the known place on the same line.
// After the last tab before pos (or at the line start) a tab stop begins;
// a walk from there to the known place that starts in column 1 ends as far
// before the known column as that stop lies after column 1, since moving a
// walk's start by whole tab stops moves its end by as much.
WideColumn columnBefore(const ChunkChain& ch, ReadPoint& p, Pos lineStart, LinePlace known, Pos pos, int tabSize)
{
    const Pos tab = FindTabBackward(ch, p, lineStart, pos);
    if (tab < 0) return pos - lineStart + 1;
    const WideColumn walked = ColumnAt(ch, p, LinePlace{tab + 1, 1}, known.pos, tabSize);
    const WideColumn stop = 1 + (known.column - walked);
    return stop + (pos - tab - 1);
}

}  // namespace

WideColumn ColumnAt(const ChunkChain& ch, ReadPoint& p, LinePlace from, Pos to, int tabSize)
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
        column = k.tabs == 0 ? column + n : columnOverBytes(k.data + off, n, column, tabSize);
        pos += n;
        c = k.next;
        off = 0;
    }
    return column;
}

LinePlace PlaceOfColumn(const ChunkChain& ch, ReadPoint& p, LinePlace from, WideColumn target, int tabSize)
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
        if (k.lineFeeds > 0) {
            if (const void* lf = std::memchr(k.data + off, kLineFeed, static_cast<std::size_t>(k.length - off)))
                end = static_cast<std::int32_t>(static_cast<const unsigned char*>(lf) - k.data);
        }
        while (off < end) {
            // Bytes that are not tabs take one column each: step over those
            // that start before target, up to the next tab.
            const std::int64_t room = target - column;
            if (room <= 0) return LinePlace{pos, column};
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
                if (next > target) return LinePlace{pos, column};
                column = next;
                ++pos;
                ++off;
            }
        }
        if (end < k.length) return LinePlace{pos, column};
        c = k.next;
        off = 0;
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
                         int tabSize)
{
    if (anchor.serves(lineStart, tabSize)) {
        if (anchor.pos <= pos) return ColumnAt(ch, p, LinePlace{anchor.pos, anchor.column}, pos, tabSize);
        // Back from the anchor only when it is nearer than the line start.
        if (anchor.pos - pos < pos - lineStart)
            return columnBefore(ch, p, lineStart, LinePlace{anchor.pos, anchor.column}, pos, tabSize);
    }
    return ColumnAt(ch, p, LinePlace{lineStart, 1}, pos, tabSize);
}

LinePlace FindColumn(const ChunkChain& ch, ReadPoint& p, Pos lineStart, const ColumnAnchor& anchor, WideColumn target,
                     int tabSize)
{
    LinePlace from{lineStart, 1};
    if (anchor.serves(lineStart, tabSize)) {
        if (anchor.column <= target) {
            from = LinePlace{anchor.pos, anchor.column};
        } else {
            // Every byte takes at least one column, so the byte that many
            // bytes before the anchor starts in target or before it.
            const Pos back = static_cast<Pos>(std::max<WideColumn>(lineStart, anchor.pos - (anchor.column - target)));
            if (back > lineStart) from = LinePlace{back, ColumnOfPlace(ch, p, lineStart, anchor, back, tabSize)};
        }
    }
    return PlaceOfColumn(ch, p, from, target, tabSize);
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

void ShiftAnchorForInsert(ColumnAnchor& a, Pos pos, std::int32_t count)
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

void ShiftAnchorForDelete(ColumnAnchor& a, Pos pos, std::int32_t count)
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
