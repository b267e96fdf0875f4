#include <gtest/gtest.h>

#include <map>

#include "platform/ProgramReset.h"
#include "syntax/LineHighlighter.h"

namespace tev {
namespace {

constexpr SyntaxAttr kPlain = 0x70;

const char* const kCLike =
    "@KEYWORD\nint 1 -1\nfor 1 -1\ntf 9 -1 X\n"
    "@WORDTOEOL\n// 2 -1 C\n# 11 -1\nrem 10 -1\n"
    "@PAIR\n/* 3 -1 */ M\n\" 4 -1 \"\nbegin 12 -1 end\n"
    "@SYMBOL\n-> 5 -1\n> 8 -1\n"
    "@LITERALCHAR\n\\\n";

// One letter per column: '.' untouched, else the letter of the colour.
std::string colours(const SyntaxDefinition& d, const std::string& line)
{
    static const std::map<int, char> kLetters = {{1, 'K'}, {9, 'I'}, {2, 'C'}, {11, 'H'}, {10, 'R'}, {3, 'P'},
                                                 {4, 'S'}, {12, 'B'}, {5, 'Y'}, {8, 'Z'}};
    std::vector<SyntaxAttr> attrs(line.size(), kPlain);
    HighlightLine(d, CurrentSeparators(), reinterpret_cast<const unsigned char*>(line.data()), attrs.data(),
                  static_cast<int>(line.size()));
    std::string s;
    for (const SyntaxAttr a : attrs) {
        if (a == kPlain) {
            s += '.';
            continue;
        }
        const auto it = kLetters.find(a & 15);
        s += it != kLetters.end() && (a >> 4) == (a & 15) ? it->second : '?';
    }
    return s;
}

TEST(LineHighlighter, Examples)
{
    ResetProgramState();
    const auto d = ParseSyntaxText(kCLike, "C").definition;
    const std::string w40(40, 'w');
    const auto long40 = ParseSyntaxText("@KEYWORD\n" + w40 + " 1 -1\n", "L").definition;
    const std::string longLine = w40 + " " + w40 + "w";
    const auto ci = ParseSyntaxText("@CASE_INSENSITIVE\n@KEYWORD\nbegin 1 -1\n@PAIR\nrem 3 -1 endrem\n", "I").definition;
    const auto twins = ParseSyntaxText("@KEYWORD\nab 1 -1\nab 9 -1 X\nabc 1 -1\nd 1 -1 X\n", "T").definition;
    const auto order = ParseSyntaxText("@SYMBOL\n- 8 -1\n-> 5 -1\n> 5 -1\n", "O").definition;
    ASSERT_TRUE(d && ci && twins && order);
    struct Case {
        const SyntaxDefinition* def;
        const char* line;
        std::string expected;
    };
    const Case cases[] = {
        {d.get(), "int x; // for", "KKK....CCCCCC"},        // the comment pass runs after the keywords
        {d.get(), "x = \"a\\\"b\";", "....SSSSSS."},          // an escaped quote does not close
        {d.get(), "x = \"a\\\\\";", "....SSSSS."},            // an escaped backslash does not escape
        {d.get(), "/* abc", "PPPPPP"},                        // unclosed: to the end of the line
        {d.get(), "a /* b */ c", "..PPPPPPP.."},              // up to and including the end word
        {d.get(), "printf", "....II"},                        // int fails the whole-word test; tf is flagged X
        {d.get(), "for(", "KKK."},
        {d.get(), "-(", ".."},
        {d.get(), "->", "YZ"},                                // the symbol pass does not skip a match
        {d.get(), " ", "."},
        {d.get(), "\"/*\" x", "SSSS.."},                      // words inside a pair start nothing
        {d.get(), "remark rem x", "............"},            // only the first occurrence is tried
        {d.get(), "# x // y", "HHHHCCCC"},                    // a later entry recolours from its own place
        {d.get(), "// x # y", "CCCCCCCC"},                    // the comment word ends the pass
        {d.get(), "begin x endless end", "BBBBBBBBBBBBBBBBBBB"},  // the end word must stand alone
        {d.get(), "beginning", "........."},
        {ci.get(), "Begin BEGIN begin", "KKKKK.KKKKK.KKKKK"},
        {ci.get(), "Rem a EndRem b", "PPPPPPPPPPPP.."},
        // A word of exactly 40 characters matches by its length, not up to
        // whatever follows it.
        {long40.get(), longLine.c_str(), std::string(40, 'K') + std::string(42, '.')},
        // Of equal words the first that may colour here wins; of the words
        // that begin here the shortest that may.
        {twins.get(), "ab abc", "KK.II."},
        {twins.get(), "abcd", "II.K"},
        // The first symbol of the file that begins here wins, however long.
        {order.get(), "->", "ZY"},
    };
    for (const Case& c : cases) EXPECT_EQ(colours(*c.def, c.line), c.expected) << c.line;
}

// Fifty thousand keywords that share their first bytes: a line that none
// of them matches is read once per position, not once per keyword (this
// took minutes when every keyword was compared at every position).
TEST(LineHighlighter, ManyKeywordsWithOneFirstByteCostNothingPerKeyword)
{
    ResetProgramState();
    std::string file = "@KEYWORD\n";
    for (int i = 0; i < 50000; ++i) {
        std::string suffix;
        for (int v = i, k = 0; k < 4; ++k, v /= 25) suffix += static_cast<char>('b' + v % 25);
        file += "aaaa" + suffix + " 1 -1\n";
    }
    file += "aaaabbbb 9 -1\n";
    const auto d = ParseSyntaxText(file, "MANY").definition;
    ASSERT_TRUE(d);
    ASSERT_EQ(d->keywords.size(), 50001u);
    const std::string line(200000, 'a');
    EXPECT_EQ(colours(*d, line), std::string(line.size(), '.'));
    EXPECT_EQ(colours(*d, "x aaaabbbb"), "..KKKKKKKK");  // the first of the two equal words
}

}  // namespace
}  // namespace tev
