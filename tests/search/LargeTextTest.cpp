// A text of more than 2^31 bytes: edits, undo, motion, a jump and a find on
// both sides of the 2 GiB mark, where 32-bit positions used to end. The
// text is made of one repeated line straight into the store's chunks, so
// that the test takes seconds; it is skipped where memory is short.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/CommandArgs.h"
#include "commands/Dispatcher.h"
#include "platform/Memory.h"
#include "platform/ProgramReset.h"
#include "search/Matcher.h"
#include "search/Pattern.h"

namespace tev {
namespace {

constexpr Pos kMark = Pos{1} << 31;
constexpr Pos kSize = kMark + (Pos{64} << 20);
// 32 bytes a line: line n starts at (n - 1) * 32.
const std::string kLine = "a line of the large text, 32 b.\n";

// Fills the store with kSize bytes of kLine, chunk by chunk.
void loadLargeText(EditBuffer& b)
{
    ASSERT_EQ(kLine.size(), 32u);
    // A chunk starts 0 or 16 bytes into a line (10000 = 312 * 32 + 16).
    std::string pattern;
    while (pattern.size() < kChunkSize + 32) pattern += kLine;
    BeginLoading(b);
    for (Pos at = 0; at < kSize; at += kChunkSize) {
        const auto count = static_cast<std::int32_t>(std::min<Pos>(kChunkSize, kSize - at));
        auto* bytes = static_cast<unsigned char*>(std::malloc(kChunkSize));
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes, pattern.data() + at % 32, static_cast<std::size_t>(count));
        AppendLoadedChunk(b, bytes, count, kChunkSize);
    }
    FinishLoading(b);
}

std::string bytesAt(EditBuffer& b, Pos from, Pos count)
{
    std::string out;
    for (Pos p = from; p < from + count; ++p) out += static_cast<char>(CharAt(b, p));
    return out;
}

class LargeTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The text, the journal's copy of a deletion and room for the test
        // program (twice over under the sanitizers' own overhead).
        const std::int64_t wanted = 2 * MemoryToHold(kSize);
        const std::int64_t available = AvailableMemoryBytes();
        if (available < wanted) {
            char need[32];
            char have[32];
            GTEST_SKIP() << "needs " << FormatByteSize(wanted, need) << " of memory, " << FormatByteSize(available, have)
                         << " available";
        }
    }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(LargeTextTest, EditsUndoMotionAndFindAcrossTheTwoGigabyteMark)
{
    EditBuffer b;
    loadLargeText(b);
    ASSERT_EQ(b.length(), kSize);
    const LineNo lines = kSize / 32 + 1;
    EXPECT_EQ(b.lineCount, lines);

    // Lines and positions beyond 2^31 map onto each other.
    const LineNo lineAtMark = kMark / 32 + 1;
    EXPECT_EQ(PositionOfLine(b, lineAtMark + 5), kMark + 5 * 32);
    EXPECT_EQ(LineOfPosition(b, kMark + 5 * 32 + 7), lineAtMark + 5);
    GotoLine(b, lines - 1, false);
    EXPECT_EQ(b.cursor.pos, kSize - 32);

    // An insertion straddles the mark once it is made just before it.
    const std::string needle = "NEEDLE-ACROSS-THE-MARK";
    const Pos at = kMark - 8;
    ASSERT_EQ(InsertText(b, at, needle.data(), static_cast<Pos>(needle.size()), LineOfPosition(b, at)), 1);
    EXPECT_EQ(b.length(), kSize + static_cast<Pos>(needle.size()));
    EXPECT_EQ(bytesAt(b, at, static_cast<Pos>(needle.size())), needle);
    EXPECT_EQ(bytesAt(b, kMark + static_cast<Pos>(needle.size()) - 8, 8), kLine.substr(24, 8));

    // A deletion across the mark, then both edits undone and the first redone.
    const Pos cut = kMark - 3;
    ASSERT_EQ(DeleteText(b, cut, 40, LineOfPosition(b, cut)), 1);
    EXPECT_EQ(b.length(), kSize + static_cast<Pos>(needle.size()) - 40);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(bytesAt(b, at, static_cast<Pos>(needle.size())), needle);
    ASSERT_EQ(Undo(b), 1);
    EXPECT_EQ(b.length(), kSize);
    EXPECT_EQ(bytesAt(b, kMark - 8, 16), kLine.substr(24, 8) + kLine.substr(0, 8));
    ASSERT_EQ(Redo(b), 1);
    EXPECT_EQ(bytesAt(b, at, static_cast<Pos>(needle.size())), needle);
    EXPECT_EQ(b.lineCount, lines);

    // A jump to a position past 32 bits takes its argument as 64 bits.
    const Pos target = kMark + 1000;
    EXPECT_EQ(RunCommand(b, ArgumentRequest(cmd::JumpToPos, CommandArgs().addNumber(target))), CommandStatus::Done);
    EXPECT_EQ(b.cursor.pos, target);
    EXPECT_EQ(b.cursor.line, LineOfPosition(b, target));

    // Found where it straddles the mark, from a start below it, and found
    // backward from the end of the text's last part.
    SearchOptions options;
    const Matcher m(PreparePattern(needle, options, SeparatorClass(" \n")));
    ReadPoint rp;
    const std::optional<TextMatch> forward = m.findForward(b.chunks, rp, kMark - (Pos{16} << 20), 0, b.length(), false);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->start, at);
    EXPECT_EQ(forward->end, at + static_cast<Pos>(needle.size()));
    const std::optional<TextMatch> backward = m.findBackward(b.chunks, rp, kMark + (Pos{16} << 20), 0, b.length());
    ASSERT_TRUE(backward);
    EXPECT_EQ(backward->start, at);
    ReleaseBuffer(b);
}

}  // namespace
}  // namespace tev
