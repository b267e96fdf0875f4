/*
 * Keeps a text as a doubly linked chain of malloc'd byte chunks stored by index in a vector, with
 * freed slots reused from a stack. Each chunk carries counts of its line feeds, tabs and bytes of
 * 0x80 or above, set by adopt when its bytes arrive, so the searches and counts below pass a chunk
 * by its count alone when it cannot hold what they look for. A ReadPoint keeps a chunk, an offset
 * and the absolute position they stand for; seek moves it, and every search starts with a seek and
 * leaves the point on what it found, so later calls near the same place walk few links.
 */
#include "text/TextChunk.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tev {

namespace {

unsigned char* allocBytes(std::int32_t n)
{
    // Asking for at least one byte keeps a null result meaning only failure. Chunk bytes must come
    // from malloc, since ensureCapacity reallocs them and clear and release free them.
    auto* p = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(n > 0 ? n : 1)));
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// Each part is at most 2^30 bytes, so the 32-bit counter n cannot overflow before it is added to
// the 64-bit total; a 3 * 2^30 byte run takes three parts.
LineNo CountLineFeeds(const unsigned char* bytes, std::size_t count)
{
    // A plain counting loop, which the compiler vectorises, over parts
    // whose count fits 32-bit lanes.
    constexpr std::size_t kPart = std::size_t{1} << 30;
    LineNo total = 0;
    while (count > 0) {
        const std::size_t part = count < kPart ? count : kPart;
        std::int32_t n = 0;
        for (std::size_t i = 0; i < part; ++i) n += bytes[i] == kLineFeed;
        total += n;
        bytes += part;
        count -= part;
    }
    return total;
}

std::int32_t CountTabs(const unsigned char* bytes, std::size_t count)
{
    std::int32_t n = 0;
    for (std::size_t i = 0; i < count; ++i) n += bytes[i] == kTab;
    return n;
}

ByteCounts CountLineFeedsAndTabs(const unsigned char* bytes, std::size_t count)
{
    ByteCounts n;
    for (std::size_t i = 0; i < count; ++i) {
        n.lineFeeds += bytes[i] == kLineFeed;
        n.tabs += bytes[i] == kTab;
        // The shift gives 1 exactly for bytes of 0x80 and above.
        n.highBytes += bytes[i] >> 7;
    }
    return n;
}

void ChunkChain::clear()
{
    for (TextChunk& c : chunks_) {
        std::free(c.data);
        c.data = nullptr;
    }
    chunks_.clear();
    // Assigning an empty stack drops every free index, since the vector they pointed into is gone.
    free_ = {};
    head_ = tail_ = -1;
    length_ = 0;
    touch();
}

void ChunkChain::resetEmpty(std::int32_t capacity)
{
    // The chain keeps one empty chunk as both head and tail, so seek and the walks have a chunk to
    // rest on even in an empty text.
    clear();
    const std::int32_t c = newChunk(capacity);
    head_ = tail_ = c;
}

std::int64_t ChunkChain::lineFeeds() const
{
    std::int64_t n = 0;
    for (std::int32_t c = head_; c >= 0; c = chunks_[static_cast<std::size_t>(c)].next)
        n += chunks_[static_cast<std::size_t>(c)].lineFeeds;
    return n;
}

void ChunkChain::ensureCapacity(std::int32_t i, std::int32_t needed)
{
    TextChunk& c = (*this)[i];
    // A buffer is kept when the need fits under its capacity with less than 2000 bytes to spare; a
    // released slot (length -1) or one without data is always reallocated. With capacity 5000, a
    // need of 4500 keeps it, while a need of 2500 leaves 2500 spare and shrinks it to 3500.
    if (c.length >= 0 && c.data && needed < c.capacity && c.capacity - needed < 2000) return;
    // The new size leaves 1000 bytes of room, but never more than kChunkSize in all.
    const std::int32_t cap = std::min(needed + 1000, kChunkSize);
    if (cap == c.capacity && c.data) return;
    // realloc keeps the existing bytes, so the chunk's length and counts stay right.
    auto* p = static_cast<unsigned char*>(std::realloc(c.data, static_cast<std::size_t>(cap)));
    if (!p) throw std::bad_alloc();
    c.data = p;
    c.capacity = cap;
}

std::int32_t ChunkChain::newChunk(std::int32_t capacity)
{
    std::int32_t i;
    // The most recently released slot is reused first. A push_back may move every record, so
    // references into chunks_ taken before this call must not be kept.
    if (!free_.empty()) {
        i = free_.top();
        free_.pop();
    } else {
        chunks_.push_back(TextChunk{});
        i = static_cast<std::int32_t>(chunks_.size()) - 1;
    }
    TextChunk& c = (*this)[i];
    // The fresh chunk has zero length and is not linked; linkAfter or linkBefore puts it in the
    // chain.
    c = TextChunk{};
    c.data = allocBytes(capacity);
    c.capacity = capacity;
    c.length = 0;
    touch();
    return i;
}

// Splices fresh between c and its successor, taking over the tail when c was last. length_ is not
// changed here.
void ChunkChain::linkAfter(std::int32_t c, std::int32_t fresh)
{
    TextChunk& a = (*this)[c];
    TextChunk& n = (*this)[fresh];
    n.prev = c;
    n.next = a.next;
    if (a.next >= 0) (*this)[a.next].prev = fresh;
    else tail_ = fresh;
    (*this)[c].next = fresh;
    touch();
}

// The mirror of linkAfter: fresh goes between c and its predecessor and becomes the head when c
// was first.
void ChunkChain::linkBefore(std::int32_t c, std::int32_t fresh)
{
    TextChunk& a = (*this)[c];
    TextChunk& n = (*this)[fresh];
    n.next = c;
    n.prev = a.prev;
    if (a.prev >= 0) (*this)[a.prev].next = fresh;
    else head_ = fresh;
    (*this)[c].prev = fresh;
    touch();
}

// Unlinks the chunk, frees its bytes and marks the slot free with length -1 for newChunk or adopt
// to reuse. length_ is left as it is.
void ChunkChain::release(std::int32_t i)
{
    TextChunk& c = (*this)[i];
    if (c.prev >= 0) (*this)[c.prev].next = c.next;
    else head_ = c.next;
    if (c.next >= 0) (*this)[c.next].prev = c.prev;
    else tail_ = c.prev;
    std::free(c.data);
    c = TextChunk{};
    c.length = -1;
    free_.push(i);
    touch();
}

std::int32_t ChunkChain::append(const unsigned char* bytes, std::int32_t count)
{
    // An empty append gets a whole kChunkSize buffer; otherwise the copy gets 1000 bytes of room,
    // capped at kChunkSize.
    const std::int32_t cap = count == 0 ? kChunkSize : std::min(count + 1000, kChunkSize);
    unsigned char* p = allocBytes(cap);
    if (count > 0) std::memcpy(p, bytes, static_cast<std::size_t>(count));
    return adopt(p, count, cap);
}

// Takes ownership of `bytes`, which later calls free or realloc, counts them once and links the
// chunk at the tail.
std::int32_t ChunkChain::adopt(unsigned char* bytes, std::int32_t count, std::int32_t capacity)
{
    std::int32_t i;
    if (!free_.empty()) {
        i = free_.top();
        free_.pop();
    } else {
        chunks_.push_back(TextChunk{});
        i = static_cast<std::int32_t>(chunks_.size()) - 1;
    }
    TextChunk& c = (*this)[i];
    c = TextChunk{};
    c.data = bytes;
    c.capacity = capacity;
    c.length = count;
    const ByteCounts counts = CountLineFeedsAndTabs(bytes, static_cast<std::size_t>(count));
    c.lineFeeds = counts.lineFeeds;
    c.tabs = counts.tabs;
    c.highBytes = counts.highBytes;
    c.prev = tail_;
    c.next = -1;
    if (tail_ >= 0) (*this)[tail_].next = i;
    else head_ = i;
    tail_ = i;
    length_ += count;
    touch();
    return i;
}

bool ChunkChain::seek(ReadPoint& p, Pos pos) const
{
    // A position outside the text leaves the point at the head start or the tail end and reports
    // false.
    if (pos < 0 || pos >= length_) {
        // Outside the text: rest at the nearer end.
        if (pos < 0) p = ReadPoint{head_, 0, 0};
        else p = ReadPoint{tail_, (*this)[tail_].length, length_};
        return false;
    }
    // Start from whichever of the point, the head and the tail is nearest.
    const std::int64_t fromPoint = std::abs(static_cast<std::int64_t>(pos) - p.pos);
    if (pos < fromPoint) p = ReadPoint{head_, 0, 0};
    else if (static_cast<std::int64_t>(length_) - pos < fromPoint)
        p = ReadPoint{tail_, (*this)[tail_].length, length_};

    if (pos < p.pos) {
        std::int64_t dist = p.pos - pos;
        // Going back, a point may end at offset 0 of a chunk or, when crossing, at a previous
        // chunk's end.
        while (dist > p.offset) {
            dist -= p.offset;
            const std::int32_t prev = (*this)[p.chunk].prev;
            p.chunk = prev;
            p.offset = (*this)[prev].length;
        }
        p.offset -= static_cast<std::int32_t>(dist);
        p.pos = pos;
    } else {
        std::int64_t dist = pos - p.pos;
        // Going forward with >=, a position that equals a chunk's end moves on to offset 0 of the
        // next chunk, so the point always lands on the byte itself.
        while (dist >= (*this)[p.chunk].length - p.offset) {
            dist -= (*this)[p.chunk].length - p.offset;
            p.chunk = (*this)[p.chunk].next;
            p.offset = 0;
        }
        p.offset += static_cast<std::int32_t>(dist);
        p.pos = pos;
    }
    return true;
}

void ChunkChain::normalise(ReadPoint& p) const
{
    const TextChunk& c = (*this)[p.chunk];
    // The point moves from a chunk's end to the start of the next, except on the last chunk, where
    // the end is the text's end.
    if (p.offset >= c.length && c.next >= 0) {
        p.chunk = c.next;
        p.offset = 0;
    }
}

// Returns the absolute position of the first line feed in [from, to), leaving p on it, or -1.
Pos ChunkChain::findLineFeed(ReadPoint& p, Pos from, Pos to) const
{
    from = std::max<Pos>(from, 0);
    to = std::min(to, length_);
    if (from >= to) return -1;
    seek(p, from);
    Pos pos = from;
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    const TextChunk* const records = chunks_.data();
    for (;;) {
        // Chunks without a line feed are passed on their counts alone, in
        // a loop of their own: with no call in it, the walk keeps every
        // variable in a register and costs one link a chunk (pos may pass
        // `to`, which ends the walk).
        while (c >= 0 && pos < to && records[c].lineFeeds == 0) {
            pos += records[c].length - off;
            c = records[c].next;
            off = 0;
        }
        if (c < 0 || pos >= to) return -1;
        const TextChunk& ch = records[c];
        const auto avail = static_cast<std::int32_t>(std::min<Pos>(ch.length - off, to - pos));
        const void* hit = std::memchr(ch.data + off, kLineFeed, static_cast<std::size_t>(avail));
        if (hit) {
            const auto k = static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - ch.data);
            p = ReadPoint{c, k, pos + (k - off)};
            return p.pos;
        }
        pos += ch.length - off;
        c = ch.next;
        off = 0;
    }
}

// The backward twin of findLineFeed. It scans each chunk with memrchr, a GNU extension, from its
// candidate end down to the offset that matches `from`.
Pos ChunkChain::findLineFeedBackward(ReadPoint& p, Pos from, Pos to) const
{
    from = std::max<Pos>(from, 0);
    to = std::min(to, length_);
    if (from >= to) return -1;
    seek(p, to - 1);
    std::int32_t c = p.chunk;
    std::int32_t end = p.offset + 1;  // bytes [0, end) of chunk c are candidates
    Pos endPos = to;                  // absolute position of data[end]
    while (c >= 0 && endPos > from) {
        const TextChunk& ch = (*this)[c];
        // With end 100, endPos 1000 and from 950, only offsets 50 to 99 are searched.
        const std::int32_t startOff = static_cast<std::int32_t>(std::max<std::int64_t>(0, end - (endPos - from)));
        if (ch.lineFeeds > 0 && end > startOff) {
            const void* hit = memrchr(ch.data + startOff, kLineFeed, static_cast<std::size_t>(end - startOff));
            if (hit) {
                const auto k = static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - ch.data);
                p = ReadPoint{c, k, endPos - (end - k)};
                return p.pos;
            }
        }
        endPos -= end - startOff;
        c = ch.prev;
        if (c >= 0) end = (*this)[c].length;
    }
    return -1;
}

// The k-th line feed at or after `from` (k = 1 is the first). The stored count serves a chunk
// entered at offset 0, and the memchr loop runs only in the chunk that holds it.
Pos ChunkChain::nthLineFeedForward(ReadPoint& p, Pos from, std::int64_t k) const
{
    if (from < 0) from = 0;
    if (from >= length_ || k < 1) return -1;
    seek(p, from);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    Pos pos = from;
    while (c >= 0) {
        const TextChunk& ch = (*this)[c];
        const std::int32_t avail = ch.length - off;
        const LineNo here = off == 0 ? ch.lineFeeds : CountLineFeeds(ch.data + off, static_cast<std::size_t>(avail));
        if (here >= k) {
            const unsigned char* q = ch.data + off;
            const unsigned char* e = ch.data + ch.length;
            for (;;) {
                q = static_cast<const unsigned char*>(std::memchr(q, kLineFeed, static_cast<std::size_t>(e - q)));
                if (--k == 0) break;
                ++q;
            }
            const auto at = static_cast<std::int32_t>(q - ch.data);
            p = ReadPoint{c, at, pos + (at - off)};
            return p.pos;
        }
        k -= here;
        pos += avail;
        c = ch.next;
        off = 0;
    }
    return -1;
}

// The k-th line feed before `before`, which is itself excluded, counting back from it.
Pos ChunkChain::nthLineFeedBackward(ReadPoint& p, Pos before, std::int64_t k) const
{
    if (before > length_) before = length_;
    if (before <= 0 || k < 1) return -1;
    seek(p, before - 1);
    std::int32_t c = p.chunk;
    std::int32_t end = p.offset + 1;
    Pos endPos = before;
    while (c >= 0) {
        const TextChunk& ch = (*this)[c];
        const LineNo here = end == ch.length ? ch.lineFeeds : CountLineFeeds(ch.data, static_cast<std::size_t>(end));
        if (here >= k) {
            std::int32_t q = end;
            for (;;) {
                const void* hit = memrchr(ch.data, kLineFeed, static_cast<std::size_t>(q));
                q = static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - ch.data);
                if (--k == 0) break;
            }
            p = ReadPoint{c, q, endPos - (end - q)};
            return p.pos;
        }
        k -= here;
        endPos -= end;
        c = ch.prev;
        if (c >= 0) end = (*this)[c].length;
    }
    return -1;
}

// The number of line feeds in [from, to). A chunk fully inside the range uses its stored count, a
// partial one is counted only when it holds any.
LineNo ChunkChain::countLineFeeds(ReadPoint& p, Pos from, Pos to) const
{
    from = std::max<Pos>(from, 0);
    to = std::min(to, length_);
    if (from >= to) return 0;
    seek(p, from);
    std::int32_t n = 0;
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    Pos pos = from;
    while (c >= 0 && pos < to) {
        const TextChunk& ch = (*this)[c];
        const std::int32_t avail = static_cast<std::int32_t>(std::min<std::int64_t>(ch.length - off, to - pos));
        if (off == 0 && avail == ch.length) n += ch.lineFeeds;
        else if (ch.lineFeeds > 0) n += CountLineFeeds(ch.data + off, static_cast<std::size_t>(avail));
        pos += avail;
        c = ch.next;
        off = 0;
    }
    return n;
}

// The first position at or after `from` whose byte is not in `set`, leaving p there; length_ when
// every byte to the end is in it.
Pos ChunkChain::skipForward(ReadPoint& p, Pos from, const ByteSet& set) const
{
    from = std::max<Pos>(from, 0);
    if (from >= length_) return length_;
    seek(p, from);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    Pos pos = from;
    while (c >= 0) {
        const TextChunk& ch = (*this)[c];
        const unsigned char* q = ch.data + off;
        const unsigned char* const end = ch.data + ch.length;
        while (q < end && set[*q]) ++q;
        pos += static_cast<Pos>(q - (ch.data + off));
        if (q < end) {
            p = ReadPoint{c, static_cast<std::int32_t>(q - ch.data), pos};
            return pos;
        }
        c = ch.next;
        off = 0;
    }
    return length_;
}

// The last position in [limit, from] whose byte is not in `set`; limit - 1 when there is none.
Pos ChunkChain::skipBackward(ReadPoint& p, Pos limit, Pos from, const ByteSet& set) const
{
    limit = std::max<Pos>(limit, 0);
    from = std::min(from, length_ - 1);
    if (from < limit) return limit - 1;
    seek(p, from);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;  // the byte examined next
    Pos pos = from;
    while (c >= 0) {
        const TextChunk& ch = (*this)[c];
        // The first offset in this chunk that is not before limit. At pos 120, off 30 and limit
        // 100, only offsets 10 to 30 are examined.
        const auto stop = static_cast<std::int32_t>(std::max<std::int64_t>(0, off - (static_cast<std::int64_t>(pos) - limit)));
        std::int32_t i = off;
        while (i >= stop && set[ch.data[i]]) --i;
        if (i >= stop) {
            const Pos at = pos - (off - i);
            p = ReadPoint{c, i, at};
            return at;
        }
        pos -= off - stop + 1;
        if (pos < limit) return limit - 1;
        c = ch.prev;
        if (c >= 0) off = (*this)[c].length - 1;
    }
    return limit - 1;
}

// Copies `count` bytes starting at `from` into `out`. The copy stops early when the chain ends
// first.
void ChunkChain::copyOut(ReadPoint& p, Pos from, Pos count, unsigned char* out) const
{
    if (count <= 0) return;
    seek(p, from);
    std::int32_t c = p.chunk;
    std::int32_t off = p.offset;
    while (count > 0 && c >= 0) {
        const TextChunk& ch = (*this)[c];
        const auto n = static_cast<std::int32_t>(std::min<Pos>(ch.length - off, count));
        std::memcpy(out, ch.data + off, static_cast<std::size_t>(n));
        out += n;
        count -= n;
        c = ch.next;
        off = 0;
    }
}

}  // namespace tev
