/*
 * Tests how syntax definition files are read and used: ParseSyntaxText turning text into sorted
 * keyword, to-end-of-line, pair and symbol tables; the library that binds file names to definition
 * files and caches what it loads; and the shipped data files, both as parsed and as HighlightLine
 * colours lines with them. The parse tests compare whole tables as strings built by words and
 * pairs. The library tests run in a fixture that points TEV_HOME at a temporary directory and
 * records shell messages. The data-file tests read every .SYN file under the source tree's data
 * directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "syntax/LineHighlighter.h"
#include "syntax/SyntaxLibrary.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

// Packs the foreground into the low four bits and the background into the next four, so A(1, 2) is
// 1 + 2 * 16 = 33 and A(15, 15) is 255, as the expected strings below show.
constexpr SyntaxAttr A(int fg, int bg) { return static_cast<SyntaxAttr>(fg | (bg << 4)); }

// Writes each entry as text/attr, adding ! when its flag is set, with single spaces between
// entries, so a whole table compares as one string; an empty table gives an empty string.
std::string words(const std::vector<SyntaxWord>& table)
{
    std::string s;
    for (const SyntaxWord& w : table) {
        if (!s.empty()) s += ' ';
        s += w.text + "/" + std::to_string(w.attr) + (w.flag ? "!" : "");
    }
    return s;
}

std::string pairs(const SyntaxDefinition& d)
{
    std::string s;
    for (const SyntaxPair& p : d.pairs) {
        if (!s.empty()) s += ' ';
        // Each pair reads start..end/attr, followed by M when the pair spans lines.
        s += p.start + ".." + p.end + "/" + std::to_string(p.attr) + (p.multiLine ? "M" : "");
    }
    return s;
}

TEST(SyntaxFileParse, FormatRules)
{
    const std::string w40(40, 'w');
    struct Case {
        const char* name;
        std::string text;
        std::string keywords, toEol, pairs, symbols;
        unsigned char literal = 0;
        bool insensitive = false;
    };
    // Expected attributes trace as fg + bg * 16. "if 1 2" gives 33. A background of -1 copies the
    // foreground, so "while 1 -1" gives 17. Positions 6 and 7 swap, so "a 6 7" stores 7 and 6, 7 +
    // 96 = 103. "a +3x -1" reads 3 twice, 51. Only a lowercase x sets the flag. In the 79-byte
    // case the first piece is 75 spaces and "abc ", so "1 0" becomes keyword 1 with colour 0.
    // Uppercase bytes sort first, so END precedes begin.
    const Case cases[] = {
        {"lines before a section are ignored", "while 1 2\n@KEYWORD\nif 1 2\n", "if/33", "", "", ""},
        {"background -1 is the foreground", "@KEYWORD\nwhile 1 -1\n", "while/17", "", "", ""},
        {"palette positions 6 and 7 change places", "@KEYWORD\na 6 7\n", "a/103", "", "", ""},
        {"colours out of range drop the line", "@KEYWORD\nif 16 0\nif 3 -2\nfor -1 0\nok 15 15\n", "ok/255", "", "", ""},
        {"header anywhere in the line", "  @KEYWORD section\nint 1 0\n", "int/1", "", "", ""},
        {"other @ lines are comments", "@KEYWORD\n@ comment 1 0\nx 1 0\n", "x/1", "", "", ""},
        {"keywords sort by bytes, flag X", "@KEYWORD\nzeta 1 0 x\nAlpha 1 0\nalpha 2 0 Y\n", "Alpha/1 alpha/2 zeta/1!", "", "", ""},
        {"to end of line with the comment flag", "@WORDTOEOL\n// 2 -1 C\n# 3 -1\n", "", "#/51 ///34!", "", ""},
        {"pairs sort by start word; M flag", "@PAIR\n/* 2 -1 */ M\n\" 4 -1 \"\n", "", "", "\"..\"/68 /*..*//34M", ""},
        {"symbols group by first byte in file order", "@SYMBOL\n-> 1 0\n+ 2 0\n- 3 0\n", "", "", "", "+/2 ->/1 -/3"},
        {"tabs are spaces; CR ends the line", "@KEYWORD\r\nif\t1\t0\r junk\n", "if/1", "", "", ""},
        {"a missing colour reads 0", "@KEYWORD\nfoo\n", "foo/0", "", "", ""},
        {"signs and trailing bytes of numbers", "@KEYWORD\na +3x -1\n", "a/51", "", "", ""},
        {"45 characters: word of 40, rest is the colour", "@KEYWORD\n" + w40 + "12345 0\n", "", "", "", ""},
        {"exactly 40 characters keep their length", "@KEYWORD\n" + w40 + " 1 0\n", w40 + "/1", "", "", ""},
        {"a 79 character piece, the rest its own line",
         "@KEYWORD\n" + std::string(75, ' ') + "abc 1 0\n", "1/0 abc/0", "", "", ""},
        {"literal character", "@LITERALCHAR\n\\\n", "", "", "", "", '\\'},
        {"case-insensitive from its header on",
         "@KEYWORD\nbegin 1 0\n@CASE_INSENSITIVE\nend 1 0\n", "END/1 begin/1", "", "", "", 0, true},
        {"case-sensitive again", "@CASE_INSENSITIVE\n@PAIR\nrem 1 0 endrem\n@CASE_SENSITIVE\n", "", "", "REM..ENDREM/1", "", 0, false},
    };
    // Every case must parse to a definition with no messages, so each dropped line in these cases
    // is dropped silently, not reported.
    for (const Case& c : cases) {
        const SyntaxParse p = ParseSyntaxText(c.text, "T.SYN");
        ASSERT_TRUE(p.definition) << c.name;
        const SyntaxDefinition& d = *p.definition;
        EXPECT_EQ(words(d.keywords), c.keywords) << c.name;
        EXPECT_EQ(words(d.toEndOfLine), c.toEol) << c.name;
        EXPECT_EQ(pairs(d), c.pairs) << c.name;
        EXPECT_EQ(words(d.symbols), c.symbols) << c.name;
        EXPECT_EQ(d.literal, c.literal) << c.name;
        EXPECT_EQ(d.caseInsensitive, c.insensitive) << c.name;
        EXPECT_TRUE(p.messages.empty()) << c.name;
    }
}

TEST(SyntaxFileParse, FortyFiveCharacterTokenSplits)
{
    const std::string w45 = std::string(40, 'w') + "12345";
    // The remaining five characters are the foreground: 12345 is out of range.
    EXPECT_TRUE(ParseSyntaxText("@KEYWORD\n" + w45 + " 0\n", "T").definition->keywords.empty());
    // Forty letters followed by 3 split into a 40-byte word and a foreground of 3, giving one
    // keyword of exactly 40 bytes with attribute A(3, 0).
    const SyntaxParse p = ParseSyntaxText("@KEYWORD\n" + std::string(40, 'w') + "3 0\n", "T");
    ASSERT_EQ(p.definition->keywords.size(), 1u);
    EXPECT_EQ(p.definition->keywords[0].text.size(), 40u);
    EXPECT_EQ(p.definition->keywords[0].attr, A(3, 0));
}

TEST(SyntaxFileParse, IndexHoldsRunsOfFirstBytes)
{
    // Keywords sort to for, if, int, so the run for 'i' spans indices 1 to 2 and 'f' starts at 0.
    // A byte with no keyword has first -1. Pairs sort by start byte, so the quote (0x22) takes
    // index 0 before the apostrophe (0x27). Neither pair has M, so anyMultiLine stays false.
    const SyntaxParse p = ParseSyntaxText("@KEYWORD\nfor 1 0\nif 1 0\nint 1 0\n@PAIR\n' 1 0 '\n\" 1 0 \"\n", "T");
    const SyntaxDefinition& d = *p.definition;
    EXPECT_EQ(d.keywordIndex['i'].first, 1);
    EXPECT_EQ(d.keywordIndex['i'].last, 2);
    EXPECT_EQ(d.keywordIndex['f'].first, 0);
    EXPECT_EQ(d.keywordIndex['x'].first, -1);
    EXPECT_EQ(d.pairIndex['"'].first, 0);
    EXPECT_EQ(d.pairIndex['\''].first, 1);
    EXPECT_FALSE(d.anyMultiLine);
}

TEST(SyntaxFileParse, MessagesNameTheLine)
{
    // @INSENS_KEYWORD gives a non-fatal message at its 1-based line, 2, and leaves the keyword
    // section in force, so x still lands in keywords.
    SyntaxParse p = ParseSyntaxText("@KEYWORD\n@INSENS_KEYWORD\nx 1 0\n", "T");
    ASSERT_TRUE(p.definition);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].line, 2);
    EXPECT_EQ(p.messages[0].text, kObsoleteHeaderText);
    EXPECT_EQ(p.definition->keywords.size(), 1u);  // the section did not change

    p = ParseSyntaxText("@PAIR\n\" 1 0 \"\n/* 2 -1\n", "T");
    EXPECT_FALSE(p.definition);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].line, 3);
    EXPECT_EQ(p.messages[0].text, kMissingEndWordText);
    EXPECT_TRUE(p.messages[0].fatal);
}

// Each test gets a temporary TEV_HOME, reset program state, and a recording shell installed for
// the test's lifetime. write puts a file into that home, where LoadSyntaxDefinition finds it by
// name.
class SyntaxLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TEV_HOME", home.path().c_str(), 1);
        ResetProgramState();
    }
    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the bytes as given, so CR bytes in the text reach the parser
        // unchanged.
        std::ofstream(home.path() + "/" + name, std::ios::binary) << text;
    }
    test::TempDir home;
    test::RecordingShell shell;
    test::ScopedShell scope{shell};
};

TEST_F(SyntaxLibraryTest, BindingByEnding)
{
    struct Case {
        const char* name;
        const char* file;
    };
    // Endings match regardless of case (FOO.H and foo.h). A name that is only an ending, .H, binds
    // to nothing. Makefile and CMakeLists.txt match as whole file names, so xMakefile binds to
    // nothing.
    for (const Case& c : {Case{"/src/FOO.H", "CPP.SYN"}, Case{"/src/foo.h", "CPP.SYN"}, Case{".H", ""}, Case{"/x/X.HTML", "HTML.SYN"},
                          Case{"/x/X.HTM", "HTML.SYN"}, Case{"/p/a.py", "PYTHON.SYN"}, Case{"/p/Makefile", "MAKEFILE.SYN"},
                          Case{"/p/xMakefile", ""}, Case{"/p/CMakeLists.txt", "CMAKE.SYN"}, Case{"/p/notes.txt", ""},
                          Case{"/p/main.c", "C.SYN"}, Case{"/p/a.cpp", "CPP.SYN"}})
        EXPECT_EQ(SyntaxFileFor(c.name), c.file) << c.name;
    // The user's bindings come first, in their order; an empty ending matches all.
    gProfile.extensionBinds.insert(gProfile.extensionBinds.begin(), ExtensionBind{"", "ALL.SYN"});
    // The empty ending at the front of the user's list wins even over the built-in .py binding.
    EXPECT_EQ(SyntaxFileFor("/p/a.py"), "ALL.SYN");
}

TEST_F(SyntaxLibraryTest, FatalErrorIsReportedAndNotCached)
{
    write("BAD.SYN", "@PAIR\n/* 2 -1\n");
    EXPECT_FALSE(LoadSyntaxDefinition("BAD.SYN"));
    EXPECT_FALSE(LoadSyntaxDefinition("BAD.SYN"));
    ASSERT_EQ(shell.messages.size(), 2u);  // read and reported again each time
    EXPECT_EQ(shell.messages[0].title, kSyntaxErrorTitle);
    EXPECT_NE(shell.messages[0].text.find(kMissingEndWordText), std::string::npos);
    EXPECT_NE(shell.messages[0].text.find("BAD.SYN, line 2"), std::string::npos);
    // A failed load leaves nothing in the cache, which is why the second load read and reported
    // the file again.
    EXPECT_EQ(CachedSyntaxDefinitions(), 0u);
    // A file that does not exist fails without adding any message.
    EXPECT_FALSE(LoadSyntaxDefinition("MISSING.SYN"));
    EXPECT_EQ(shell.messages.size(), 2u);
    // The header plus kMaxSyntaxFileBytes spaces exceeds the limit, so the load is refused with
    // the too-large text instead of a parse error.
    write("HUGE.SYN", "@KEYWORD\n" + std::string(kMaxSyntaxFileBytes, ' '));
    EXPECT_FALSE(LoadSyntaxDefinition("HUGE.SYN"));
    ASSERT_EQ(shell.messages.size(), 3u);
    EXPECT_NE(shell.messages[2].text.find(kSyntaxFileTooLargeText), std::string::npos);
}

TEST_F(SyntaxLibraryTest, CacheKeepsTwentyAndServesMore)
{
    // Twenty-five files each hold one keyword naming its own index, so every served definition can
    // be matched to its file.
    for (int i = 0; i < 25; ++i) write("S" + std::to_string(i) + ".SYN", "@KEYWORD\nk" + std::to_string(i) + " 1 0\n");
    std::vector<std::shared_ptr<const SyntaxDefinition>> defs;
    for (int i = 0; i < 25; ++i) {
        defs.push_back(LoadSyntaxDefinition("S" + std::to_string(i) + ".SYN"));
        ASSERT_TRUE(defs.back()) << i;
        EXPECT_EQ(defs.back()->keywords[0].text, "k" + std::to_string(i));
    }
    // Loading more files than there are slots leaves the cache at kSyntaxCacheSlots, not at 25.
    EXPECT_EQ(CachedSyntaxDefinitions(), kSyntaxCacheSlots);
    EXPECT_EQ(LoadSyntaxDefinition("S3.SYN"), defs[3]);   // shared once built
    EXPECT_NE(LoadSyntaxDefinition("S22.SYN"), nullptr);  // read again, still served
}

TEST(SyntaxDataFiles, EveryShippedFileLoadsWithoutError)
{
    int count = 0;
    // Reads every .SYN file straight from the data directory of the source tree named by
    // TEV_SOURCE_DIR; other files are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TEV_SOURCE_DIR) + "/data")) {
        if (entry.path().extension() != ".SYN") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const SyntaxParse p = ParseSyntaxText(text, entry.path().filename().string());
        ASSERT_TRUE(p.definition) << entry.path();
        // The streamed text reads messages[0] only when the expectation fails, that is, only when
        // a message exists.
        EXPECT_TRUE(p.messages.empty()) << entry.path() << ": " << p.messages[0].text << " line " << p.messages[0].line;
        // Each file must colour something: at least one of keywords, pairs or to-end-of-line words
        // is non-empty.
        EXPECT_FALSE(p.definition->keywords.empty() && p.definition->pairs.empty() && p.definition->toEndOfLine.empty())
            << entry.path();
        ++count;
    }
    EXPECT_GE(count, 21);
    // Every file a binding names is shipped.
    ResetProgramState();
    // The /p prefix turns /Makefile and /CMakeLists.txt into paths whose file names match the
    // whole-name bindings.
    for (const char* name : {"a.cpp", "a.h", "a.ipf", "a.html", "a.hs", "a.tex", "a.c", "a.py", "a.sh", "/Makefile", "/CMakeLists.txt",
                             "a.rs", "a.go", "a.js", "a.ts", "a.java", "a.json", "a.yaml", "a.md", "a.xml", "a.css", "a.sql", "a.diff"}) {
        const std::string file = SyntaxFileFor(std::string("/p") + name);
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_TRUE(std::filesystem::exists(std::string(TEV_SOURCE_DIR) + "/data/" + file)) << file;
    }
}

// Every shipped definition file, parsed.
std::map<std::string, std::shared_ptr<const SyntaxDefinition>> shippedDefinitions()
{
    std::map<std::string, std::shared_ptr<const SyntaxDefinition>> out;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TEV_SOURCE_DIR) + "/data")) {
        if (entry.path().extension() != ".SYN") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file with a fatal error maps to a null definition, which each caller asserts against.
        out[entry.path().filename().string()] = ParseSyntaxText(text, entry.path().filename().string()).definition;
    }
    return out;
}

// The attributes of a line coloured by a definition with the built-in
// word separators; 0xFF where nothing coloured.
std::vector<SyntaxAttr> coloured(const SyntaxDefinition& def, const std::string& line)
{
    std::vector<SyntaxAttr> attrs(line.size(), 0xFF);
    // HighlightLine takes the line as raw unsigned bytes with an int length and writes one
    // attribute per byte into attrs.
    HighlightLine(def, CurrentSeparators(), reinterpret_cast<const unsigned char*>(line.data()), attrs.data(),
                  static_cast<int>(line.size()));
    return attrs;
}

// An apostrophe, a quote or a backtick inside a line comment opens no
// literal: the whole comment keeps the comment colour, in every shipped
// file that has a comment word.
TEST(SyntaxDataFiles, ALineCommentKeepsItsColourWhateverItHolds)
{
    ResetProgramState();
    int files = 0;
    for (const auto& [name, def] : shippedDefinitions()) {
        ASSERT_TRUE(def) << name;
        // Only the first flagged to-end-of-line word of each file is tried; the break after it
        // counts each file once.
        for (const SyntaxWord& w : def->toEndOfLine) {
            if (!w.flag) continue;
            // The line starts with "x " so the comment word begins at byte 2. After it come an
            // apostrophe, quotes, backticks and a block-comment opener, any of which could open a
            // literal or pair in some file.
            const std::string line = "x " + w.text + " A chunk's \"counts\" and `ticks` /* here";
            const std::vector<SyntaxAttr> attrs = coloured(*def, line);
            for (std::size_t i = 2; i < line.size(); ++i)
                ASSERT_EQ(attrs[i], w.attr) << name << ": byte " << i << " of " << line;
            ++files;
            break;
        }
    }
    // At least 14 shipped files must have a flagged comment word.
    EXPECT_GE(files, 14);
}

// A sample of each shipped file shows one of its colours where it should.
TEST(SyntaxDataFiles, EachFileColoursItsSample)
{
    ResetProgramState();
    struct Case {
        const char* file;
        std::string line;
        std::string word;  // coloured from its first to its last byte
        int position;      // the colour's palette position
    };
    const Case cases[] = {
        {"C.SYN", "const int n = 1;", "const", 1},
        {"CMAKE.SYN", "if(WIN32) # note", "if", 1},
        {"CPP.SYN", "x = 1; /* note */", "/* note */", 12},
        {"CSS.SYN", "p { color: red; }", "color", 1},
        {"DIFF.SYN", "@@ -1,2 +1,3 @@", "@@ -1,2 +1,3 @@", 1},
        {"GO.SYN", "s := `raw text`", "`raw text`", 10},
        {"HASKELL.SYN", "x = 1 {- note -}", "{- note -}", 12},
        {"HTML.SYN", "<!-- note --> x", "<!-- note -->", 12},
        {"IPF.SYN", ":userdoc.", ":userdoc", 1},
        {"JAVA.SYN", "abstract class A {}", "abstract", 1},
        {"JS.SYN", "let s = `a b`;", "`a b`", 10},
        {"JSON.SYN", "{\"a\": true}", "true", 13},
        {"MAKEFILE.SYN", "A = $(B) c", "$(B)", 11},
        {"MARKDOWN.SYN", "use `code` here", "`code`", 10},
        {"PYTHON.SYN", "async def f(): pass", "async", 1},
        {"RUST.SYN", "async fn f() {}", "async", 1},
        {"SHELL.SYN", "if true; then x; fi", "if", 1},
        {"SQL.SYN", "select a from t", "select", 1},
        {"TEX.SYN", "\\begin{document}", "\\begin", 1},
        {"XML.SYN", "<!-- note --> x", "<!-- note -->", 12},
        {"YAML.SYN", "a: true", "true", 13},
    };
    const auto defs = shippedDefinitions();
    // The cases must cover every shipped file: a new .SYN file without a case makes the counts
    // differ.
    EXPECT_EQ(defs.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto def = defs.find(c.file);
        ASSERT_TRUE(def != defs.end() && def->second) << c.file;
        const std::vector<SyntaxAttr> attrs = coloured(*def->second, c.line);
        // Only the first occurrence of the word is checked, so each sample places it where the
        // colour should start.
        const std::size_t at = c.line.find(c.word);
        ASSERT_NE(at, std::string::npos) << c.file;
        // The expected attribute uses the palette index of the position as both foreground and
        // background, A(index, index).
        const int index = SyntaxColourIndex(c.position);
        for (std::size_t i = at; i < at + c.word.size(); ++i)
            EXPECT_EQ(attrs[i], A(index, index)) << c.file << ": byte " << i << " of " << c.line;
    }
}

}  // namespace
}  // namespace tev
