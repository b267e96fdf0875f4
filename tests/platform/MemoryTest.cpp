/*
 * Checks that TEV_AVAILABLE_MEMORY overrides the reported available memory, that a positive size
 * is reported without it, and how FormatByteSize prints sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Memory.h"

namespace tev {
namespace {

TEST(MemoryTest, AvailableMemoryFollowsTheOverrideAndSaysItsSize)
{
    ::setenv("TEV_AVAILABLE_MEMORY", "123456789", 1);
    EXPECT_EQ(AvailableMemoryBytes(), 123456789);
    ::unsetenv("TEV_AVAILABLE_MEMORY");
    EXPECT_GT(AvailableMemoryBytes(), 0);
    char text[32];
    EXPECT_STREQ(FormatByteSize(123456789, text), "124 MB");
    EXPECT_STREQ(FormatByteSize(2'236'000'000, text), "2.2 GB");
}

}  // namespace
}  // namespace tev
