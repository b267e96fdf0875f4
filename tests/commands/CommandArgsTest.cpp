/*
 * Checks the byte layout of command arguments and how they are read back. CommandArgs builds items
 * as a four-byte little-endian length followed by that many bytes; a text item includes its
 * terminating NUL. ArgReader takes the items in order, returning an empty optional when an item
 * does not fit or has the wrong size. After the first failure the reader stays failed and no
 * longer reports being at the end.
 */
#include <gtest/gtest.h>

#include "commands/CommandArgs.h"

namespace tev {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(CommandArgs, ReadsBackWhatWasBuilt)
{
    // An empty text is still an item: a length of 1 and its NUL.
    const CommandArgs args = CommandArgs().addText("find me").addText("").addInt32(-12).addInt16(850);
    ArgReader r(args);
    EXPECT_EQ(r.text(), "find me");
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.int32(), -12);
    EXPECT_EQ(r.int16(), 850);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.item().has_value());
}

TEST(CommandArgs, LayoutIsLengthThenBytes)
{
    // Little-endian lengths; a text carries its NUL.
    EXPECT_EQ(CommandArgs().addText("ab").bytes(), (Bytes{3, 0, 0, 0, 'a', 'b', 0}));
    // 0x01020304 is stored with its lowest byte first.
    EXPECT_EQ(CommandArgs().addInt32(0x01020304).bytes(), (Bytes{4, 0, 0, 0, 4, 3, 2, 1}));
    // -2 as a 16-bit two's complement value is FE FF.
    EXPECT_EQ(CommandArgs().addInt16(-2).bytes(), (Bytes{2, 0, 0, 0, 0xFE, 0xFF}));
}

struct BadBlock {
    const char* name;
    Bytes block;
    int read;  // 0 item, 1 text, 2 int32, 3 int16
};

class MalformedArgs : public ::testing::TestWithParam<BadBlock> {};

TEST_P(MalformedArgs, FailWithoutReadingPastTheBlock)
{
    const BadBlock& c = GetParam();
    // A copy of exactly the block's size: reading past it is caught by the
    // address sanitizer build.
    const Bytes exact(c.block);
    // The reader gets a span over exactly the block's bytes, so any read past its end falls
    // outside the allocation.
    ArgReader r(std::span<const unsigned char>(exact.data(), exact.size()));
    bool ok = true;
    switch (c.read) {
    case 0: ok = r.item().has_value(); break;
    case 1: ok = r.text().has_value(); break;
    case 2: ok = r.int32().has_value(); break;
    case 3: ok = r.int16().has_value(); break;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.failed());
    // A failed reader stays failed.
    EXPECT_FALSE(r.item().has_value());
    EXPECT_FALSE(r.atEnd());
}

// EmptyTextItem fails because a length of 0 leaves no room for the NUL a text needs. Int32FromText
// fails because the item's length of 3 is not the 4 an int32 needs.
const BadBlock kBlocksMalformedArgsCases[] = {BadBlock{"Empty", {}, 0}, BadBlock{"ShortLength", {3, 0, 0}, 0},
                      BadBlock{"LengthPastEnd", {5, 0, 0, 0, 'a', 'b'}, 0},
                      BadBlock{"HugeLength", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0},
                      BadBlock{"NegativeLength", {0xFE, 0xFF, 0xFF, 0x7F, 'a'}, 0},
                      BadBlock{"TextWithoutNul", {2, 0, 0, 0, 'a', 'b'}, 1}, BadBlock{"EmptyTextItem", {0, 0, 0, 0}, 1},
                      BadBlock{"Int32TooShort", {2, 0, 0, 0, 1, 2}, 2}, BadBlock{"Int32TooLong", {5, 0, 0, 0, 1, 2, 3, 4, 5}, 2},
                      BadBlock{"Int16TooLong", {4, 0, 0, 0, 1, 2, 3, 4}, 3},
                      BadBlock{"Int32FromText", {3, 0, 0, 0, 'a', 'b', 0}, 2}};
INSTANTIATE_TEST_SUITE_P(
    Blocks, MalformedArgs,
    ::testing::ValuesIn(kBlocksMalformedArgsCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandArgs, TextStopsAtItsFirstNul)
{
    const Bytes block{5, 0, 0, 0, 'a', 0, 'b', 'c', 0};
    ArgReader r(block);
    // The item's length of 5 covers a, a NUL, b, c and a NUL: the text ends at the first NUL, and
    // the rest of the item is skipped, so the reader is then at the end.
    EXPECT_EQ(r.text(), "a");
    EXPECT_TRUE(r.atEnd());
}

}  // namespace
}  // namespace tev
