// Column walks over the chunk chain against a byte-by-byte model, and the
// column anchor kept right by the store across random edits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/Geometry.h"
#include "text/LineColumns.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RandomSteps.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

using test::LoadText;

// The model's character at p: its bytes and columns (a tab not included).
// In a UTF-8 text a valid sequence is one character; any other byte is one.
int modelCharacter(const std::string& text, Pos p, bool utf8, WideColumn& columns)
{
    columns = 1;
    if (!utf8) return 1;
    char32_t code = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int n = Utf8SequenceAt(bytes + p, text.size() - static_cast<std::size_t>(p), &code);
    if (n == 0) return 1;
    columns = CharColumns(code);
    return n;
}

// The model: the column of pos on the line starting at lineStart (a place
// inside a character has the column of the character's start).
WideColumn modelColumn(const std::string& text, Pos lineStart, Pos pos, ColumnRules rules)
{
    WideColumn column = 1;
    for (Pos p = lineStart; p < pos;) {
        if (text[static_cast<std::size_t>(p)] == '\t') {
            column = TabStopAfter(column, rules.tabSize);
            ++p;
            continue;
        }
        WideColumn w = 1;
        const int n = modelCharacter(text, p, rules.utf8, w);
        if (p + n > pos) break;
        column += w;
        p += n;
    }
    return column;
}

// The model: the character whose columns take in target, or the line end.
LinePlace modelPlace(const std::string& text, Pos lineStart, WideColumn target, ColumnRules rules)
{
    WideColumn column = 1;
    for (Pos p = lineStart;;) {
        if (p == static_cast<Pos>(text.size()) || text[static_cast<std::size_t>(p)] == '\n') return LinePlace{p, column};
        WideColumn w = 1;
        const int n = text[static_cast<std::size_t>(p)] == '\t' ? 1 : modelCharacter(text, p, rules.utf8, w);
        const WideColumn next = text[static_cast<std::size_t>(p)] == '\t' ? TabStopAfter(column, rules.tabSize) : column + w;
        if (next > target) return LinePlace{p, column};
        column = next;
        p += n;
    }
}

// Whether pos starts a character of the model.
bool modelCharacterStart(const std::string& text, Pos lineStart, Pos pos, bool utf8)
{
    if (!utf8) return true;
    Pos p = lineStart;
    WideColumn w = 1;
    while (p < pos) p += text[static_cast<std::size_t>(p)] == '\t' ? 1 : modelCharacter(text, p, true, w);
    return p == pos;
}

Pos modelLineStart(const std::string& text, Pos pos)
{
    while (pos > 0 && text[static_cast<std::size_t>(pos - 1)] != '\n') --pos;
    return pos;
}

Pos modelLineEnd(const std::string& text, Pos pos)
{
    const std::size_t lf = text.find('\n', static_cast<std::size_t>(pos));
    return lf == std::string::npos ? static_cast<Pos>(text.size()) : static_cast<Pos>(lf);
}

class LineColumnsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Long lines whose tabs and line feeds are sparse: some chunks hold
    // neither, some only one of them.
    std::string randomText(int bytes)
    {
        std::string s;
        while (static_cast<int>(s.size()) < bytes) {
            const int run = pick(0, 3) == 0 ? pick(5000, 25000) : pick(0, 40);
            s.append(static_cast<std::size_t>(run), static_cast<char>('a' + pick(0, 25)));
            const int kind = pick(0, 9);
            s += kind < 6 ? '\t' : kind < 8 ? '\n' : 'z';
        }
        return s;
    }
    // Runs of ASCII (some long) and of characters of 2 to 4 bytes, wide
    // ones, bytes outside any sequence and cut sequences; tabs and line
    // feeds between them.
    std::string randomUtf8Text(int bytes)
    {
        static const char* const pieces[] = {"\xC3\xA9", "\xD0\x9F", "\xE2\x86\x92", "\xE4\xB8\xAD",
                                             "\xF0\x9F\x98\x80", "\xF0\x90\x8D\x88", "\xFF", "\x80",
                                             "\xE2\x86", "\xF0\x9F\x98", "\xC0\xAF", "\xED\xA0\x80"};
        std::string s;
        while (static_cast<int>(s.size()) < bytes) {
            if (pick(0, 4) == 0) {
                s.append(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(5000, 25000) : pick(0, 40)),
                         static_cast<char>('a' + pick(0, 25)));
            } else {
                const int run = pick(0, 3) == 0 ? pick(2000, 8000) : pick(0, 30);
                for (int i = 0; i < run; ++i) s += pick(0, 2) == 0 ? std::string(1, 'x') : pieces[pick(0, 11)];
            }
            // Fewer tabs than in randomText: chunks without any take the
            // walk's per-chunk notes.
            const int kind = pick(0, 9);
            s += kind < 3 ? '\t' : kind < 6 ? ' ' : kind < 8 ? '\n' : 'z';
        }
        return s;
    }
    void checkWalks(const std::string& text, ColumnRules rules, int probes);
    void checkAnchorAcrossEdits(bool utf8);
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::mt19937 rng{20240611};
};

// Walks against the model for the rules, with anchors before and after
// the place asked for.
void LineColumnsTest::checkWalks(const std::string& text, ColumnRules rules, int probes)
{
    EditBuffer b;
    LoadText(b, text);
    ReadPoint p{b.chunks.head(), 0, 0};
    const auto len = static_cast<Pos>(text.size());
    const int tabSize = rules.tabSize;
    for (int i = 0; i < probes; ++i) {
        const Pos pos = pick(0, len);
        const Pos start = modelLineStart(text, pos);
        const Pos end = modelLineEnd(text, pos);
        const WideColumn column = modelColumn(text, start, pos, rules);
        ASSERT_EQ(ColumnAt(b.chunks, p, LinePlace{start, 1}, pos, rules), column) << pos;
        EXPECT_GE(LineWidthBound(b.chunks, p, start, end, tabSize), modelColumn(text, start, end, rules));

        // From no anchor, from an anchor after pos and from one before it
        // (anchors stand on character starts).
        Pos other = pick(start, end);
        while (!modelCharacterStart(text, start, other, rules.utf8)) --other;
        const ColumnAnchor anchor{start, other, modelColumn(text, start, other, rules), tabSize, rules.utf8};
        for (const ColumnAnchor& a : {ColumnAnchor{}, anchor}) {
            ASSERT_EQ(ColumnOfPlace(b.chunks, p, start, a, pos, rules), column) << pos << " anchor " << a.pos;
            const WideColumn target = pick(1, 3) == 1 ? column + pick(-30, 30) : pick(1, 200000);
            const LinePlace want = modelPlace(text, start, std::max<WideColumn>(target, 1), rules);
            const LinePlace got = FindColumn(b.chunks, p, start, a, std::max<WideColumn>(target, 1), rules);
            ASSERT_EQ(got.pos, want.pos) << "target " << target << " anchor " << a.pos;
            ASSERT_EQ(got.column, want.column) << "target " << target;
        }
        // An anchor counted by other rules serves no line.
        const ColumnAnchor otherTabs{start, other, anchor.column + 1, tabSize == 16 ? 2 : tabSize + 1, rules.utf8};
        ASSERT_EQ(ColumnOfPlace(b.chunks, p, start, otherTabs, pos, rules), column);
        const ColumnAnchor otherMode{start, other, anchor.column + 1, tabSize, !rules.utf8};
        ASSERT_EQ(ColumnOfPlace(b.chunks, p, start, otherMode, pos, rules), column);
    }
    EXPECT_TRUE(test::ChainIsSound(b));
}

TEST_F(LineColumnsTest, WalksMatchTheModel)
{
    for (int round = 0; round < 6; ++round)
        checkWalks(randomText(60000), ColumnRules{pick(2, 16), false}, test::RandomSteps(300));
}

// UTF-8 text of every length of sequence, wide characters and bytes outside
// any sequence, mostly in long lines; some chunks hold only ASCII, and
// sequences straddle chunk ends. The single-byte rules over the same text
// count bytes.
TEST_F(LineColumnsTest, Utf8WalksMatchTheModel)
{
    for (int round = 0; round < 8; ++round) {
        const std::string text = randomUtf8Text(60000);
        checkWalks(text, ColumnRules{pick(2, 16), true}, test::RandomSteps(300));
        if (round % 4 == 0) checkWalks(text, ColumnRules{pick(2, 16), false}, test::RandomSteps(100));
    }
}

// The per-chunk notes of UTF-8 walks follow every kind of change of a
// chunk's bytes: bytes in, bytes out, and bytes written over in place.
TEST_F(LineColumnsTest, Utf8WalkNotesFollowEdits)
{
    std::string model;
    while (model.size() < 35000) model += model.size() % 7 == 0 ? "\xD0\x9F\xD1\x80\t\xD0\xB8 " : "\xC3\xA9 ";
    EditBuffer b;
    LoadText(b, model);
    ReadPoint p{b.chunks.head(), 0, 0};
    // Each with two tab sizes: a note counted with one does not serve the other.
    auto check = [&](const char* what) {
        for (const ColumnRules rules : {ColumnRules{8, true}, ColumnRules{3, true}}) {
            const auto len = static_cast<Pos>(model.size());
            ASSERT_EQ(ColumnAt(b.chunks, p, LinePlace{0, 1}, len, rules), modelColumn(model, 0, len, rules)) << what;
            const LinePlace want = modelPlace(model, 0, 12345, rules);
            const LinePlace got = FindColumn(b.chunks, p, 0, ColumnAnchor{}, 12345, rules);
            ASSERT_EQ(got.pos, want.pos) << what;
            ASSERT_EQ(got.column, want.column) << what;
        }
    };
    check("loaded");
    DeleteText(b, 15000, 10, 1);  // room in the chunk, so that the insert stays in it
    model.erase(15000, 10);
    check("deleted");
    InsertText(b, 15000, "\xE4\xB8\xAD\xE4\xB8\xAD" "abc", 9, 1);
    model.insert(15000, "\xE4\xB8\xAD\xE4\xB8\xAD" "abc");
    check("inserted");
    WriteOverInChunk(b.chunks, 0, 100, reinterpret_cast<const unsigned char*>("\xE4\xB8\xAD"), 3);
    model.replace(100, 3, "\xE4\xB8\xAD");
    check("written over");
    ASSERT_EQ(TextOf(b), model);
    EXPECT_TRUE(test::ChainIsSound(b));
}

// An anchor left inside a character by an edit after it (the edit
// completed a sequence across it) is not used.
TEST_F(LineColumnsTest, Utf8AnchorInsideACharacterIsNotUsed)
{
    const std::string text = "ab\xE4\xB8\xAD" "cd";
    EditBuffer b;
    LoadText(b, text);
    ReadPoint p{b.chunks.head(), 0, 0};
    const ColumnRules rules{8, true};
    const ColumnAnchor inside{0, 3, 3, 8, true};  // as if "ab\xE4" had been counted
    EXPECT_EQ(ColumnOfPlace(b.chunks, p, 0, inside, 6, rules), 6);
    EXPECT_EQ(FindColumn(b.chunks, p, 0, inside, 5, rules).pos, 5);
    EXPECT_EQ(ColumnOfPlace(b.chunks, p, 0, ColumnAnchor{}, 4, rules), 3);  // inside the wide one: its start
}

TEST_F(LineColumnsTest, TabSearchAndWidthsSkipWholeChunks)
{
    std::string text(35000, 'w');
    text[3] = text[25000] = '\t';
    EditBuffer b;
    LoadText(b, text);
    ReadPoint p{b.chunks.head(), 0, 0};
    EXPECT_EQ(FindTabBackward(b.chunks, p, 0, 35000), 25000);
    EXPECT_EQ(FindTabBackward(b.chunks, p, 0, 25000), 3);
    EXPECT_EQ(FindTabBackward(b.chunks, p, 4, 25000), -1);
    EXPECT_EQ(FindTabBackward(b.chunks, p, 0, 3), -1);
    // Exact without tabs, each tab counted as a whole stop otherwise.
    EXPECT_EQ(LineWidthBound(b.chunks, p, 5, 24000, 8), 24000 - 5 + 1);
    EXPECT_EQ(LineWidthBound(b.chunks, p, 0, 35000, 8), 35000 + 2 * 7 + 1);
}

// The store keeps the anchor naming the true column of its place across
// every kind of edit: before its line, on its line before and after it,
// across its line's start, with line feeds and tabs inserted and removed.
void LineColumnsTest::checkAnchorAcrossEdits(bool utf8)
{
    gSettings.TabSize = 4;
    std::string model = utf8 ? randomUtf8Text(40000) : randomText(40000);
    EditBuffer b;
    LoadText(b, model);
    b.utf8 = utf8;
    auto randomBytes = [&] {
        std::string s;
        const int n = pick(0, 3) == 0 ? pick(1, 15000) : pick(1, 6);
        // In a UTF-8 text also pieces of sequences, so that edits complete
        // and cut characters around the anchor.
        for (int i = 0; i < n; ++i) {
            if (utf8 && pick(0, 2) == 0) s += "\xE4\xB8\xAD\xC3\xA9\x80"[pick(0, 5)];
            else if (utf8) s += "ab\t\n"[pick(0, 19) < 17 ? pick(0, 1) : pick(2, 3)];
            else s += "ab\t\n"[pick(0, 9) < 6 ? 0 : pick(1, 3)];
        }
        return s;
    };
    int anchored = 0;
    const int steps = test::RandomSteps(3000);
    for (int step = 0; step < steps; ++step) {
        const auto len = static_cast<Pos>(model.size());
        if (step % 3 == 0) {
            // The cursor somewhere, its column known: the anchor is set.
            GotoPosition(b, pick(0, len), false, true);
            ASSERT_EQ(b.cursor.column, modelColumn(model, b.cursor.lineStart, b.cursor.pos, ColumnRules{4, utf8}));
        }
        // Edits near the anchor as often as anywhere.
        const Pos near = std::clamp<Pos>(b.cursor.columnAnchor.pos + pick(-20, 20), 0, len);
        const Pos pos = pick(0, 1) ? near : pick(0, len);
        if (utf8) {
            ReadPoint p{b.chunks.head(), 0, 0};
            const Pos start = modelLineStart(model, pos);
            (void)ColumnAt(b.chunks, p, LinePlace{start, 1}, modelLineEnd(model, pos), ColumnRules{4, true});
        }
        if (pick(0, 1) && len > 0) {
            const Pos at = std::min(pos, len - 1);
            const Pos count = std::min<Pos>(len - at, pick(1, 3) == 1 ? pick(1, 12000) : pick(1, 5));
            DeleteText(b, at, count, LineOfPosition(b, at));
            model.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
        } else {
            const std::string bytes = randomBytes();
            InsertText(b, pos, bytes.data(), static_cast<std::int32_t>(bytes.size()), LineOfPosition(b, pos));
            model.insert(static_cast<std::size_t>(pos), bytes);
        }
        anchored += b.cursor.columnAnchor.lineStart >= 0;
        ASSERT_TRUE(test::ColumnAnchorIsSound(b, model)) << "step " << step;
        if (utf8 && step % 5 == 0) {
            // The edited line walked afresh (as before the edit): the chunks'
            // walk notes follow the edits.
            const Pos at = std::min<Pos>(pos, static_cast<Pos>(model.size()));
            const Pos start = modelLineStart(model, at);
            const Pos end = modelLineEnd(model, at);
            ReadPoint p{b.chunks.head(), 0, 0};
            ASSERT_EQ(ColumnAt(b.chunks, p, LinePlace{start, 1}, end, ColumnRules{4, true}),
                      modelColumn(model, start, end, ColumnRules{4, true}))
                << "step " << step;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(TextOf(b), model);
            ASSERT_TRUE(test::ChainIsSound(b));
            ASSERT_TRUE(test::PositionsAreSound(b, model));
        }
    }
    EXPECT_GT(anchored, steps / 3);  // the anchor mostly survived the edits
}

TEST_F(LineColumnsTest, AnchorStaysRightAcrossRandomEdits)
{
    checkAnchorAcrossEdits(false);
}

TEST_F(LineColumnsTest, Utf8AnchorStaysRightAcrossRandomEdits)
{
    checkAnchorAcrossEdits(true);
}

}  // namespace
}  // namespace tev
