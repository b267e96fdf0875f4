// The page formatter: template codes and alignment, lines per page, paging,
// tabs, hexadecimal rows, left margin, ranges and blocks, and golden pages
// of a small document (TEV_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ProgramReset.h"
#include "print/PageFormatter.h"

#ifndef TEV_GOLDEN_DIR
#error "TEV_GOLDEN_DIR must name the folder of the golden pages"
#endif

namespace tev {
namespace {

CalendarDate fixedDate()
{
    CalendarDate d;
    d.day = 5;
    d.month = 3;
    d.year = 2026;
    d.weekday = 4;
    return d;
}

TemplateFacts facts(int page = 7, int pages = 9, int margin = 80, std::string name = "/home/a/notes.txt")
{
    TemplateFacts f;
    f.fileName = std::move(name);
    f.page = page;
    f.pages = pages;
    f.rightMargin = margin;
    f.date = fixedDate();
    return f;
}

// The footer "&r&p" of page 7 with a right margin of 80.
const std::string kRightSevenText = std::string(79, ' ') + "7";
const char* const kRightSeven = kRightSevenText.c_str();

struct TemplateCase {
    const char* pattern;
    int margin;
    const char* expected;
};

class TemplateTest : public ::testing::TestWithParam<TemplateCase> {
protected:
    void SetUp() override { ResetProgramState(); }
};

TEST_P(TemplateTest, Expands)
{
    const TemplateCase& c = GetParam();
    EXPECT_EQ(ExpandPageTemplate(c.pattern, facts(7, 9, c.margin)), c.expected) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TemplateTest,
    ::testing::Values(
        TemplateCase{"page &p of &t", 80, "page 7 of 9"}, TemplateCase{"&P/&T", 80, "7/9"},
        TemplateCase{"&n", 80, "/home/a/notes.txt"}, TemplateCase{"a&lb&Lc", 80, "a\nb\nc"},
        TemplateCase{"&e&E", 80, "\x1b\x1b"}, TemplateCase{"x&fy&F", 80, "x\fy\f"},
        TemplateCase{"a&xb&&c", 80, "abc"}, TemplateCase{"end&", 80, "end"},
        TemplateCase{"&d[DD.MM.YYYY]!", 80, "05.03.2026!"}, TemplateCase{"&D(YY)", 80, "26)"},
        // A date code at the very end, or without its closing bracket.
        TemplateCase{"x&d", 80, "x"}, TemplateCase{"x&d[", 80, "x"}, TemplateCase{"&d[M/D", 80, "3/5"},
        // Centre and right: (80 - 13) / 2 = 33 blanks; 79 blanks and the page.
        TemplateCase{"&c0123456789abc&l&l", 80, "                                 0123456789abc\n\n"},
        TemplateCase{"&r&p", 10, "         7"}, TemplateCase{"&r&p", 80, kRightSeven},
        // Already past the target: nothing is inserted.
        TemplateCase{"0123456789&r&p", 5, "01234567897"},
        // A second centre or right mark is ignored, as is a centre after a right.
        TemplateCase{"&cab&cc", 10, "   abc"}, TemplateCase{"&r&ra", 4, "   a"}, TemplateCase{"&ra&cb", 4, "  ab"},
        // Centre then right on one line: the centred segment ends at the right mark.
        TemplateCase{"&cab&rp", 10, "    ab   p"},
        // A mark on a later line aligns within its own line.
        TemplateCase{"x&l&r&p", 4, "x\n   7"}, TemplateCase{"abcdef&f&cxy", 6, "abcdef\f  xy"}));

class PageFormatterTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }

    static PageSetup setup(int pageLength, const char* header, const char* footer)
    {
        PageSetup s;
        s.pageLength = pageLength;
        s.header = header;
        s.footer = footer;
        s.date = fixedDate();
        return s;
    }
    static PrintSnapshot doc(std::string text, bool hex = false)
    {
        PrintSnapshot s;
        s.text = std::move(text);
        s.fileName = "/d/f.txt";
        s.hex = hex;
        return s;
    }
};

TEST_F(PageFormatterTest, DefaultTemplatesLeaveSixtyFourLinesAPage)
{
    PageSetup s;
    EXPECT_EQ(TextLinesPerPage(s, "/d/f.txt"), 64);
    // Line feed codes count in either case; "&&l" is no line feed.
    EXPECT_EQ(TextLinesPerPage(setup(10, "&L&l&&l", ""), "n"), 8);
    EXPECT_EQ(TextLinesPerPage(setup(10, "", "x"), "n"), 9);
}

TEST_F(PageFormatterTest, APageLengthThatLeavesNoTextLineIsRefused)
{
    const PrintSnapshot d = doc("a\n");
    for (int length : {0, 5, 6}) EXPECT_NE(PrintProblem(d, setup(length, "&n&l&l", "&l&l-------&l&p&f")), "") << length;
    EXPECT_EQ(PrintProblem(d, setup(7, "&n&l&l", "&l&l-------&l&p&f")), "");
}

TEST_F(PageFormatterTest, PagesFollowTheLineCount)
{
    std::string text;
    for (int i = 1; i <= 64; ++i) text += "line " + std::to_string(i) + (i < 64 ? "\n" : "");
    PageSetup s;
    PrintSnapshot d = doc(text);
    EXPECT_EQ(PageFormatter(d, s).pageCount(), 1);
    d.text += "\nline 65";
    PageFormatter two(d, s);
    EXPECT_EQ(two.pageCount(), 2);
    std::string page1, page2;
    ASSERT_TRUE(two.nextPage(page1));
    ASSERT_TRUE(two.nextPage(page2));
    EXPECT_FALSE(two.nextPage(page2));
    EXPECT_EQ(page1.substr(0, 16), "/d/f.txt\n\nline 1");
    EXPECT_EQ(page2, "/d/f.txt\n\nline 65\n" + std::string(63, '\n') + "\n\n-------\n2\f");
}

TEST_F(PageFormatterTest, TabsCarriageReturnsAndMargin)
{
    PageSetup s = setup(3, "", "");
    s.leftMargin = 2;
    s.tabSize = 8;
    EXPECT_EQ(FormatPrint(doc("a\tb\r\n\r\nabcdefgh\tx"), s), "  a       b\n  \n  abcdefgh        x\n");
}

TEST_F(PageFormatterTest, LongLinesGoOnInPrintedLinesThatCountInThePage)
{
    struct Case {
        const char* name;
        std::string text;
        int wrap;
        bool utf8;
        std::string expected;
    };
    const std::string u = "\xc3\xa9";  // one character in two bytes
    const Case cases[] = {
        {"whole lines without a width", "abcdefg\nhi", 0, false, "H\n  abcdefg\n  hi\nF"},
        {"pieces counted in the page", "abcdefg\nhi", 3, false, "H\n  abc\n  def\nF" "H\n  g\n  hi\nF"},
        {"an exact fit takes no extra line", "abcdef\n\nx", 3, false, "H\n  abc\n  def\nF" "H\n  \n  x\nF"},
        {"characters, not bytes, of UTF-8", u + u + u + "x", 3, true, "H\n  " + u + u + u + "\n  x\nF"},
    };
    for (const Case& c : cases) {
        PageSetup s = setup(4, "H&l", "F");
        s.leftMargin = 2;
        s.wrapColumns = c.wrap;
        s.utf8 = c.utf8;
        const PrintSnapshot d = doc(c.text);
        EXPECT_EQ(FormatPrint(d, s), c.expected) << c.name;
        // Each page ends with its footer "F".
        const auto pages = std::count(c.expected.begin(), c.expected.end(), 'F');
        EXPECT_EQ(PageFormatter(d, s).pageCount(), pages) << c.name;
    }
    // A drawn page leaves the margin's room and always fits a hexadecimal row.
    PageSetup s;
    s.leftMargin = 5;
    s.rightMargin = 120;
    EXPECT_EQ(PrintGridColumns(s), 120);
    EXPECT_EQ(DrawnWrapColumns(s), 115);
    s.leftMargin = 100;
    EXPECT_EQ(DrawnWrapColumns(s), 67);
}

TEST_F(PageFormatterTest, ARangeBeforeItsStartPrintsOnePageOfEmptyLines)
{
    PageSetup s = setup(3, "H&l", "F");
    s.source = kPrintRange;
    s.fromLine = 3;
    s.toLine = 2;
    EXPECT_EQ(FormatPrint(doc("1\n2\n3\n"), s), "H\n\nF");
    s.toLine = 4;
    EXPECT_EQ(FormatPrint(doc("1\n2\n3\n4"), s), "H\n3\nF" "H\n4\nF");
    // A range past the end stops at the last line, however far it reaches.
    s.toLine = 2000000000;
    EXPECT_EQ(FormatPrint(doc("1\n2\n3\n4"), s), "H\n3\nF" "H\n4\nF");
}

TEST_F(PageFormatterTest, HexRows)
{
    PageSetup s = setup(10, "", "");
    std::string twenty = "0123456789ABCDEF\x01xy\xe9";
    const std::string out = FormatPrint(doc(twenty, true), s);
    const std::string row1 = "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46    0123456789ABCDEF\n";
    const std::string row2 = "01 78 79 e9 " + std::string(36, ' ') + "    xy\xe9\n";
    EXPECT_EQ(out, row1 + row2 + std::string(8, '\n'));
    PageFormatter three(doc(std::string(32, 'a'), true), s);
    EXPECT_EQ(three.lineTotal(), 3);
    // A hexadecimal range is of byte offsets.
    s.source = kPrintRange;
    s.fromLine = 16;
    s.toLine = 17;
    s.leftMargin = 1;
    EXPECT_EQ(FormatPrint(doc(twenty, true), s), " 01 78 " + std::string(42, ' ') + "    x\n" + std::string(9, '\n'));
    // A limit past the end stops at the last byte.
    s.toLine = 1000000000;
    EXPECT_EQ(PageFormatter(doc(twenty, true), s).lineTotal(), 1);
}

TEST_F(PageFormatterTest, BlocksCutTheirLines)
{
    PageSetup s = setup(4, "", "");
    s.source = kPrintBlock;
    PrintSnapshot d = doc("abcdefgh\n\tij\nklmnop\nq");
    // A normal block from "e" (column 5) to "m": the first line from its
    // column, the last up to the block end.
    d.block.begin.pos = 4;
    d.block.begin.column = 5;
    d.block.begin.line = 1;
    d.block.end.pos = 15;
    d.block.end.column = 3;
    d.block.end.line = 3;
    EXPECT_EQ(FormatPrint(d, s), "efgh\n        ij\nkl\n\n");
    // The same corners as a column block: columns 3 to 4 of every line,
    // though the begin corner stands right of the end corner.
    s.columnBlock = true;
    EXPECT_EQ(FormatPrint(d, s), "cd\n  \nmn\n\n");
    d.block.begin.column = 2;
    d.block.end.column = 10;
    EXPECT_EQ(FormatPrint(d, s), "bcdefgh\n       i\nlmnop\n\n");
    // No block: nothing to print.
    d.block.begin.pos = d.block.end.pos = -1;
    EXPECT_NE(PrintProblem(d, s), "");
}

// Golden pages of a small document.
std::string golden(const std::string& name, const std::string& actual)
{
    const std::string path = std::string(TEV_GOLDEN_DIR) + "/" + name;
    if (std::getenv("TEV_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kDocument =
    "/* notes */\n"
    "int main(void)\n"
    "{\n"
    "\tif (x)\r\n"
    "\t\treturn 1;\n"
    "\n"
    "\treturn 0;\n"
    "}\n";

struct GoldenCase {
    const char* file;
    PageSetup setup;
    PrintSnapshot snapshot;
};

GoldenCase goldenCase(const char* file)
{
    GoldenCase g{file, {}, {}};
    g.setup.date = fixedDate();
    g.snapshot.text = kDocument;
    g.snapshot.fileName = "/src/notes.c";
    return g;
}

TEST_F(PageFormatterTest, GoldenPages)
{
    std::vector<GoldenCase> cases;
    cases.push_back(goldenCase("defaults.txt"));
    {
        GoldenCase g = goldenCase("small-pages.txt");
        g.setup.pageLength = 7;
        g.setup.leftMargin = 3;
        g.setup.tabSize = 4;
        g.setup.rightMargin = 40;
        g.setup.init = "&e@&p";
        g.setup.header = "&c&n&l&d[DD.MM.YY]&r Page &p of &t&l";
        g.setup.footer = "&l&r-- &p --&f";
        cases.push_back(g);
    }
    {
        GoldenCase g = goldenCase("range.txt");
        g.setup.source = kPrintRange;
        g.setup.fromLine = 4;
        g.setup.toLine = 6;
        g.setup.pageLength = 6;
        g.setup.header = "&n&l";
        g.setup.footer = "-&p-&l";
        cases.push_back(g);
    }
    {
        GoldenCase g = goldenCase("block.txt");
        g.setup.source = kPrintBlock;
        g.setup.pageLength = 8;
        g.setup.header = "";
        g.setup.footer = "&f";
        g.snapshot.block.begin.pos = 16;  // "t main" on line 2, column 5
        g.snapshot.block.begin.column = 5;
        g.snapshot.block.begin.line = 2;
        g.snapshot.block.end.pos = 40;  // before "return 1;" on line 5, column 17
        g.snapshot.block.end.column = 17;
        g.snapshot.block.end.line = 5;
        cases.push_back(g);
        g.file = "column-block.txt";
        g.setup.columnBlock = true;
        g.snapshot.block.begin.column = 17;
        g.snapshot.block.end.column = 5;
        cases.push_back(g);
    }
    {
        // The pages the batch mode's print is compared with.
        GoldenCase g = goldenCase("batch.txt");
        g.setup.pageLength = 9;
        g.setup.header = "Notes&l&l";
        g.setup.footer = "&l-- &p/&t --&f";
        cases.push_back(g);
    }
    {
        GoldenCase g = goldenCase("hex.txt");
        g.snapshot.hex = true;
        g.setup.pageLength = 5;
        g.setup.leftMargin = 2;
        g.setup.header = "&n&l";
        g.setup.footer = "&p/&t&f";
        cases.push_back(g);
    }
    for (const GoldenCase& g : cases) {
        ASSERT_EQ(PrintProblem(g.snapshot, g.setup), "") << g.file;
        const std::string out = FormatPrint(g.snapshot, g.setup);
        EXPECT_EQ(out, golden(g.file, out)) << g.file;
    }
}

}  // namespace
}  // namespace tev
