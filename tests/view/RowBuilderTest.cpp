#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "text/TextStore.h"
#include "tests/support/BufferCheck.h"
#include "syntax/SyntaxWatcher.h"
#include "view/RowBuilder.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

constexpr Attr T = MakeAttr(7, 0);
constexpr Attr B = MakeAttr(0, 7);

class RowBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    Row build(const std::string& text, Pos lineStart = 0, LineNo line = 1)
    {
        test::LoadText(buffer, text);
        TextReader reader(buffer.chunks);
        return BuildTextRow(reader, buffer.length(), lineStart, line, style, ctx);
    }
    // The columns [from, to) of a row's attributes as a string of 'T' and 'B'.
    static std::string marks(const Row& r, int from, int to)
    {
        std::string s;
        for (int c = from; c < to; ++c) s += r.attrs[static_cast<std::size_t>(c)] == B ? 'B' : r.attrs[static_cast<std::size_t>(c)] == T ? 'T' : '?';
        return s;
    }
    EditBuffer buffer;
    RowStyle style;
    RowContext ctx;
};

TEST_F(RowBuilderTest, TabsExpandWithOrWithoutMark)
{
    ctx.visibleColumns = 20;
    Row r = build("ab\tc");
    EXPECT_EQ(r.text, "ab      c");
    style.showTabs = true;
    r = build("ab\tc");
    EXPECT_EQ(r.text, "ab\xFA     c");
    style.tabSize = 4;
    r = build("ab\tc");
    EXPECT_EQ(r.text, "ab\xFA c");
}

TEST_F(RowBuilderTest, LineEndsAndNextPosition)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string shown;
        Pos next;
    };
    for (const Case& c : {Case{"abc\r\nxyz", "abc", 5}, Case{"abc\nxyz", "abc", 4}, Case{"\nx", " ", 1}, Case{"", " ", 1},
                          Case{"a\rb\n", "a\rb", 4}, Case{"a\0b"s, "a b", 4}}) {
        const Row r = build(c.text);
        EXPECT_EQ(r.text, c.shown) << c.text;
        EXPECT_EQ(r.next, c.next) << c.text;
    }
}

TEST_F(RowBuilderTest, NormalBlockIsColouredExactly)
{
    ctx.visibleColumns = 10;
    // Block over "cd" of "abcdef\n": only those two columns.
    ctx.block.begin.pos = 2;
    ctx.block.end.pos = 4;
    EXPECT_EQ(marks(build("abcdef\nxy"), 0, 8), "TTBBTTTT");
    // Ending on the line feed (the LF not included): up to the last character.
    ctx.block.end.pos = 6;
    EXPECT_EQ(marks(build("abcdef\nxy"), 0, 11), "TTBBBBTTTTT");
    // Including the line feed: to the window's right edge.
    ctx.block.end.pos = 7;
    EXPECT_EQ(marks(build("abcdef\nxy"), 0, 11), "TTBBBBBBBBB");
    // A tab in the block is coloured over all its columns.
    ctx.block.begin.pos = 1;
    ctx.block.end.pos = 2;
    EXPECT_EQ(marks(build("a\tb\n"), 0, 10), "TBBBBBBBTT");
    ctx.block.hidden = true;
    EXPECT_EQ(marks(build("a\tb\n"), 0, 10), "TTTTTTTTTT");
}

TEST_F(RowBuilderTest, ColumnBlockShowsItsColumnsBeyondTheLineEnd)
{
    ctx.block.column = true;
    ctx.visibleColumns = 12;
    ctx.block.begin.pos = 0;
    ctx.block.end.pos = 20;
    ctx.block.begin.line = 1;
    ctx.block.end.line = 3;
    ctx.block.begin.column = 9;
    ctx.block.end.column = 3;
    EXPECT_EQ(marks(build("ab\ncd\n"), 0, 12), "TTBBBBBBTTTT");
    EXPECT_EQ(marks(build("ab\ncd\n", 0, 4), 0, 12), "TTTTTTTTTTTT");
}

TEST_F(RowBuilderTest, SearchHighlightAndErrorLayering)
{
    const Attr H = MakeAttr(0, 1);
    const Attr E = MakeAttr(0, 2);
    ctx.visibleColumns = 6;
    ctx.errorLine = true;
    ctx.block.begin.pos = 0;
    ctx.block.end.pos = 2;
    ctx.searchRunning = true;
    ctx.highlightStart = 1;
    ctx.highlightLength = 2;
    const Row r = build("abcd");
    EXPECT_EQ(r.attrs[0], B);
    EXPECT_EQ(r.attrs[1], H);
    EXPECT_EQ(r.attrs[2], H);
    EXPECT_EQ(r.attrs[3], E);
    EXPECT_EQ(r.attrs[6], E);
}

TEST_F(RowBuilderTest, SyntaxColoursThenRangesOverThem)
{
    style.syntaxHighlighting = true;
    ctx.visibleColumns = 8;
    const Attr K = MakeAttr(14, 0);
    const Attr C = MakeAttr(2, 2);
    ctx.highlightLine = [&](const unsigned char* text, Attr* attrs, int n) {
        for (int i = 0; i < n; ++i)
            if (text[i] == 'k') attrs[i] = K;
    };
    const RowRange ranges[] = {{3, 100, C}};
    ctx.ranges = ranges;
    const Row r = build("kkxkkx\nmore");
    EXPECT_EQ(r.attrs[0], K);
    EXPECT_EQ(r.attrs[2], T);
    EXPECT_EQ(r.attrs[3], C);
    EXPECT_EQ(r.attrs[8], C);  // the range goes on past the line: to the edge
}

// The document's own definition and ranges: a comment's last row is
// coloured up to and including its end word; a line is coloured as a
// whole, so a comment that begins left of the window shows as one.
TEST_F(RowBuilderTest, DocumentSyntaxColoursWholeLinesAndRanges)
{
    style.syntaxHighlighting = true;
    ctx.visibleColumns = 12;
    const Attr K = MakeAttr(1, 1);
    const Attr C = MakeAttr(12, 12);
    auto row = [&](const std::string& text, Pos lineStart) {
        test::LoadText(buffer, text);
        AttachSyntax(buffer, ParseSyntaxText("@KEYWORD\nint 1 -1\n@WORDTOEOL\n// 12 -1 C\n@PAIR\n/* 12 -1 */ M\n", "T").definition);
        ctx.syntax = SyntaxOf(buffer);
        TextReader reader(buffer.chunks);
        return BuildTextRow(reader, buffer.length(), lineStart, 1, style, ctx);
    };
    auto letters = [&](const Row& r, int n) {
        std::string s;
        for (int c = 0; c < n; ++c) {
            const Attr a = r.attrs[static_cast<std::size_t>(c)];
            s += a == K ? 'K' : a == C ? 'C' : a == T ? '.' : '?';
        }
        return s;
    };
    EXPECT_EQ(letters(row("a /* b\nc */ int", 7), 13), "CCCC.KKK.....");
    EXPECT_EQ(letters(row("a /* b\nc */ int", 0), 13), "..CCCCCCCCCCC");  // on to the window's edge
    ctx.leftColumn = 8;
    EXPECT_EQ(letters(row("x = 1; // int here", 0), 13), "CCCCCCCCCC...");  // "//" begins left of the window
    ctx.leftColumn = 2;
    EXPECT_EQ(letters(row("print x", 0), 5), ".....");  // "int" is part of a longer word
}

TEST_F(RowBuilderTest, ForegroundEqualToBackgroundShowsOnTextBackground)
{
    const ColourPair p = ResolveColours(MakeAttr(2, 2), MakeAttr(7, 0));
    EXPECT_EQ(p.foreground, 2);
    EXPECT_EQ(p.background, 0);
    const ColourPair q = ResolveColours(MakeAttr(0, 7), MakeAttr(7, 0));
    EXPECT_EQ(q.background, 7);
}

TEST_F(RowBuilderTest, RowsOfLongLinesHoldTheWindowsColumns)
{
    // Tabs around column 10000: the first spans 9998-10000, the second
    // 10001-10008. A row shows the window's columns from its left column.
    std::string line(9997, 'x');
    line += "\t\tyy";
    ctx.leftColumn = 9990;
    ctx.visibleColumns = 20;
    Row r = build(line + "\nnext");
    EXPECT_EQ(r.text, std::string(7, 'x') + std::string(11, ' ') + "yy");
    EXPECT_EQ(r.attrs.size(), 21u);
    EXPECT_EQ(r.next, static_cast<Pos>(line.size()) + 1);
    // A tab begun left of the window shows the rest of its blanks; the mark
    // stands in its first column only.
    style.showTabs = true;
    ctx.leftColumn = 9998;
    r = build(line + "\nnext");
    EXPECT_EQ(r.text, "  \xFA       yy");
    // Far into a line of 200000 columns; the next line is found past it.
    ctx.leftColumn = 199995;
    ctx.visibleColumns = 10;
    const Row huge = build(std::string(200000, 'a') + "bcd\nb");
    EXPECT_EQ(huge.text, "aaaaabcd");
    EXPECT_EQ(huge.next, 200004);
    // Left of a short line's end: an empty row.
    const Row past = build("abc\nd");
    EXPECT_EQ(past.text, " ");
    EXPECT_EQ(past.next, 4);
}

TEST_F(RowBuilderTest, ColoursOfAScrolledRowStartAtTheLeftColumn)
{
    const std::string line = std::string(30000, 'x') + "\r\n";
    ctx.leftColumn = 29990;
    ctx.visibleColumns = 12;
    // Block from column 29995 to the line feed's column: to the row's edge.
    ctx.block.begin.pos = 29994;
    ctx.block.end.pos = 30002;
    Row r = build(line + "next");
    EXPECT_EQ(r.text, std::string(10, 'x'));  // the CR is not shown
    EXPECT_EQ(marks(r, 0, 13), "TTTTBBBBBBBBB");
    ctx.block.end.pos = 29997;
    EXPECT_EQ(marks(build(line + "next"), 0, 13), "TTTTBBBTTTTTT");
    // A column block's columns, counted from the window's left column.
    ctx.block.column = true;
    ctx.block.begin.line = 1;
    ctx.block.end.line = 2;
    ctx.block.begin.column = 30005;
    ctx.block.end.column = 29993;
    EXPECT_EQ(marks(build(line + "next"), 0, 13), "TTBBBBBBBBBBB");
    ctx.block.end.column = 29980;
    ctx.block.begin.column = 29985;
    EXPECT_EQ(marks(build(line + "next"), 0, 13), "TTTTTTTTTTTTT");
}

TEST_F(RowBuilderTest, AnchorOfTheLineGivesTheSameRow)
{
    // With tabs in every chunk, the row built from a column anchor far into
    // the line equals the row built from the line start.
    std::string line;
    for (int i = 0; i < 20000; ++i) line += i % 7 == 0 ? "\t" : "ab";
    ctx.visibleColumns = 30;
    for (const Column left : {Column{0}, Column{17}, Column{9000}, Column{15001}, Column{25000}, Column{45700}}) {
        ctx.leftColumn = left;
        ctx.anchor = ColumnAnchor{};
        const Row plain = build(line + "\nz");
        WideColumn column = 1;
        for (Pos p = 0; p < 7001; ++p) column = line[static_cast<std::size_t>(p)] == '\t' ? TabStopAfter(column, 8) : column + 1;
        ctx.anchor = ColumnAnchor{0, 7001, column, 8};
        const Row anchored = build(line + "\nz");
        EXPECT_EQ(anchored.text, plain.text) << left;
        EXPECT_EQ(anchored.next, plain.next) << left;
    }
}

TEST_F(RowBuilderTest, HexRowOfFiveBytes)
{
    ctx.block.begin.pos = 17;
    ctx.block.end.pos = 19;
    const std::string data = std::string(16, 'z') + std::string("AB\0\nc", 5);
    test::LoadText(buffer, data);
    TextReader reader2(buffer.chunks);
    const Row r = BuildHexRow(reader2, buffer.length(), 16, 3, style, ctx);
    EXPECT_EQ(r.text.substr(0, 8), "   48   ");
    EXPECT_EQ(r.text.substr(8, 15), "41 42 00 0a 63 ");
    EXPECT_EQ(r.text.substr(23, 36), std::string(36, ' '));
    EXPECT_EQ(r.text.substr(59), std::string("AB \nc") + std::string(11, ' '));
    EXPECT_EQ(static_cast<int>(r.text.size()), kHexRowWidth);
    EXPECT_EQ(r.next, 32);
    // Bytes 17 and 18 marked: digits 11-12 and 14-15 with the blank between.
    EXPECT_EQ(marks(r, 8, 20), "TTTBBBBBTTTT");
    EXPECT_EQ(marks(r, 59, 63), "TBBT");
}

}  // namespace
}  // namespace tev
