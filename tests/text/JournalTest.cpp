/*
 * Tests the undo journal. It covers where Undo and Redo leave the cursor, how BeginGroup and
 * EndGroup join edits into one step, how a new edit drops redo, and what happens when records or
 * groups outgrow the ring sized by gSettings.UndoBufferSize. Each test resets program state and
 * edits an EditBuffer through InsertText and DeleteText, whose last argument is the 1-based line
 * of the edit position. Undo and Redo return 1 after performing a step and 0 when none remains.
 * ChainIsSound and PositionsAreSound check the buffer's consistency after long runs.
 */
#include <gtest/gtest.h>

#include <random>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingWatcher.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

using test::ChainIsSound;
using test::LoadText;
using test::PositionsAreSound;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    // Inserts at the cursor, then moves the cursor past the inserted bytes, as typing would.
    void type(EditBuffer& b, const std::string& s)
    {
        InsertText(b, b.cursor.pos, s.data(), static_cast<std::int32_t>(s.size()), b.cursor.line);
        GotoPosition(b, b.cursor.pos + static_cast<Pos>(s.size()), false, true);
    }
};

TEST_F(JournalTest, UndoOfInsertionPutsCursorAtInsertionAndRedoAfterIt)
{
    EditBuffer b;
    LoadText(b, "abc\ndef");
    GotoPosition(b, 5, false, true);
    InsertText(b, 5, "XY\nZ", 4, 2);
    GotoPosition(b, 0, false, true);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "abc\ndef");
    EXPECT_EQ(b.cursor.pos, 5);
    EXPECT_EQ(b.cursor.column, 2);
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(TextOf(b), "abc\ndXY\nZef");
    EXPECT_EQ(b.cursor.pos, 9);
    EXPECT_EQ(b.cursor.line, 3);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(JournalTest, UndoOfDeletionPutsCursorAfterReinsertedText)
{
    EditBuffer b;
    LoadText(b, "abc\ndef\nghi");
    DeleteText(b, 2, 4, 1);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "abc\ndef\nghi");
    EXPECT_EQ(b.cursor.pos, 6);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(JournalTest, OverwriteTypedAsGroupIsOneStep)
{
    EditBuffer b;
    LoadText(b, "abc");
    // The delete and insert inside one group undo together. The second Undo finds nothing, since
    // LoadText left no step.
    BeginGroup(b);
    DeleteText(b, 1, 1, 1);
    InsertText(b, 1, "X", 1, 1);
    EndGroup(b);
    EXPECT_EQ(TextOf(b), "aXc");
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "abc");
    EXPECT_EQ(Undo(b), 0);
}

TEST_F(JournalTest, NestedGroupsAreOneStep)
{
    EditBuffer b;
    // The inner group merges into the outer one, so a, b and c form one step and d another.
    BeginGroup(b);
    InsertText(b, 0, "a", 1, 1);
    BeginGroup(b);
    InsertText(b, 1, "b", 1, 1);
    EndGroup(b);
    InsertText(b, 2, "c", 1, 1);
    EndGroup(b);
    InsertText(b, 3, "d", 1, 1);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "abc");
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "");
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(TextOf(b), "abc");
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(TextOf(b), "abcd");
    EXPECT_EQ(Redo(b), 0);
}

TEST_F(JournalTest, UndoWhileGroupOpenDoesNotPairMarksOfDifferentGroups)
{
    EditBuffer b;
    BeginGroup(b);
    InsertText(b, 0, "a", 1, 1);
    InsertText(b, 1, "b", 1, 1);
    EndGroup(b);
    BeginGroup(b);  // still open when Undo comes
    InsertText(b, 2, "c", 1, 1);
    // The first Undo takes only the open group's c. The next takes the closed group ab whole, so
    // marks from the two groups never pair up.
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "ab");
    ASSERT_EQ(Undo(b), 1);  // the earlier group, whole
    EXPECT_EQ(TextOf(b), "");
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(TextOf(b), "ab");
    EndGroup(b);
}

TEST_F(JournalTest, EmptyGroupCostsNoStep)
{
    EditBuffer b;
    InsertText(b, 0, "a", 1, 1);
    // Groups with no edits, alone or nested, add no step: only the insertion of a can be undone
    // and redone.
    BeginGroup(b);
    EndGroup(b);
    BeginGroup(b);
    BeginGroup(b);
    EndGroup(b);
    EndGroup(b);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), "");
    EXPECT_EQ(Undo(b), 0);
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(TextOf(b), "a");
    EXPECT_EQ(Redo(b), 0);
}

TEST_F(JournalTest, TypingAfterUndoDropsRedo)
{
    EditBuffer b;
    InsertText(b, 0, "a", 1, 1);
    InsertText(b, 1, "b", 1, 1);
    Undo(b);
    // The edit after Undo discards the undone b, so Redo returns 0 and only c and a remain to
    // undo.
    InsertText(b, 1, "c", 1, 1);
    EXPECT_EQ(Redo(b), 0);
    EXPECT_EQ(TextOf(b), "ac");
    Undo(b);
    Undo(b);
    EXPECT_EQ(TextOf(b), "");
}

TEST_F(JournalTest, ChangeLargerThanJournalEmptiesIt)
{
    // Deleting 20000 bytes cannot fit a 10000-byte journal. The deletion is not recorded and the
    // earlier insertion of a is dropped too, leaving 30001 - 20000 = 10001 bytes.
    gSettings.UndoBufferSize = 10000;
    EditBuffer b;
    LoadText(b, std::string(30000, 'x'));
    InsertText(b, 0, "a", 1, 1);
    DeleteText(b, 0, 20000, 1);
    EXPECT_EQ(Undo(b), 0);
    EXPECT_EQ(b.length(), 10001);
    // The boundary: a record exactly as large as the undo size.
    InsertText(b, 0, "b", 1, 1);
    // Header plus deleted bytes come to exactly 10000, which also empties the journal and drops
    // the insertion of b. The one-byte insertion after it is undoable.
    DeleteText(b, 0, 10000 - kJournalHeaderSize, 1);
    EXPECT_EQ(Undo(b), 0);
    InsertText(b, 0, "c", 1, 1);
    EXPECT_EQ(Undo(b), 1);
}

TEST_F(JournalTest, RingThatEmptiesWhileDroppingStartsAfresh)
{
    // A near-full record followed by a small one used to leave the oldest
    // marker on stale bytes, so every later Undo removed one byte more.
    EditBuffer b;
    LoadText(b, std::string(600000, 'x'));
    DeleteText(b, 0, 499950, 1);
    InsertText(b, 0, "Q", 1, 1);
    // After Q is undone, the next Undo must find nothing and remove nothing, so the length stays
    // 100050.
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(b.length(), 600000 - 499950);
    EXPECT_EQ(Undo(b), 0);
    EXPECT_EQ(b.length(), 600000 - 499950);
}

TEST_F(JournalTest, OverflowedJournalUndoesAsFarAsItReachesAndRedoesBack)
{
    gSettings.UndoBufferSize = 10000;
    EditBuffer b;
    std::vector<std::string> states{""};
    // Every fifth step is a group that appends and also prepends <. states keeps the text after
    // each of the 300 steps, with the empty text first.
    for (int i = 0; i < 300; ++i) {
        const std::string t = std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
        if (i % 5 == 0) {
            BeginGroup(b);
            InsertText(b, b.length(), t.data(), static_cast<std::int32_t>(t.size()), b.lineCount);
            InsertText(b, 0, "<", 1, 1);
            EndGroup(b);
        } else {
            InsertText(b, b.length(), t.data(), static_cast<std::int32_t>(t.size()), b.lineCount);
        }
        states.push_back(TextOf(b));
        ASSERT_TRUE(ChainIsSound(b));
    }
    const std::string final = TextOf(b);
    int undone = 0;
    while (Undo(b)) {
        ++undone;
        // The last step may be a group cut short by the ring: only whole
        // steps must match a state the text had.
        if (CanUndo(b)) {
            ASSERT_EQ(TextOf(b), states[states.size() - 1 - static_cast<std::size_t>(undone)]) << undone;
        }
    }
    // A 10000-byte ring reaches back more than 10 steps but not all 300. Redoing everything must
    // rebuild the final text exactly.
    EXPECT_GT(undone, 10);
    EXPECT_LT(undone, 300);
    while (Redo(b)) {
    }
    EXPECT_EQ(TextOf(b), final);
}

TEST_F(JournalTest, RecordsWrappingTheRingEndUndoAndRedoExactly)
{
    gSettings.UndoBufferSize = 10000;
    EditBuffer b;
    // The fixed seed makes the run repeatable. model is a plain string edited in step with the
    // buffer.
    std::mt19937 rng(7);
    std::string model;
    for (int i = 0; i < 400; ++i) {
        const int n = std::uniform_int_distribution<int>(1, 900)(rng);
        std::string t(static_cast<std::size_t>(n), static_cast<char>('a' + i % 26));
        t[static_cast<std::size_t>(n / 2)] = '\n';
        const Pos at = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()))(rng);
        // Every third step deletes up to n bytes from a random start, cut at the end of the text.
        // Each line argument is 1 plus the newlines before the position.
        if (i % 3 == 2 && !model.empty()) {
            const Pos from = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()) - 1)(rng);
            const int count = std::min<int>(n, static_cast<int>(model.size()) - from);
            DeleteText(b, from, count, 1 + static_cast<LineNo>(std::count(model.begin(), model.begin() + from, '\n')));
            model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
        } else {
            InsertText(b, at, t.data(), n, 1 + static_cast<LineNo>(std::count(model.begin(), model.begin() + at, '\n')));
            model.insert(static_cast<std::size_t>(at), t);
        }
    }
    ASSERT_EQ(TextOf(b), model);
    int steps = 0;
    while (Undo(b)) ++steps;
    EXPECT_GT(steps, 5);
    while (Redo(b)) {
    }
    EXPECT_EQ(TextOf(b), model);
    EXPECT_TRUE(ChainIsSound(b));
}

// A group larger than the ring cannot be undone whole; undoing the part
// that fits would leave a text that never existed. The group is not kept,
// the user is told, and the journal works again after it.
TEST_F(JournalTest, GroupLargerThanTheJournalIsNeverUndoneByHalf)
{
    gSettings.UndoBufferSize = 10000;
    EditBuffer b;
    InsertText(b, 0, "before", 6, 1);
    BeginGroup(b);
    // Four hundred 8-byte insertions, 3200 bytes in one group, outgrow the ring. The group is
    // reported through pendingError, and nothing, not even the earlier "before", can be undone or
    // redone.
    for (int i = 0; i < 400; ++i) InsertText(b, b.length(), "abcdefgh", 8, 1);
    EndGroup(b);
    EXPECT_NE(b.pendingError.find("cannot be undone"), std::string::npos);
    EXPECT_EQ(Undo(b), 0);
    EXPECT_EQ(b.length(), 6 + 3200);
    EXPECT_EQ(Redo(b), 0);
    // The next change is undoable as before.
    InsertText(b, 0, "x", 1, 1);
    // Only x is undoable: nothing from before the dropped group remains.
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(b.length(), 6 + 3200);
    EXPECT_EQ(Undo(b), 0);
    // A group that fits is kept whole.
    BeginGroup(b);
    for (int i = 0; i < 10; ++i) InsertText(b, 0, "ab", 2, 1);
    EndGroup(b);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(b.length(), 6 + 3200);
}

TEST_F(JournalTest, LongGroupSuspendsRangeUpdatesAndRescansOnce)
{
    EditBuffer b;
    auto watcher = std::make_shared<test::RecordingWatcher>();
    AddWatcher(b, watcher);
    BeginGroup(b);
    // Thirty single-byte insertions in one group; undoing them is the step being watched.
    for (int i = 0; i < 30; ++i) InsertText(b, 0, "a", 1, 1);
    EndGroup(b);
    watcher->calls.clear();
    Undo(b);
    // Undoing the group sends textChanged 10 times and wholeTextChanged once, and announcements
    // are no longer held afterwards.
    EXPECT_EQ(watcher->count("textChanged"), 10);
    EXPECT_EQ(watcher->count("wholeTextChanged"), 1);
    EXPECT_FALSE(b.announcementsHeld);
}

}  // namespace
}  // namespace tev
