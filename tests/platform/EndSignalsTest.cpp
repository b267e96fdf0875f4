// The signals that end a session reach the main loop as bytes on a pipe:
// the process goes on after them, and each is read once.
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

#include "platform/EndSignals.h"

namespace tev {
namespace {

TEST(EndSignalsTest, EachEndingSignalWakesThePipeAndTheProcessGoesOn)
{
    const int fd = InstallEndSignals();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TakeEndSignal(fd), 0);  // nothing yet
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(s);
        ASSERT_EQ(::raise(s), 0);  // would end the process by default
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        EXPECT_EQ(TakeEndSignal(fd), s);
        EXPECT_EQ(TakeEndSignal(fd), 0);
    }
    RemoveEndSignals();
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace tev
