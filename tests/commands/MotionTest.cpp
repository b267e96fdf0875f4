// Motion and editing on long lines, and hexadecimal details that a marked
// text does not show.
#include <gtest/gtest.h>

#include <random>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/CommandSupport.h"
#include "commands/CursorCommands.h"
#include "commands/Dispatcher.h"
#include "commands/HexCommands.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(MotionTest, LongLinesAreReachedWhole)
{
    // A tab that starts in column 9993 spans 9993-10000; lines far longer
    // than the window, and than any fixed column limit of old.
    const std::string tabLine = std::string(9992, 'a') + "\tb";
    const std::string longLine(30000, 'a');
    const std::string text = longLine + "\n" + tabLine + "\n" + longLine;
    EditBuffer b;
    LoadText(b, text);
    b.view.columns = 80;

    ExecuteCommand(b, cmd::CursorEndOfLine);
    EXPECT_EQ(b.cursor.pos, 30000);
    EXPECT_EQ(b.cursor.column, 30001);
    EXPECT_EQ(b.view.leftColumn, 30001 - 80);
    ExecuteCommand(b, cmd::CursorRight);  // a virtual column
    EXPECT_EQ(b.cursor.pos, 30000);
    EXPECT_EQ(b.cursor.column, 30002);
    ExecuteCommand(b, cmd::CursorDown);   // beyond the tab line's end
    EXPECT_EQ(b.cursor.pos, 30001 + 9994);
    EXPECT_EQ(b.cursor.column, 30002);
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(b.cursor.pos, static_cast<Pos>(text.size()));
    EXPECT_EQ(b.cursor.column, 30002);
    // Up into the middle of the tab: after it, on the b.
    b.cursor.column = 9996;
    CursorToColumn(b, 1);
    ExecuteCommand(b, cmd::CursorUp);
    EXPECT_EQ(b.cursor.pos, 30001 + 9993);
    EXPECT_EQ(b.cursor.column, 10001);
    ExecuteCommand(b, cmd::CursorLeft);   // onto the tab
    EXPECT_EQ(b.cursor.pos, 30001 + 9992);
    EXPECT_EQ(b.cursor.column, 9993);
    ExecuteCommand(b, cmd::CursorDocEnd);
    EXPECT_EQ(b.cursor.pos, static_cast<Pos>(text.size()));
    EXPECT_EQ(b.cursor.column, 30001);

    // Word motion goes through every word, whatever its column.
    GotoPosition(b, 0, false, true);
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.cursor.column, 1);
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.cursor.column, 10001);
    ExecuteCommand(b, cmd::CursorWordLeft);
    EXPECT_EQ(b.cursor.column, 1);
    EXPECT_TRUE(PositionsAreSound(b, text));
}

// Word motion scans runs of bytes in the chunks; a byte-by-byte model of
// it, on texts whose runs cross chunk boundaries and line ends of both kinds.
TEST_F(MotionTest, WordMotionMatchesAByteByByteModel)
{
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const WordSeparators separators{EditBuffer{}};
    for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < 40000) {
            const char c = "ab .\n\r\t"[pick(0, 6)];
            text.append(static_cast<std::size_t>(pick(0, 4) == 0 ? pick(1, 12000) : pick(1, 3)), c);
        }
        const auto n = static_cast<Pos>(text.size());
        auto at = [&](Pos p) { return p < n ? static_cast<unsigned char>(text[static_cast<std::size_t>(p)]) : 0; };
        auto sep = [&](Pos p) { return separators.contains(at(p)); };
        auto lineEnd = [&](Pos p) { return p >= n || at(p) == '\n' || (at(p) == '\r' && at(p + 1) == '\n'); };
        auto right = [&](Pos& p) {
            if (!lineEnd(p)) return ++p, true;
            const std::size_t lf = text.find('\n', static_cast<std::size_t>(p));
            if (lf == std::string::npos) return false;
            p = static_cast<Pos>(lf) + 1;
            return true;
        };
        auto left = [&](Pos& p) {
            if (p == 0) return false;
            if (at(p - 1) != '\n') return --p, true;  // within the line
            p = p - 1;                                 // onto the line end above
            if (p > 0 && at(p - 1) == '\r') --p;
            return true;
        };
        EditBuffer b;
        LoadText(b, text);
        for (int i = 0; i < 40; ++i) {
            Pos from = pick(0, n);
            if (from > 0 && at(from) == '\n' && at(from - 1) == '\r') --from;
            const bool forward = pick(0, 1);
            Pos want = from;
            if (forward) {
                [&] {
                    while (!sep(want)) if (!right(want)) return;
                    while (sep(want)) if (!right(want)) return;
                }();
            } else {
                [&] {
                    do if (!left(want)) return; while (sep(want));
                    while (!sep(want)) if (!left(want)) return;
                    right(want);
                }();
            }
            GotoPosition(b, from, false, true);
            ExecuteCommand(b, forward ? cmd::CursorWordRight : cmd::CursorWordLeft);
            ASSERT_EQ(b.cursor.pos, want) << (forward ? "right" : "left") << " from " << from;
            ASSERT_TRUE(PositionsAreSound(b, text));
            ASSERT_EQ(b.cursor.column, ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos));
        }
    }
}

TEST_F(MotionTest, TypingKeepsItsOrderAtEveryColumn)
{
    const std::string line(25000, '.');
    for (const Pos at : {Pos{9997}, Pos{9998}, Pos{9999}, Pos{10000}, Pos{24999}, Pos{25000}}) {
        EditBuffer b;
        LoadText(b, line + "\nnext");
        GotoPosition(b, at, false, true);
        for (const char c : std::string("xyz")) ExecuteCommand(b, TypedCharacterRequest(c, c));
        std::string want = line + "\nnext";
        want.insert(static_cast<std::size_t>(at), "xyz");
        EXPECT_EQ(TextOf(b), want) << at;
        EXPECT_EQ(b.cursor.pos, at + 3);
        EXPECT_EQ(b.cursor.column, at + 4);
        EXPECT_TRUE(PositionsAreSound(b, want));
    }
}

TEST_F(MotionTest, ColumnsPastTheLimitAreStoredAsTheLimit)
{
    // No test can hold a line of two thousand million columns; the column
    // anchor is what the engine knows of a line, so one that says the
    // line's first five bytes take all but three columns up to the limit
    // stands for such a line.
    EditBuffer b;
    LoadText(b, "abcdefghij\nxy");
    GotoPosition(b, 5, false, false);
    b.cursor.columnAnchor = ColumnAnchor{0, 5, WideColumn{kMaxColumn} - 2, static_cast<std::int32_t>(EffectiveTabSize())};
    GotoPosition(b, 9, false, true);
    EXPECT_EQ(b.cursor.pos, 9);
    EXPECT_EQ(b.cursor.column, kMaxColumn);
    // The cursor's own byte keeps it: right stays, typing keeps its order.
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.cursor.pos, 9);
    for (const char c : std::string("xyz")) ExecuteCommand(b, TypedCharacterRequest(c, c));
    EXPECT_EQ(TextOf(b), "abcdefghixyzj\nxy");
    EXPECT_EQ(b.cursor.pos, 12);
    EXPECT_EQ(b.cursor.column, kMaxColumn);
    EXPECT_EQ(b.view.leftColumn, kMaxColumn - b.view.columns);
}

TEST_F(MotionTest, FillNeverPassesTheLimit)
{
    gSettings.UseTabChar = 0;
    EditBuffer b;
    LoadText(b, "x");
    GotoPosition(b, 1, false, true);
    b.cursor.column = 9998;
    ExecuteCommand(b, cmd::Tab);
    EXPECT_LE(b.cursor.column, kMaxColumn);
    ExecuteCommand(b, TypedCharacterRequest('y', 'y'));
    EXPECT_LE(b.cursor.column, kMaxColumn);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, LineEditsReachTheRealLineEnd)
{
    // The deletions work on bytes, not on display columns: a line beyond the
    // last column goes whole.
    const std::string tail(30000, 'w');
    EditBuffer b;
    LoadText(b, "ab" + tail + "\r\nnext");
    GotoPosition(b, 2, false, true);
    ExecuteCommand(b, cmd::DeleteToEOL);
    EXPECT_EQ(TextOf(b), "ab\r\nnext");

    LoadText(b, "ab" + tail + " end");
    GotoPosition(b, 2, false, true);
    ExecuteCommand(b, cmd::DeleteWord);
    EXPECT_EQ(TextOf(b), "ab end");

    LoadText(b, "first\n" + tail);
    GotoLine(b, 2, false);
    ExecuteCommand(b, cmd::DeleteLine);
    EXPECT_EQ(TextOf(b), "first\n");

    // BackSpace at a line start deletes the line break only, however long
    // the line above is.
    LoadText(b, tail + "\r\nnext");
    GotoLine(b, 2, false);
    ExecuteCommand(b, cmd::BackSpace);
    EXPECT_EQ(TextOf(b), tail + "next");
    EXPECT_EQ(b.cursor.line, 1);
    EXPECT_LE(b.cursor.column, kMaxColumn);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, VerticalMotionScrollsJustEnough)
{
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line\n";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 5;
    ExecuteCommand(b, CommandRequest{cmd::CursorDown, 6});  // 7 lines
    EXPECT_EQ(b.cursor.line, 8);
    EXPECT_EQ(b.view.topLine, 4);
    ExecuteCommand(b, CommandRequest{cmd::CursorUp, 1});
    EXPECT_EQ(b.view.topLine, 4);
    ExecuteCommand(b, CommandRequest{cmd::CursorUp, 3});
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.view.topLine, 2);
    // A huge merged count stops at the last line.
    ExecuteCommand(b, CommandRequest{cmd::CursorDown, 0x7fffffff});
    EXPECT_EQ(b.cursor.line, 21);
    EXPECT_TRUE(PositionsAreSound(b, TextOf(b)));
}

TEST_F(MotionTest, WordMotionAcrossManyLinesKeepsTheCursorVisible)
{
    std::string text = "a";
    text += std::string(50, '\n');
    text += "b";
    EditBuffer b;
    LoadText(b, text);
    b.view.rows = 10;
    ExecuteCommand(b, cmd::CursorWordRight);
    EXPECT_EQ(b.cursor.line, 51);
    EXPECT_EQ(b.view.topLine, 42);
    ExecuteCommand(b, cmd::CursorWordLeft);
    EXPECT_EQ(b.cursor.line, 1);
    EXPECT_EQ(b.view.topLine, 1);
}

TEST_F(MotionTest, HexNibbleAndColumnState)
{
    EditBuffer b;
    LoadText(b, "AB");
    ExecuteCommand(b, cmd::HexEdit);
    ExecuteCommand(b, cmd::Tab);
    EXPECT_EQ(b.hex.caretPart, 1);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.hex.nibble, 1);
    ExecuteCommand(b, cmd::Tab);  // to the characters, on the first digit again
    EXPECT_EQ(b.hex.caretPart, 0);
    EXPECT_EQ(b.hex.nibble, 0);
    // The first digit of the text has nothing on its left.
    ExecuteCommand(b, cmd::Tab);
    ExecuteCommand(b, cmd::CursorLeft);
    EXPECT_EQ(b.cursor.pos, 0);
    EXPECT_EQ(b.hex.nibble, 0);
    // Past the last byte there is no second digit.
    ExecuteCommand(b, cmd::CursorDocEnd);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(b.cursor.pos, 2);
    EXPECT_EQ(b.hex.nibble, 0);
}

TEST_F(MotionTest, HexRowsFollowTheCursor)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "0123456789abcde\n";
    EditBuffer b;
    LoadText(b, text);
    b.hex.rows = 4;
    ExecuteCommand(b, cmd::HexEdit);
    ExecuteCommand(b, CommandRequest{cmd::CursorDown, 5});
    EXPECT_EQ(b.cursor.pos, 96);
    EXPECT_EQ(b.cursor.line, 7);
    EXPECT_EQ(b.hex.top, 48);
    ExecuteCommand(b, cmd::CursorPageDown);
    EXPECT_EQ(b.cursor.pos, 160);
    EXPECT_EQ(b.hex.top, 112);
    ExecuteCommand(b, cmd::CursorUp);
    EXPECT_EQ(b.cursor.line, 10);
    ExecuteCommand(b, cmd::CursorDocEnd);
    EXPECT_EQ(b.cursor.pos, 640);
    EXPECT_EQ(b.cursor.line, 41);
    EXPECT_GE(b.cursor.pos, b.hex.top);
    EXPECT_LT(b.cursor.pos, b.hex.top + 4 * 16);
    ExecuteCommand(b, cmd::CursorDocStart);
    EXPECT_EQ(b.hex.top, 0);
    EXPECT_EQ(b.cursor.line, 1);
    EXPECT_TRUE(PositionsAreSound(b, text));
}

}  // namespace
}  // namespace tev::test
