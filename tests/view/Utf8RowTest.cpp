// Rows of a UTF-8 document: a cell per character (two for a wide one, the
// second marked as its continuation), a cell with the replacement glyph
// for a byte outside any sequence, ASCII kept exactly for the syntax
// tables, tabs and blocks on the character grid.
#include <gtest/gtest.h>

#include "text/TextStore.h"
#include "text/Utf8.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "view/RowBuilder.h"

namespace tev {
namespace {

constexpr Attr T = MakeAttr(7, 0);
constexpr Attr B = MakeAttr(0, 7);
constexpr char X = static_cast<char>(kNonAsciiCell);
constexpr char32_t W = kWideContinuation;

class Utf8RowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        style.utf8 = true;
        ctx.visibleColumns = 20;
    }
    Row build(const std::string& text)
    {
        test::LoadText(buffer, text);
        buffer.utf8 = style.utf8;
        TextReader reader(buffer.chunks);
        return BuildTextRow(reader, buffer.length(), 0, 1, style, ctx);
    }
    static std::string marks(const Row& r, int from, int to)
    {
        std::string s;
        for (int c = from; c < to; ++c) s += r.attrs[static_cast<std::size_t>(c)] == B ? 'B' : 'T';
        return s;
    }
    EditBuffer buffer;
    RowStyle style;
    RowContext ctx;
};

TEST_F(Utf8RowTest, EveryCharacterTakesItsCells)
{
    struct Case {
        const char* name;
        std::string text;
        std::string cells;
        std::u32string chars;
    };
    const Case cases[] = {
        {"two-byte", "a\xC3\xA9z", {'a', X, 'z'}, {U'a', U'\u00E9', U'z'}},
        {"three-byte", "\xE2\x86\x92!", {X, '!'}, {U'\u2192', U'!'}},
        {"four-byte, wide", "\xF0\x9F\x98\x80.", {X, X, '.'}, {U'\U0001F600', W, U'.'}},
        {"wide CJK", "\xE4\xB8\xAD" "x", {X, X, 'x'}, {U'\u4E2D', W, U'x'}},
        {"Cyrillic", "\xD0\x96\xD0\xB8", {X, X}, {U'\u0416', U'\u0438'}},
        {"invalid byte", "a\xE9z", {'a', X, 'z'}, {U'a', kReplacementGlyph, U'z'}},
        {"cut sequence at the end", "a\xE2\x86", {'a', X, X}, {U'a', kReplacementGlyph, kReplacementGlyph}},
        {"stray continuation", "\x80" "b", {X, 'b'}, {kReplacementGlyph, U'b'}},
        {"CR LF not shown", "\xC3\xA9\r\nx", {X}, {U'\u00E9'}},
        {"tab after a wide char", "\xE4\xB8\xAD\tx", {X, X, ' ', ' ', ' ', ' ', ' ', ' ', 'x'},
         {U'\u4E2D', W, U' ', U' ', U' ', U' ', U' ', U' ', U'x'}},
    };
    for (const Case& c : cases) {
        const Row r = build(c.text);
        EXPECT_EQ(r.text, c.cells) << c.name;
        EXPECT_EQ(r.chars, c.chars) << c.name;
    }
}

TEST_F(Utf8RowTest, AShownTabIsMarkedWithTheMiddleDot)
{
    style.showTabs = true;
    const Row r = build("\xC3\xA9\tx");
    EXPECT_EQ(r.chars, (std::u32string{U'\u00E9', kTabMarkGlyph, U' ', U' ', U' ', U' ', U' ', U' ', U'x'}));
    EXPECT_EQ(r.text[1], static_cast<char>(kTabMark));  // what the syntax tables saw before
}

// The syntax colours see a byte per column: ASCII as it is, a word byte
// for every cell of another character, so a keyword after a wide word
// lies in the columns it is drawn in.
TEST_F(Utf8RowTest, SyntaxColoursSeeAByteAColumn)
{
    style.syntaxHighlighting = true;
    std::string seen;
    ctx.highlightLine = [&](const unsigned char* text, Attr* attrs, int length) {
        seen.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        const std::string line(seen);
        const std::size_t at = line.find("int");
        if (at != std::string::npos) attrs[at] = attrs[at + 1] = attrs[at + 2] = B;
    };
    const Row r = build("\xE4\xB8\xAD\xC3\xA9 int");
    EXPECT_EQ(seen, (std::string{X, X, X, ' ', 'i', 'n', 't'}));
    EXPECT_EQ(marks(r, 0, 8), "TTTTBBBT");
}

TEST_F(Utf8RowTest, ASingleByteTextKeepsAByteACell)
{
    style.utf8 = false;
    const Row r = build("a\xC3\xA9z");
    EXPECT_EQ(r.text, "a\xC3\xA9z");
    EXPECT_TRUE(r.chars.empty());
}

TEST_F(Utf8RowTest, BlocksColourTheCellsOfTheirCharacters)
{
    // "a" "é" "中" "b": é takes cell 1, 中 cells 2 and 3.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD" "b";
    ctx.block.begin.pos = 1;
    ctx.block.end.pos = 3;
    EXPECT_EQ(marks(build(text), 0, 6), "TBTTTT");
    ctx.block.begin.pos = 3;
    ctx.block.end.pos = 6;
    EXPECT_EQ(marks(build(text), 0, 6), "TTBBTT");
    // The search highlight likewise.
    ctx.block.begin.pos = ctx.block.end.pos = -1;
    ctx.searchRunning = true;
    ctx.highlightStart = 6;
    ctx.highlightLength = 1;
    const Row r = build(text);
    EXPECT_EQ(r.attrs[4], style.highlight);
    EXPECT_EQ(r.attrs[3], T);
}

TEST_F(Utf8RowTest, TheRightEdgeCutsAfterTheLastWholeCell)
{
    ctx.visibleColumns = 3;  // cells 0..3 (the last one partly shown)
    const Row r = build("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97" "x");
    EXPECT_EQ(r.chars, (std::u32string{U'\u4E2D', W, U'\u6587', W}));
    EXPECT_EQ(r.next, 11);
}

// Needs the column walk that reads UTF-8 (the window's first column is
// found by characters): a wide character that the left edge cuts shows
// its visible half blank, and the characters after it stay on the grid.
TEST_F(Utf8RowTest, TheLeftEdgeCutsAWideCharacterToABlank)
{
    ctx.leftColumn = 1;
    const Row r = build("\xE4\xB8\xAD\xE6\x96\x87" "x");
    EXPECT_EQ(r.chars, (std::u32string{U' ', U'\u6587', W, U'x'}));
    EXPECT_EQ(r.text, (std::string{' ', X, X, 'x'}));
}

}  // namespace
}  // namespace tev
