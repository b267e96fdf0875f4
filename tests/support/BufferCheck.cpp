/*
 * Test helpers for checking an EditBuffer against what it should hold. LoadText fills a buffer
 * through the same chunked loading calls a file load uses. ChainIsSound walks the chunk chain and
 * checks its links, each chunk's counters and the buffer's totals. PositionsAreSound checks the
 * cursor, view top, block corners and in-use slots against lines worked out from a plain string
 * model, then hands off to ColumnAnchorIsSound, which walks the anchor's line again to recompute
 * its column. ChunkLayout renders chunk lengths for failure messages.
 */
#include "tests/support/BufferCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/Utf8.h"

namespace tev::test {

// Each kChunkSize piece of text is copied into its own malloc'd block and passed to
// AppendLoadedChunk, between BeginLoading and FinishLoading. For example, two and a half chunks of
// text give pieces of kChunkSize, kChunkSize and half that. Empty text appends no chunk at all.
void LoadText(EditBuffer& b, const std::string& text)
{
    ResetBuffer(b, 1);
    BeginLoading(b);
    for (std::size_t at = 0; at < text.size(); at += kChunkSize) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kChunkSize, text.size() - at));
        // Every block has the full kChunkSize capacity, even for the shorter last piece, matching
        // the capacity passed as the fourth argument.
        auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(kChunkSize)));
        std::memcpy(bytes, text.data() + at, static_cast<std::size_t>(n));
        AppendLoadedChunk(b, bytes, n, kChunkSize);
    }
    FinishLoading(b);
}

::testing::AssertionResult ChainIsSound(const EditBuffer& b)
{
    // The chain is walked from the head through next links. Each chunk's prev link must name the
    // chunk visited before it. Its length must lie within 0 to kChunkSize and its capacity. Its
    // cached line feed, tab and high-byte counts must match a fresh recount of its bytes.
    const ChunkChain& ch = b.chunks;
    if (ch.head() < 0) return ::testing::AssertionFailure() << "no chunk";
    std::int64_t sum = 0;
    std::int64_t lfs = 0;
    int count = 0;
    std::int32_t prev = -1;
    for (std::int32_t c = ch.head(); c >= 0; c = ch[c].next) {
        const TextChunk& t = ch[c];
        if (t.prev != prev) return ::testing::AssertionFailure() << "broken prev link at chunk " << c;
        if (t.length < 0 || t.length > kChunkSize) return ::testing::AssertionFailure() << "chunk " << c << " holds " << t.length;
        if (t.length > t.capacity) return ::testing::AssertionFailure() << "chunk " << c << " over capacity";
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < t.length; ++i) n += t.data[i] == '\n';
        if (n != t.lineFeeds) return ::testing::AssertionFailure() << "chunk " << c << " counts " << t.lineFeeds << " LFs, holds " << n;
        std::int32_t tabs = 0;
        for (std::int32_t i = 0; i < t.length; ++i) tabs += t.data[i] == '\t';
        if (tabs != t.tabs) return ::testing::AssertionFailure() << "chunk " << c << " counts " << t.tabs << " tabs, holds " << tabs;
        std::int32_t high = 0;
        for (std::int32_t i = 0; i < t.length; ++i) high += t.data[i] >= 0x80;
        if (high != t.highBytes)
            return ::testing::AssertionFailure() << "chunk " << c << " counts " << t.highBytes << " high bytes, holds " << high;
        sum += t.length;
        lfs += n;
        ++count;
        prev = c;
        // The chain has recordCount records at most, so visiting more means a cycle; this guard
        // also stops the walk from looping forever.
        if (count > ch.recordCount()) return ::testing::AssertionFailure() << "cycle in the chain";
    }
    // The last chunk reached must be the tail. An empty chunk is allowed only as the sole chunk.
    // The lengths must add up to b.length(), and lineCount must be the line feeds plus one, so an
    // empty buffer has one line.
    if (prev != ch.tail()) return ::testing::AssertionFailure() << "tail is not the last chunk";
    if (count > 1)
        for (std::int32_t c = ch.head(); c >= 0; c = ch[c].next)
            if (ch[c].length == 0) return ::testing::AssertionFailure() << "empty chunk in a chain of " << count;
    if (sum != b.length()) return ::testing::AssertionFailure() << "chunks hold " << sum << ", length is " << b.length();
    if (lfs + 1 != b.lineCount) return ::testing::AssertionFailure() << "lineCount " << b.lineCount << ", expected " << lfs + 1;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PositionsAreSound(EditBuffer& b, const std::string& model)
{
    std::vector<Pos> lineFeeds;
    for (std::size_t i = model.find('\n'); i != std::string::npos; i = model.find('\n', i + 1))
        lineFeeds.push_back(static_cast<Pos>(i));
    // Line of p: 1 + the line feeds before it; its start: after the last of them.
    auto before = [&](Pos p) { return std::lower_bound(lineFeeds.begin(), lineFeeds.end(), p) - lineFeeds.begin(); };
    auto lineOf = [&](Pos p) { return 1 + static_cast<LineNo>(before(p)); };
    auto lineStart = [&](Pos p) {
        const auto n = before(p);
        return n == 0 ? 0 : lineFeeds[static_cast<std::size_t>(n - 1)] + 1;
    };
    const Pos len = static_cast<Pos>(model.size());
    if (b.cursor.pos < 0 || b.cursor.pos > len) return ::testing::AssertionFailure() << "cursor " << b.cursor.pos << " outside";
    if (b.cursor.line != lineOf(b.cursor.pos))
        return ::testing::AssertionFailure() << "cursorLine " << b.cursor.line << ", expected " << lineOf(b.cursor.pos);
    if (b.cursor.lineStart != lineStart(b.cursor.pos))
        return ::testing::AssertionFailure() << "cursorLineStart " << b.cursor.lineStart << ", expected " << lineStart(b.cursor.pos)
                                             << " (cursor " << b.cursor.pos << ")";
    // The view's top must sit at a line start and carry that line's number.
    if (b.view.topPos < 0 || b.view.topPos > len || lineStart(b.view.topPos) != b.view.topPos)
        return ::testing::AssertionFailure() << "topPos " << b.view.topPos << " is not a line start";
    if (b.view.topLine != lineOf(b.view.topPos)) return ::testing::AssertionFailure() << "topLine " << b.view.topLine << ", expected " << lineOf(b.view.topPos);
    // An inverted block counts as none and never collapses; no edit makes one.
    if (b.block.begin.pos >= 0 && b.block.end.pos >= 0 && b.block.begin.pos > b.block.end.pos)
        return ::testing::AssertionFailure() << "block inverted: begin " << b.block.begin.pos << ", end " << b.block.end.pos;
    if (b.block.begin.pos > len || b.block.end.pos > len)
        return ::testing::AssertionFailure() << "block corner beyond the text: " << b.block.begin.pos << ", " << b.block.end.pos;
    if (b.block.begin.pos >= 0 && b.block.begin.line != lineOf(b.block.begin.pos))
        return ::testing::AssertionFailure() << "blockBeginLine " << b.block.begin.line;
    if (b.block.end.pos >= 0 && b.block.end.line != lineOf(b.block.end.pos))
        return ::testing::AssertionFailure() << "blockEndLine " << b.block.end.line;
    // Only slots marked in use are checked; free slots may hold anything.
    for (int i = 0; i < kSlotCount; ++i) {
        const PositionSlot& s = b.slots[static_cast<std::size_t>(i)];
        if (!s.inUse) continue;
        if (s.position < 0 || s.position > len) return ::testing::AssertionFailure() << "slot " << i << " outside";
        if (s.line != lineOf(s.position)) return ::testing::AssertionFailure() << "slot " << i << " line " << s.line;
    }
    return ColumnAnchorIsSound(b, model);
}

::testing::AssertionResult ColumnAnchorIsSound(const EditBuffer& b, const std::string& model)
{
    const ColumnAnchor& a = b.cursor.columnAnchor;
    // A negative line start means there is no anchor, which always passes.
    if (a.lineStart < 0) return ::testing::AssertionSuccess();
    const auto len = static_cast<Pos>(model.size());
    // The line start must be 0 or follow a line feed in the model.
    if (a.lineStart > len || (a.lineStart > 0 && model[static_cast<std::size_t>(a.lineStart - 1)] != '\n'))
        return ::testing::AssertionFailure() << "column anchor's line start " << a.lineStart << " is not a line start";
    if (a.pos < a.lineStart || a.pos > len) return ::testing::AssertionFailure() << "column anchor at " << a.pos << " outside its line";
    // A UTF-8 anchor that no longer stands on a character start is not
    // used; one that does names the column of its character.
    const auto* bytes = reinterpret_cast<const unsigned char*>(model.data());
    WideColumn column = 1;
    // Columns count from 1 as the walk goes from the line start to the anchor. A tab jumps to
    // TabStopAfter, and other single bytes add one. For example, an ASCII line "ab" with the
    // anchor at 2 must say column 3.
    for (Pos p = a.lineStart; p < a.pos;) {
        const char c = model[static_cast<std::size_t>(p)];
        if (c == '\n') return ::testing::AssertionFailure() << "column anchor at " << a.pos << " beyond its line's end " << p;
        char32_t code = 0;
        // Without UTF-8, n is 0, so every byte takes the single-byte path.
        const int n = a.utf8 ? Utf8SequenceAt(bytes + p, model.size() - static_cast<std::size_t>(p), &code) : 0;
        if (n > 1) {
            // A multi-byte sequence that runs past the anchor means the anchor is inside a
            // character; it is accepted without a column check.
            if (p + n > a.pos) return ::testing::AssertionSuccess();
            column += CharColumns(code);
            p += n;
            continue;
        }
        column = c == '\t' ? TabStopAfter(column, a.tabSize) : column + 1;
        ++p;
    }
    if (column != a.column)
        return ::testing::AssertionFailure() << "column anchor says column " << a.column << " at " << a.pos << ", the text "
                                             << column;
    return ::testing::AssertionSuccess();
}

// Lengths are joined by '/' in chain order; chunks of 5 and 2 bytes give "5/2".
std::string ChunkLayout(const EditBuffer& b)
{
    std::string out;
    for (std::int32_t c = b.chunks.head(); c >= 0; c = b.chunks[c].next) {
        if (!out.empty()) out += '/';
        out += std::to_string(b.chunks[c].length);
    }
    return out;
}

}  // namespace tev::test
