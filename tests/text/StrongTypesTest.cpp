// Positions, lines and line counts that travel side by side are of
// distinct kinds: a swapped call does not compile.
#include <gtest/gtest.h>

#include <type_traits>

#include "text/BufferState.h"
#include "text/BufferWatcher.h"

namespace tev {
namespace {

template <class... Args>
concept RepaintChangeTakes = requires(RepaintRequest& r, Args... args) { r.addChange(args...); };

static_assert(RepaintChangeTakes<TextLine, TextPos, LineDelta>);
static_assert(!RepaintChangeTakes<TextPos, TextLine, LineDelta>);
static_assert(!RepaintChangeTakes<TextLine, LineDelta, TextPos>);
static_assert(!RepaintChangeTakes<std::int32_t, std::int32_t, std::int32_t>);
static_assert(!std::is_convertible_v<TextLine, TextPos>);
static_assert(!std::is_convertible_v<std::int32_t, TextLine>);
static_assert(!std::is_constructible_v<BufferChange, TextLine, TextPos>);

TEST(StrongTypesTest, KeepTheirValueAndOrder)
{
    EXPECT_EQ((TextLine(3) + TextLine(4)).value, 7);
    EXPECT_EQ((-LineDelta(2)).value, -2);
    EXPECT_LT(TextPos(1), TextPos(2));
    EXPECT_EQ(TextPos(5), TextPos(5));
}

}  // namespace
}  // namespace tev
