// The chain of byte chunks that holds a document's text, and read
// positions over it. A chain has at least one chunk; no chunk holds more
// than kChunkSize bytes; in a chain of several chunks none is empty.
#pragma once

#include <array>
#include <cstdlib>
#include <queue>
#include <vector>

#include "text/Types.h"

namespace tev {

struct TextChunk {
    std::int32_t prev = -1;
    std::int32_t next = -1;
    unsigned char* data = nullptr;
    std::int32_t length = 0;     // -1: a free record whose index may be reused
    std::int32_t capacity = 0;
    std::int32_t lineFeeds = 0;  // line feeds among the chunk's bytes
    std::int32_t tabs = 0;       // tabs among them: column walks skip chunks without any
    // Bytes of 0x80 and above: a UTF-8 text's walks treat a chunk without
    // any byte by byte, like a single-byte text's.
    std::int32_t highBytes = 0;
    // A UTF-8 column walk's note of the chunk, good until the chunk's bytes
    // change (the store drops it then): from offset `entry` the characters
    // that end inside the chunk reach offset `stop`; those before the first
    // tab take `before` columns, and when there is a tab (counted with
    // `tabSize`), the rest take `after` columns beyond the stop the first
    // tab reaches. It depends on the chunk's own bytes only (a sequence
    // that may go on in the next chunk is left after `stop`). Read and
    // written under the document's lock like the bytes.
    struct WalkNote {
        std::int32_t entry = -1;  // -1: none
        std::int32_t stop = 0;
        std::int32_t tabSize = 0;  // 0: no tab in [entry, stop)
        std::int64_t before = 0;
        std::int64_t after = 0;
    };
    mutable WalkNote walk;
};

// A place in the chain: byte `offset` of chunk `chunk`, at absolute `pos`.
// Canonical form: offset < chunk length, except at the end of the text,
// where it is the last chunk's length.
struct ReadPoint {
    std::int32_t chunk = 0;
    std::int32_t offset = 0;
    Pos pos = 0;
};

class ChunkChain {
public:
    ChunkChain() = default;
    ~ChunkChain() { clear(); }
    ChunkChain(const ChunkChain&) = delete;
    ChunkChain& operator=(const ChunkChain&) = delete;

    // One empty chunk with a buffer of `capacity` bytes.
    void resetEmpty(std::int32_t capacity = 1000);
    void clear();  // frees everything, leaves no chunk

    TextChunk& operator[](std::int32_t i) { return chunks_[static_cast<std::size_t>(i)]; }
    const TextChunk& operator[](std::int32_t i) const { return chunks_[static_cast<std::size_t>(i)]; }
    std::int32_t recordCount() const { return static_cast<std::int32_t>(chunks_.size()); }
    std::int32_t head() const { return head_; }
    std::int32_t tail() const { return tail_; }
    Pos length() const { return length_; }
    void setLength(Pos n) { length_ = n; }
    // Grows with every change of bytes or links; read positions compare it.
    std::uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }
    std::int64_t lineFeeds() const;  // sum over the chain (a walk)

    // Keeps, grows or shrinks a chunk's buffer by the capacity rule.
    void ensureCapacity(std::int32_t c, std::int32_t needed);
    // A fresh record with a 1000-byte buffer, length 0, not linked.
    std::int32_t newChunk(std::int32_t capacity = 1000);
    void linkAfter(std::int32_t c, std::int32_t fresh);
    void linkBefore(std::int32_t c, std::int32_t fresh);
    // Unlinks and frees a chunk (its bytes no longer count).
    void release(std::int32_t c);
    // Appends a chunk holding a copy of bytes (the loader's path).
    std::int32_t append(const unsigned char* bytes, std::int32_t count);
    // Takes over a malloc'ed buffer as a new last chunk (no copy).
    std::int32_t adopt(unsigned char* bytes, std::int32_t count, std::int32_t capacity);

    // Moves `p` to `pos` (clamped to 0..length); returns false when pos was
    // outside the text. Cost: the chunks between the old and the new place,
    // or from the nearer end of the chain when that is closer.
    bool seek(ReadPoint& p, Pos pos) const;
    // At the end of a chunk with a following chunk, go to its offset 0.
    void normalise(ReadPoint& p) const;
    // The byte at `pos` through `p`; 0 outside the text.
    unsigned char byteAt(ReadPoint& p, Pos pos) const
    {
        const TextChunk& c = chunks_[static_cast<std::size_t>(p.chunk)];
        if (pos >= p.pos && pos - p.pos < c.length - p.offset) {
            p.offset += pos - p.pos;
            p.pos = pos;
            return c.data[p.offset];
        }
        if (!seek(p, pos)) return 0;
        return chunks_[static_cast<std::size_t>(p.chunk)].data[p.offset];
    }

    // Line feed scans over [from, to). Each returns the position found, or -1.
    Pos findLineFeed(ReadPoint& p, Pos from, Pos to) const;           // first LF in range
    Pos findLineFeedBackward(ReadPoint& p, Pos from, Pos to) const;   // last LF in range
    // The k-th (k >= 1) LF at or after `from`, or the k-th strictly before `before`.
    Pos nthLineFeedForward(ReadPoint& p, Pos from, std::int64_t k) const;
    Pos nthLineFeedBackward(ReadPoint& p, Pos before, std::int64_t k) const;
    LineNo countLineFeeds(ReadPoint& p, Pos from, Pos to) const;
    // Copies [from, from + count) into out.
    void copyOut(ReadPoint& p, Pos from, Pos count, unsigned char* out) const;

    // Runs of bytes of a set (a flag per byte value), scanned in the chunks:
    // the first position at or after `from` whose byte is not in the set
    // (the text length when there is none), and the last one in
    // [limit, from] (limit - 1 when there is none).
    using ByteSet = std::array<bool, 256>;
    Pos skipForward(ReadPoint& p, Pos from, const ByteSet& set) const;
    Pos skipBackward(ReadPoint& p, Pos limit, Pos from, const ByteSet& set) const;

private:
    std::vector<TextChunk> chunks_;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> free_;
    std::int32_t head_ = -1;
    std::int32_t tail_ = -1;
    Pos length_ = 0;
    std::uint64_t generation_ = 0;
};

LineNo CountLineFeeds(const unsigned char* bytes, std::size_t count);
std::int32_t CountTabs(const unsigned char* bytes, std::size_t count);

// The line feeds, tabs and high bytes of some bytes, counted in one pass.
struct ByteCounts {
    std::int32_t lineFeeds = 0;
    std::int32_t tabs = 0;
    std::int32_t highBytes = 0;
};
ByteCounts CountLineFeedsAndTabs(const unsigned char* bytes, std::size_t count);

// A read position of its own over a document's chain, for readers other
// than the main thread's command code (painter, workers). Use it under the
// document's lock. After any change to the chain the position is found
// again from the nearer end of the chain.
class TextReader {
public:
    explicit TextReader(const ChunkChain& chain) : chain_(&chain) {}
    unsigned char at(Pos pos) { return chain_->byteAt(point(), pos); }
    ReadPoint& point()
    {
        if (generation_ != chain_->generation() || !started_) {
            point_ = ReadPoint{chain_->head(), 0, 0};
            generation_ = chain_->generation();
            started_ = true;
        }
        return point_;
    }
    const ChunkChain& chain() const { return *chain_; }

private:
    const ChunkChain* chain_;
    ReadPoint point_;
    std::uint64_t generation_ = 0;
    bool started_ = false;
};

}  // namespace tev
