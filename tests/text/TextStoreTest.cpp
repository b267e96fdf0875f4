/*
 * Checks the chunked text store against plain std::string models: where inserted bytes land among
 * chunks, reads past either end, line counting, the block's corners, and how the cursor, line
 * starts, error marks and watchers follow each edit. Each test loads or builds an EditBuffer,
 * edits it with InsertText, DeleteText or OverwriteText, and then compares the text, the chunk
 * sizes and every stored position with the model. ChainIsSound and PositionsAreSound do the
 * structural checks after the edits. The last test runs thousands of random edits and then undoes
 * and redoes all of them, which exercises the journal as well.
 */
#include <gtest/gtest.h>

#include <random>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RandomSteps.h"
#include "tests/support/RecordingWatcher.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

using test::ChainIsSound;
using test::ChunkLayout;
using test::LoadText;
using test::PositionsAreSound;

// Program state is reset before each test because tests here write globals such as
// gSettings.EndOfLine.
class TextStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
};

std::string Filled(std::size_t n, char c = 'x') { return std::string(n, c); }

// The layout is the chunk sizes joined by '/', in the form ChunkLayout returns.
struct LayoutCase {
    const char* name;
    std::size_t initial;       // bytes loaded first (one chunk per 10000)
    Pos insertAt;
    std::size_t inserted;
    const char* layout;
};

class ChunkLayoutTest : public TextStoreTest, public ::testing::WithParamInterface<LayoutCase> {};

// The layout alone does not show which bytes went where, so the text is also compared with a model
// that has the same insertion.
TEST_P(ChunkLayoutTest, InsertionGivesLayout)
{
    const LayoutCase& c = GetParam();
    EditBuffer b;
    LoadText(b, Filled(c.initial));
    const std::string bytes = Filled(c.inserted, 'y');
    InsertText(b, c.insertAt, bytes.data(), static_cast<std::int32_t>(bytes.size()), 1);
    EXPECT_EQ(ChunkLayout(b), c.layout);
    EXPECT_TRUE(ChainIsSound(b));
    std::string model = Filled(c.initial);
    model.insert(static_cast<std::size_t>(c.insertAt), bytes);
    EXPECT_EQ(TextOf(b), model);
}

// Worked cases: 25000 bytes into an empty text fill two chunks of 10000 and leave 5000. One byte
// at 4000 of a full chunk splits it 4001/6000, but at 9000 the byte joins the shorter tail, giving
// 9000/1001. In the last case the sizes add to 22000, the original 10000 plus the 12000 inserted.
const LayoutCase kLayoutsChunkLayoutTestCases[] = {LayoutCase{"EmptyPlus25000", 0, 0, 25000, "10000/10000/5000"},
                      LayoutCase{"SplitFullChunk", 10000, 4000, 1, "4001/6000"},
                      LayoutCase{"SplitNearEndMovesToShorterHalf", 10000, 9000, 1, "9000/1001"},
                      LayoutCase{"FullChunkAtStartGetsNewChunkBefore", 10000, 0, 1, "1/10000"},
                      LayoutCase{"FullChunkAtEndGetsNewChunkAfter", 10000, 10000, 1, "10000/1"},
                      LayoutCase{"BigInsertIntoMiddleOfFullChunk", 10000, 5000, 12000, "10000/7000/5000"}};
// The case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChunkLayoutTest,
    ::testing::ValuesIn(kLayoutsChunkLayoutTestCases),
    [](const auto& info) { return std::string(info.param.name); });

// Position 5000 is both the end of the 5000-byte first chunk and the start of the full second one;
// the two bytes go into the shorter first chunk.
TEST_F(TextStoreTest, InsertAtChunkStartGoesToShorterPredecessor)
{
    EditBuffer b;
    LoadText(b, Filled(10000) + Filled(10000));
    DeleteText(b, 0, 5000, 1);  // first chunk now 5000
    ASSERT_EQ(ChunkLayout(b), "5000/10000");
    InsertText(b, 5000, "ab", 2, 1);
    EXPECT_EQ(ChunkLayout(b), "5002/10000");
}

// The sizes cover less than one chunk, exactly one, and several chunks.
TEST_F(TextStoreTest, DeletingEverythingLeavesOneEmptyChunk)
{
    // Select all + delete used to leave the length behind.
    for (std::size_t size : {5u, 10000u, 35000u}) {
        EditBuffer b;
        LoadText(b, Filled(size, '\n'));
        // The cursor is put at the very end with its line start computed, so the deletion has to
        // pull it back to 0.
        b.cursor.pos = b.length();
        b.cursor.line = b.lineCount;
        LineStartOfCursor(b);
        EXPECT_EQ(DeleteText(b, 0, b.length(), 1), 1);
        EXPECT_EQ(b.length(), 0) << size;
        EXPECT_EQ(b.lineCount, 1);
        EXPECT_EQ(b.cursor.pos, 0);
        EXPECT_EQ(ChunkLayout(b), "0");
        EXPECT_TRUE(ChainIsSound(b));
        // The single empty chunk left behind must still take an insertion.
        InsertText(b, 0, "ok", 2, 1);
        EXPECT_EQ(TextOf(b), "ok");
    }
}

// Reading position 0 again after the out-of-range reads shows the shared read point still gives
// correct bytes.
TEST_F(TextStoreTest, CharAtOutsideTextReadsZeroAndKeepsPointUsable)
{
    EditBuffer b;
    LoadText(b, "hello");
    EXPECT_EQ(CharAt(b, -1), 0);
    EXPECT_EQ(CharAt(b, 0), 'h');
    EXPECT_EQ(CharAt(b, 5), 0);
    EXPECT_EQ(CharAt(b, 4), 'o');
    EXPECT_EQ(CharAt(b, 1000), 0);
    EXPECT_EQ(CharAt(b, 0), 'h');
}

// 45000 bytes load as four full chunks and one of 5000. The positions hit both sides of a chunk
// boundary and the last byte, then jump back and forth so the read point moves both ways.
TEST_F(TextStoreTest, CharAtAcrossManyChunksBothWays)
{
    std::string text;
    for (int i = 0; i < 45000; ++i) text += static_cast<char>('a' + i % 26);
    EditBuffer b;
    LoadText(b, text);
    for (Pos p : {0, 9999, 10000, 10001, 44999, 20000, 3, 30000, 0})
        EXPECT_EQ(CharAt(b, p), static_cast<unsigned char>(text[static_cast<std::size_t>(p)])) << p;
}

// "a\r\nb" holds one line feed, so it has 2 lines; a lone CR adds none.
TEST_F(TextStoreTest, LineCountCountsLineFeedsOnly)
{
    EditBuffer b;
    InsertText(b, 0, "a\r\nb", 4, 1);
    EXPECT_EQ(b.lineCount, 2);
    InsertText(b, 4, "\r", 1, 2);
    EXPECT_EQ(b.lineCount, 2);
}

// All positions are within "0123456789", which has no line feed, so every line is 1.
struct BlockCase {
    const char* name;
    Pos blockBegin, blockEnd;  // the block before
    Pos insertAt;              // 3 bytes inserted here
    Pos begin, end;            // the block after
};

class BlockInsertTest : public TextStoreTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockInsertTest, TextAtTheCornersLandsOutsideTheBlock)
{
    EditBuffer b;
    LoadText(b, "0123456789");
    b.block.begin.pos = GetParam().blockBegin;
    b.block.begin.line = 1;
    b.block.end.pos = GetParam().blockEnd;
    b.block.end.line = 1;
    InsertText(b, GetParam().insertAt, "abc", 3, 1);
    EXPECT_EQ(b.block.begin.pos, GetParam().begin);
    EXPECT_EQ(b.block.end.pos, GetParam().end);
}

// Worked cases: with block 4..8, inserting 3 bytes at 4 gives 7..11 (the text lands before the
// block), at 8 it stays 4..8 (after it), and at 6 the end grows to 11.
INSTANTIATE_TEST_SUITE_P(Corners, BlockInsertTest,
                         ::testing::Values(BlockCase{"AtBegin", 4, 8, 4, 7, 11}, BlockCase{"Inside", 4, 8, 6, 4, 11},
                                           BlockCase{"AtEnd", 4, 8, 8, 4, 8}, BlockCase{"Before", 4, 8, 0, 7, 11},
                                           BlockCase{"After", 4, 8, 9, 4, 8},
                                           // An empty block is both corners: it stays empty, after the text.
                                           BlockCase{"AtEmptyBlock", 4, 4, 4, 7, 7},
                                           BlockCase{"BeforeEmptyBlock", 4, 4, 2, 7, 7},
                                           BlockCase{"AfterEmptyBlock", 4, 4, 5, 4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextStoreTest, DeletingRangeWithCursorPutsItAtRangeStart)
{
    EditBuffer b;
    LoadText(b, "one\ntwo\nthree\nfour");
    GotoPosition(b, 10, false, true);  // in "three"
    DeleteText(b, 5, 8, 2);            // "wo\nthree" -> cursor inside
    EXPECT_EQ(b.cursor.pos, 5);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(TextStoreTest, LineStartFollowsLineFeedsBetweenLineStartAndCursor)
{
    // A line feed inserted or deleted between the line start and the cursor
    // used to leave the cursor's line start on the old line.
    EditBuffer b;
    LoadText(b, "abcdef\nxyz");
    GotoPosition(b, 5, false, true);
    InsertText(b, 2, "\n", 1, 1);
    EXPECT_EQ(b.cursor.pos, 6);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.cursor.lineStart, 3);
    DeleteText(b, 2, 1, 1);
    EXPECT_EQ(b.cursor.lineStart, 0);
    EXPECT_EQ(b.cursor.line, 1);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(TextStoreTest, ErrorMarksFollowDeletedAndInsertedLines)
{
    EditBuffer b;
    LoadText(b, "1\n2\n3\n4\n5\n6\n");
    b.errorMarks = {{2, "a"}, {3, "b"}, {5, "c"}};
    DeleteText(b, 2, 4, 2);  // lines 2 and 3 go
    ASSERT_EQ(b.errorMarks.size(), 1u);
    EXPECT_EQ(b.errorMarks[0].line, 3);
    InsertText(b, 0, "x\ny\n", 4, 1);
    EXPECT_EQ(b.errorMarks[0].line, 5);
}

// The cases are a shorter replacement, a longer one with a line feed, a pure insertion and a pure
// deletion. The expected undo count always includes one insertion step, even for the empty text,
// plus one deletion step when bytes were replaced.
TEST_F(TextStoreTest, OverwriteEqualsDeleteAndInsert)
{
    for (auto [oldCount, text] : {std::pair{3, std::string("AB")}, {2, "ABCD\nE"}, {0, "Q"}, {5, ""}}) {
        EditBuffer b;
        LoadText(b, "hello\nworld\n");
        GotoPosition(b, 9, false, true);
        OverwriteText(b, 4, text.data(), oldCount, static_cast<std::int32_t>(text.size()), 1);
        std::string model = "hello\nworld\n";
        model.replace(4, static_cast<std::size_t>(oldCount), text);
        EXPECT_EQ(TextOf(b), model);
        EXPECT_TRUE(ChainIsSound(b));
        EXPECT_TRUE(PositionsAreSound(b, model));
        // A deletion and an insertion record: two steps back.
        int steps = 0;
        while (Undo(b)) ++steps;
        EXPECT_EQ(TextOf(b), "hello\nworld\n");
        EXPECT_EQ(steps, (oldCount > 0) + 1);
    }
}

// The document's line end, not the setting: the setting only decides it
// for a new or line-less text.
TEST_F(TextStoreTest, InsertLineBreakFollowsTheDocumentsLineEnd)
{
    // A new buffer's line break here is LF even with the setting at CR LF; once the buffer's
    // lineEnd is CR LF, the setting of LF is ignored.
    EditBuffer b;
    gSettings.EndOfLine = kEolCrLf;
    InsertLineBreak(b, 0, 1);
    EXPECT_EQ(TextOf(b), "\n");
    b.lineEnd = kEolCrLf;
    gSettings.EndOfLine = kEolLf;
    InsertLineBreak(b, 0, 1);
    EXPECT_EQ(TextOf(b), "\r\n\n");
}

// The watcher is added after the first insert, so it sees only the later edits. Each expected
// entry shows the position, a byte count, the line and the change in line count; for example, the
// overwrite turns "one\n" (one line feed) into "ONE!\n\n" (two), giving +1.
TEST_F(TextStoreTest, EditsAreAnnouncedToWatchersWithTheirLines)
{
    EditBuffer b;
    auto watcher = std::make_shared<test::RecordingWatcher>();
    InsertText(b, 0, "one\ntwo\n", 8, 1);
    AddWatcher(b, watcher);
    const std::uint64_t before = b.generation;
    InsertText(b, 4, "x\ny\n", 4, 2);
    DeleteText(b, 4, 4, 2);
    OverwriteText(b, 0, "ONE!\n\n", 4, 6, 1);
    ResetBuffer(b, 0);
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"textChanged 4 8 2 2", "textChanged 4 4 2 -2",
                                                          "textChanged 0 6 1 1", "emptied"}));
    EXPECT_GT(b.generation, before);
    RemoveWatcher(b, watcher.get());
    EXPECT_TRUE(b.watchers.empty());
}

// The reader keeps its own place in the chunks: reading through it leaves b.point where it was.
// After the insert at 0 it sees the shifted text, with Z now at 30001.
TEST_F(TextStoreTest, ReaderOfItsOwnLeavesMainPointAlone)
{
    EditBuffer b;
    LoadText(b, Filled(30000, 'a') + "Z");
    CharAt(b, 5);
    const ReadPoint before = b.point;
    TextReader reader(b.chunks);
    EXPECT_EQ(reader.at(30000), 'Z');
    EXPECT_EQ(b.point.pos, before.pos);
    InsertText(b, 0, "Q", 1, 1);
    EXPECT_EQ(reader.at(0), 'Q');
    EXPECT_EQ(reader.at(30001), 'Z');
}

// Random inserts, deletes and overwrites against a std::string model, with
// every stored position checked after each edit.
TEST_F(TextStoreTest, RandomEditsMatchModel)
{
    // A fixed seed keeps every failing step reproducible.
    std::mt19937 rng(12345);
    EditBuffer b;
    std::string model;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto randomText = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            const int r = pick(0, 9);
            s += r == 0 ? '\n' : r == 1 ? '\r' : r == 2 ? '\t' : static_cast<char>('a' + pick(0, 25));
        }
        return s;
    };
    // The line passed to each edit is 1 plus the line feeds before p in the model.
    auto lineOf = [&](Pos p) { return 1 + static_cast<LineNo>(std::count(model.begin(), model.begin() + p, '\n')); };

    for (int step = 0; step < test::RandomSteps(4000); ++step) {
        const Pos len = static_cast<Pos>(model.size());
        const int op = pick(0, 9);
        // Sizes mostly small, sometimes chunk-sized, to exercise splits and frees.
        const int size = pick(0, 20) == 0 ? pick(5000, 25000) : pick(1, 40);
        // Keep the text to a few hundred kilobytes so every check stays cheap.
        if ((op < 5 && len < 300000) || len == 0) {
            // Now and then at a block corner, where the block's own rules apply.
            const int corner = pick(0, 7);
            const Pos at = corner == 0 && b.block.begin.pos >= 0 ? b.block.begin.pos
                           : corner == 1 && b.block.end.pos >= 0 ? b.block.end.pos
                                                               : pick(0, len);
            const std::string t = randomText(size);
            InsertText(b, at, t.data(), static_cast<std::int32_t>(t.size()), lineOf(at));
            model.insert(static_cast<std::size_t>(at), t);
        } else if (op < 8) {
            const Pos at = pick(0, len - 1);
            const Pos n = std::min<Pos>(size, len - at);
            DeleteText(b, at, n, lineOf(at));
            model.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
        } else {
            const Pos at = pick(0, len);
            // The overwritten count is cut to the bytes left after at.
            const Pos o = std::min<Pos>(pick(0, 30), len - at);
            const std::string t = randomText(pick(0, 30));
            OverwriteText(b, at, t.data(), o, static_cast<std::int32_t>(t.size()), lineOf(at));
            model.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(o), t);
        }
        // Move the cursor, top, block and a slot somewhere now and then.
        if (pick(0, 3) == 0) GotoPosition(b, pick(0, static_cast<int>(model.size())), false, true);
        if (pick(0, 7) == 0) {
            b.view.topPos = LineStartOf(b, pick(0, static_cast<int>(model.size())));
            b.view.topLine = lineOf(b.view.topPos);
        }
        if (pick(0, 9) == 0) {
            const Pos x = pick(0, static_cast<int>(model.size()));
            // Empty blocks too: what a mark command leaves before the cursor moves.
            const Pos y = pick(0, 2) == 0 ? x : pick(0, static_cast<int>(model.size()));
            b.block.begin.pos = std::min(x, y);
            b.block.begin.line = lineOf(b.block.begin.pos);
            b.block.end.pos = std::max(x, y);
            b.block.end.line = lineOf(b.block.end.pos);
        }
        // Saved slots are more stored positions that PositionsAreSound checks after each edit.
        if (pick(0, 9) == 0) SaveSlot(b, pick(0, kSlotCount - 1));

        ASSERT_EQ(b.length(), static_cast<Pos>(model.size())) << "step " << step;
        ASSERT_TRUE(ChainIsSound(b)) << "step " << step;
        ASSERT_TRUE(PositionsAreSound(b, model)) << "step " << step;
        // The full text comparison copies everything, so it runs only every 50 steps; the length
        // and soundness checks run every step.
        if (step % 50 == 0) {
            ASSERT_EQ(TextOf(b), model) << "step " << step;
        }
    }
    EXPECT_EQ(TextOf(b), model);

    // Undo everything there is, then redo it all.
    const std::string finalText = model;
    // Undo and Redo return 0 when nothing is left, so these loops run through the whole history
    // and back.
    while (Undo(b)) {
    }
    while (Redo(b)) {
    }
    EXPECT_EQ(TextOf(b), finalText);
    EXPECT_TRUE(ChainIsSound(b));
}

}  // namespace
}  // namespace tev
