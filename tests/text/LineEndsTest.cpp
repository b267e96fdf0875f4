// Converting a text's line ends in bulk, and deciding the line end of a
// loaded text: across the chunks of the store and the windows the
// conversion rewrites at once.
#include <gtest/gtest.h>

#include <random>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/LineEnds.h"
#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"

namespace tev {
namespace {

using test::ChainIsSound;
using test::LoadText;
using test::PositionsAreSound;

class LineEndsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

std::string toLf(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

std::string toCrLf(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

// Lines of random lengths with both kinds of line end and stray CRs, and a
// CR LF cut by the first megabyte's end.
std::string mixedText(std::size_t size)
{
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < size) {
        s.append(rng() % 90, 'a' + static_cast<char>(rng() % 26));
        const unsigned k = rng() % 10;
        s += k < 4 ? "\r\n" : k < 8 ? "\n" : k < 9 ? "\r" : "\r\r\n";
    }
    const std::size_t cut = (1u << 20) - 1;
    s[cut] = '\r';
    s[cut + 1] = '\n';
    return s;
}

TEST_F(LineEndsTest, LargeTextConvertsBothWaysWithItsPlacesKept)
{
    std::string text = mixedText(3'000'000);
    const Pos mark = 2'500'000;
    text[static_cast<std::size_t>(mark)] = 'Q';
    EditBuffer b;
    LoadText(b, text);
    GotoPosition(b, mark, false, true);
    const LineNo line = b.cursor.line;
    const Column column = b.cursor.column;
    b.block.begin.pos = 1'000'000;
    b.block.begin.line = LineOfPosition(b, b.block.begin.pos);
    const unsigned char blockChar = CharAt(b, b.block.begin.pos);
    b.errorMarks.push_back(ErrorMark{line, "here"});

    for (const std::int32_t to : {kEolLf, kEolCrLf}) {
        ConvertLineEnds(b, to);
        const std::string want = to == kEolLf ? toLf(text) : toCrLf(toLf(text));
        ASSERT_EQ(TextOf(b), want);
        EXPECT_TRUE(ChainIsSound(b));
        EXPECT_TRUE(PositionsAreSound(b, want));
        EXPECT_EQ(b.lineEnd, to);
        EXPECT_EQ(CharAt(b, b.cursor.pos), 'Q');
        EXPECT_EQ(b.cursor.line, line);
        EXPECT_EQ(b.cursor.column, column);
        EXPECT_EQ(CharAt(b, b.block.begin.pos), blockChar);
        ASSERT_EQ(b.errorMarks.size(), 1u);
        EXPECT_EQ(b.errorMarks[0].line, line);
    }
}

// More than the undo buffer holds: the step is dropped whole and the user
// told; no part of it is undone.
TEST_F(LineEndsTest, ConversionLargerThanTheUndoBufferIsDroppedWhole)
{
    const std::string text = mixedText(3'000'000);
    EditBuffer b;
    LoadText(b, text);
    ConvertLineEnds(b, kEolLf);
    EXPECT_FALSE(b.pendingError.empty());
    Undo(b);
    EXPECT_EQ(TextOf(b), toLf(text));
    // Undoing what came after leaves the line end the conversion gave.
    InsertText(b, 0, "x", 1, 1);
    EXPECT_EQ(Undo(b), 1);
    EXPECT_EQ(TextOf(b), toLf(text));
    EXPECT_EQ(b.lineEnd, kEolLf);
}

TEST_F(LineEndsTest, FirstLineEndAcrossAChunkBoundary)
{
    for (const bool cr : {true, false}) {
        std::string text(static_cast<std::size_t>(kChunkSize) - 1, 'x');
        text += cr ? '\r' : 'y';
        text += "\nz\r\n";
        EditBuffer b;
        b.lineEnd = kEolCrLf;
        LoadText(b, text);
        ASSERT_GT(b.chunks.recordCount(), 1);
        EXPECT_EQ(b.lineEnd, cr ? kEolCrLf : kEolLf) << cr;
    }
}

TEST_F(LineEndsTest, TextWithoutLineFeedKeepsTheLineEndItHad)
{
    for (const std::int32_t kind : {kEolCrLf, kEolLf}) {
        for (const char* text : {"", "abc", "a\rb"}) {
            EditBuffer b;
            b.lineEnd = kind;
            LoadText(b, text);
            EXPECT_EQ(b.lineEnd, kind) << text;
        }
    }
}

}  // namespace
}  // namespace tev
