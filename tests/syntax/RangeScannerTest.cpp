#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "syntax/LineHighlighter.h"
#include "syntax/SyntaxWatcher.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RecordingShell.h"

namespace tev {
namespace {

const char* const kC =
    "@WORDTOEOL\n// 2 -1 C\n"
    "@PAIR\n/* 3 -1 */ M\n\" 4 -1 \" M\n' 5 -1 '\n[[ 6 -1 ]] M\n"
    "@LITERALCHAR\n\\\n";
const char* const kInsensitive =
    "@CASE_INSENSITIVE\n@WORDTOEOL\nrem 2 -1 C\n@PAIR\ncomment 3 -1 endcomment M\n\" 4 -1 \"\n@LITERALCHAR\n^\n";

std::shared_ptr<const SyntaxDefinition> parse(const char* text)
{
    return ParseSyntaxText(text, "T.SYN").definition;
}

// "[start,end)" for each range; an open one ends in "...".
std::string shown(const std::vector<SyntaxRange>& list)
{
    std::string s;
    for (const SyntaxRange& r : list) s += "[" + std::to_string(r.start) + "," + (r.open ? "..." : std::to_string(r.end) + ")");
    return s;
}

class RangeTest : public ::testing::Test {
public:
    void SetUp() override { ResetProgramState(); }
    void load(const std::string& text, const char* def = kC, SyntaxOptions options = {})
    {
        test::LoadText(b, text);
        AttachSyntax(b, parse(def), options);
    }
    std::string ranges() { return shown(SyntaxOf(b)->ranges()); }
    std::string full()
    {
        const SyntaxWatcher& w = *SyntaxOf(b);
        return shown(ScanAllRanges(w.definition(), b.chunks, w.separators()));
    }
    void insert(Pos at, const std::string& s) { InsertText(b, at, s.data(), static_cast<std::int32_t>(s.size()), 1); }
    void erase(Pos at, int n) { DeleteText(b, at, n, 1); }
    void slicedScan(std::uint32_t seed);
    EditBuffer b;
};

// A line of many single-line pairs (quoted characters, one never closed)
// and comments is passed over a bounded number of times, not once per
// pair: the scan of a one-line text (minified code) stays linear.
TEST_F(RangeTest, AOneLineTextIsPassedOverABoundedNumberOfTimes)
{
    std::string line;
    for (int i = 0; i < 20000; ++i) line += "a='x';b=f('y');/* c */";
    line += "z='unclosed";
    for (int i = 0; i < 20000; ++i) line += "q;";
    test::LoadText(b, line);
    const auto def = parse(kC);
    const SeparatorTable sep = CurrentSeparators();
    RangeScanner scanner(*def, b.chunks, sep);
    std::vector<SyntaxRange> out;
    scanner.scan(0, kMaxTextLength, out);
    EXPECT_EQ(out.size(), 20000u);
    EXPECT_LE(scanner.bytesPassed(), 2 * line.size());
}

TEST_F(RangeTest, Examples)
{
    // A comment from line 3 to line 7, closed by its end word.
    load("a\nb\nx /* c\nd\ne\nf\n*/ y\nz");
    EXPECT_EQ(ranges(), "[6,19)");
    // A start word inside a one-line pair, or after a comment word, opens nothing.
    load("'/*' x\n// /* y\nq");
    EXPECT_EQ(ranges(), "");
    load("a /* \"b\n*/ \"c\nd\"");
    EXPECT_EQ(ranges(), "[2,10)[11,16)");
    // A definition without multi-line pairs keeps no list.
    load("/* x", "@PAIR\n/* 1 0 */\n");
    EXPECT_EQ(ranges(), "");
}

TEST_F(RangeTest, EditsKeepTheListOfAWholeScan)
{
    struct Case {
        const char* name;
        const char* text;
        std::function<void(RangeTest&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"typing /* runs to the end", "a\nb\nc", [](RangeTest& t) { t.insert(2, "/*"); }, "[2,..."},
        {"typing the end word closes it", "a /*\nb\nc d", [](RangeTest& t) { t.insert(8, "*/"); }, "[2,10)"},
        {"deleting the start word lets an inner one start", "/* x /* y\n*/ z /* w",
         [](RangeTest& t) { t.erase(0, 2); }, "[3,10)[13,..."},
        // The old fault: the string below stayed a range inside the new comment.
        {"/* above a multi-line string", "x\n\"s\nt\" */ u", [](RangeTest& t) { t.insert(0, "/*"); }, "[0,12)"},
        {"removing that /* brings the string back", "/*x\n\"s\nt\" */ u", [](RangeTest& t) { t.erase(0, 2); }, "[2,7)"},
        {"typing inside an unclosed comment", "q\n/* a\nb", [](RangeTest& t) { t.insert(6, "zz"); }, "[2,..."},
        {"an escaped end word", "\"a\nb\" c\"", [](RangeTest& t) { t.insert(4, "\\"); }, "[0,9)"},
        {"a self-overlapping end word", "[[ a ]] b ]]", [](RangeTest& t) { t.insert(5, "\\"); }, "[0,13)"},
    };
    for (const Case& c : cases) {
        load(c.text);
        c.edit(*this);
        EXPECT_EQ(ranges(), c.expected) << c.name;
        EXPECT_EQ(ranges(), full()) << c.name;
    }
}

TEST_F(RangeTest, CaseInsensitiveRangesOpenForAnyCase)
{
    load("x Comment a\nb EndComment y\ncomment z", kInsensitive);
    EXPECT_EQ(ranges(), "[2,24)[27,...");
    load("rem comment\nx", kInsensitive);
    EXPECT_EQ(ranges(), "");
}

// Random edits of texts made of the words that matter; after each edit the
// list kept up to date equals a whole scan.
void randomEdits(RangeTest& t, EditBuffer& b, const char* def, std::vector<std::string> pieces, std::uint32_t seed, int edits,
                 int initialPieces)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    std::string text;
    for (int i = 0; i < initialPieces; ++i) text += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
    test::LoadText(b, text);
    AttachSyntax(b, ParseSyntaxText(def, "T.SYN").definition);
    for (int i = 0; i < edits; ++i) {
        const Pos length = b.length();
        const int kind = pick(10);
        if (kind < 6 || length == 0) {
            std::string s;
            for (int k = pick(3) + 1; k > 0; --k) s += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
            InsertText(b, pick(length + 1), s.data(), static_cast<std::int32_t>(s.size()), 1);
        } else if (kind < 9) {
            DeleteText(b, pick(length), pick(6) + 1, 1);
        } else {
            const std::string s = pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
            const Pos at = pick(length);
            OverwriteText(b, at, s.data(), std::min<int>(length - at, pick(4)), static_cast<std::int32_t>(s.size()), 1);
        }
        const SyntaxWatcher& w = *SyntaxOf(b);
        const std::string expected = shown(ScanAllRanges(w.definition(), b.chunks, w.separators()));
        ASSERT_EQ(shown(w.ranges()), expected) << "seed " << seed << " edit " << i << " text:\n" << TextOf(b);
        ASSERT_EQ(w.ranges(), ScanAllRanges(w.definition(), b.chunks, w.separators()));
    }
}

TEST_F(RangeTest, RandomEditsMatchAWholeScan)
{
    const std::vector<std::string> c = {"/*", "*/", "\"", "\\", "//", "\n", "a", " ", "'", "[[", "]]", "]", "*", "/", "x\n"};
    for (std::uint32_t seed = 1; seed <= 4; ++seed) randomEdits(*this, b, kC, c, seed, 1500, 40);
}

TEST_F(RangeTest, RandomEditsMatchAWholeScanCaseInsensitive)
{
    const std::vector<std::string> ci = {"comment", "COMMENT", "endcomment", "EndComment", "rem", "REM", "^", "\"", "\n", " ",
                                         "x", "end"};
    for (std::uint32_t seed = 1; seed <= 4; ++seed) randomEdits(*this, b, kInsensitive, ci, seed, 1500, 40);
}

// Few line feeds: restarts come from range ends more than line starts.
TEST_F(RangeTest, RandomEditsOfLongLines)
{
    // No comment word either: it would end the line's ranges.
    const std::vector<std::string> c = {"/*", "*/", "\"", "\\", "a", " ", "'", "[[", "]]", "*", "/", "bc", "de", "fg"};
    for (std::uint32_t seed = 11; seed <= 13; ++seed) randomEdits(*this, b, kC, c, seed, 1500, 60);
}

TEST_F(RangeTest, RandomEditsOverSeveralChunks)
{
    const std::vector<std::string> c = {"/*", "*/", "\"", "\\", "//", "\n", "abcdefghij", "          ", "'", "[[", "]]"};
    randomEdits(*this, b, kC, c, 99, 600, 4000);
}

// A shell that keeps posted work until the test runs it.
class QueueShell : public test::RecordingShell {
public:
    std::deque<std::function<void()>> posted;
    void post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    bool runOne()
    {
        if (posted.empty()) return false;
        auto fn = std::move(posted.front());
        posted.pop_front();
        fn();
        return true;
    }
};

TEST_F(RangeTest, SlicedWholeScanTakesEditsMadeMeanwhile)
{
    for (std::uint32_t seed = 7; seed <= 10; ++seed) slicedScan(seed);
}

void RangeTest::slicedScan(std::uint32_t seed)
{
    QueueShell queue;
    test::ScopedShell scope(queue);
    std::mt19937 rng(seed);
    const std::vector<std::string> pieces = {"/*", "*/", "\"", "\n", "abc", " ", "//"};
    std::string text;
    for (int i = 0; i < 3000; ++i) text += pieces[rng() % pieces.size()];
    load(text, kC, SyntaxOptions{0, 300});
    EXPECT_TRUE(SyntaxOf(b)->scanPending());
    for (int round = 0; round < 200; ++round) {
        const std::string& s = pieces[rng() % pieces.size()];
        if (rng() % 2) insert(static_cast<Pos>(rng() % (b.length() + 1)), s);
        else erase(static_cast<Pos>(rng() % std::max<Pos>(b.length(), 1)), static_cast<int>(rng() % 4) + 1);
        queue.runOne();
    }
    while (queue.runOne()) {
    }
    EXPECT_FALSE(SyntaxOf(b)->scanPending());
    EXPECT_EQ(ranges(), full());
    // Edits after the scan are kept incrementally again.
    insert(0, "/*");
    EXPECT_EQ(ranges(), full());
}

// A big text is scanned in slices after loading. The slice that finds the
// comment of the window's first two lines repaints the window at once (it
// used to show line 2 as code until the whole text was scanned); slices
// that change nothing the window shows repaint nothing.
TEST_F(RangeTest, ASliceThatChangesTheVisibleRangesRepaintsTheWindow)
{
    QueueShell queue;
    test::ScopedShell scope(queue);
    test::RecordingHost host;
    b.host = &host;
    b.view.rows = 3;
    std::string text = "/* a\n*/ b\n";
    for (int i = 0; i < 2000; ++i) text += "x /* y */\n";
    load(text, kC, SyntaxOptions{0, 300});
    ASSERT_TRUE(SyntaxOf(b)->scanPending());
    host.clear();
    ASSERT_TRUE(queue.runOne());
    EXPECT_TRUE(SyntaxOf(b)->scanPending());
    EXPECT_EQ(ranges().substr(0, 7), "[0,7)[1");
    EXPECT_EQ(host.count("repaintAll"), 1);
    host.clear();
    ASSERT_TRUE(queue.runOne());
    EXPECT_EQ(host.count("repaintAll"), 0);
    while (queue.runOne()) {
    }
    EXPECT_EQ(ranges(), full());
    b.host = nullptr;
}

TEST_F(RangeTest, EmptiedBufferDropsItsBinding)
{
    load("/* a");
    ResetBuffer(b, 0);
    EXPECT_EQ(SyntaxOf(b), nullptr);
}

}  // namespace
}  // namespace tev
