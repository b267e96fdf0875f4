// Column walks over the chunk chain against a byte-by-byte model, and the
// column anchor kept right by the store across random edits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/Geometry.h"
#include "core/LineColumns.h"
#include "core/TextStore.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

using test::LoadText;

// The model: the column of pos on the line starting at lineStart.
WideColumn modelColumn(const std::string& text, Pos lineStart, Pos pos, int tabSize)
{
    WideColumn column = 1;
    for (Pos p = lineStart; p < pos; ++p) column = text[static_cast<std::size_t>(p)] == '\t' ? TabStopAfter(column, tabSize) : column + 1;
    return column;
}

// The model: the byte whose columns take in target, or the line end.
LinePlace modelPlace(const std::string& text, Pos lineStart, WideColumn target, int tabSize)
{
    WideColumn column = 1;
    for (Pos p = lineStart;; ++p) {
        if (p == static_cast<Pos>(text.size()) || text[static_cast<std::size_t>(p)] == '\n') return LinePlace{p, column};
        const WideColumn next = text[static_cast<std::size_t>(p)] == '\t' ? TabStopAfter(column, tabSize) : column + 1;
        if (next > target) return LinePlace{p, column};
        column = next;
    }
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
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::mt19937 rng{20240611};
};

TEST_F(LineColumnsTest, WalksMatchTheModel)
{
    for (int round = 0; round < 6; ++round) {
        const int tabSize = pick(2, 16);
        const std::string text = randomText(60000);
        EditBuffer b;
        LoadText(b, text);
        ReadPoint p{b.chunks.head(), 0, 0};
        const auto len = static_cast<Pos>(text.size());
        for (int i = 0; i < 300; ++i) {
            const Pos pos = pick(0, len);
            const Pos start = modelLineStart(text, pos);
            const Pos end = modelLineEnd(text, pos);
            const WideColumn column = modelColumn(text, start, pos, tabSize);
            ASSERT_EQ(ColumnAt(b.chunks, p, LinePlace{start, 1}, pos, tabSize), column) << pos;
            EXPECT_GE(LineWidthBound(b.chunks, p, start, end, tabSize), modelColumn(text, start, end, tabSize));

            // From no anchor, from an anchor after pos and from one before it.
            const Pos other = pick(start, end);
            const ColumnAnchor anchor{start, other, modelColumn(text, start, other, tabSize), tabSize};
            for (const ColumnAnchor& a : {ColumnAnchor{}, anchor}) {
                ASSERT_EQ(ColumnOfPlace(b.chunks, p, start, a, pos, tabSize), column) << pos << " anchor " << a.pos;
                const WideColumn target = pick(1, 3) == 1 ? column + pick(-30, 30) : pick(1, 200000);
                const LinePlace want = modelPlace(text, start, std::max<WideColumn>(target, 1), tabSize);
                const LinePlace got = FindColumn(b.chunks, p, start, a, std::max<WideColumn>(target, 1), tabSize);
                ASSERT_EQ(got.pos, want.pos) << "target " << target << " anchor " << a.pos;
                ASSERT_EQ(got.column, want.column) << "target " << target;
            }
            // An anchor counted with another tab size serves no line.
            const ColumnAnchor stale{start, other, anchor.column + 1, tabSize == 16 ? 2 : tabSize + 1};
            ASSERT_EQ(ColumnOfPlace(b.chunks, p, start, stale, pos, tabSize), column);
        }
        EXPECT_TRUE(test::ChainIsSound(b));
    }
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
TEST_F(LineColumnsTest, AnchorStaysRightAcrossRandomEdits)
{
    gSettings.TabSize = 4;
    std::string model = randomText(40000);
    EditBuffer b;
    LoadText(b, model);
    auto randomBytes = [&] {
        std::string s;
        const int n = pick(0, 3) == 0 ? pick(1, 15000) : pick(1, 6);
        for (int i = 0; i < n; ++i) s += "ab\t\n"[pick(0, 9) < 6 ? 0 : pick(1, 3)];
        return s;
    };
    int anchored = 0;
    for (int step = 0; step < 3000; ++step) {
        const auto len = static_cast<Pos>(model.size());
        if (step % 3 == 0) {
            // The cursor somewhere, its column known: the anchor is set.
            GotoPosition(b, pick(0, len), false, true);
            ASSERT_EQ(b.cursorColumn, modelColumn(model, b.cursorLineStart, b.cursorPos, 4));
        }
        // Edits near the anchor as often as anywhere.
        const Pos near = std::clamp<Pos>(b.columnAnchor.pos + pick(-20, 20), 0, len);
        const Pos pos = pick(0, 1) ? near : pick(0, len);
        if (pick(0, 1) && len > 0) {
            const Pos at = std::min(pos, len - 1);
            const std::int32_t count = std::min(len - at, pick(1, 3) == 1 ? pick(1, 12000) : pick(1, 5));
            DeleteText(b, at, count, LineOfPosition(b, at));
            model.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
        } else {
            const std::string bytes = randomBytes();
            InsertText(b, pos, bytes.data(), static_cast<std::int32_t>(bytes.size()), LineOfPosition(b, pos));
            model.insert(static_cast<std::size_t>(pos), bytes);
        }
        anchored += b.columnAnchor.lineStart >= 0;
        ASSERT_TRUE(test::ColumnAnchorIsSound(b, model)) << "step " << step;
        if (step % 97 == 0) {
            ASSERT_EQ(TextOf(b), model);
            ASSERT_TRUE(test::ChainIsSound(b));
            ASSERT_TRUE(test::PositionsAreSound(b, model));
        }
    }
    EXPECT_GT(anchored, 1000);  // the anchor mostly survived the edits
}

}  // namespace
}  // namespace tev
