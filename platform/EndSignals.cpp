/*
 * Turns end signals into bytes on a self-pipe: InstallEndSignals makes the non-blocking pipe and
 * the handlers once, each handler writes its signal number, and TakeEndSignal drains the read end.
 */
#include "platform/EndSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tev {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int gPipe[2] = {-1, -1};

void onEndSignal(int signal)
{
    // errno is restored so the write never alters what the interrupted code sees.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up: the byte may be dropped.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int InstallEndSignals()
{
    if (gPipe[0] >= 0) return gPipe[0];
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kEndSignals) ::sigaction(s, &action, nullptr);
    return gPipe[0];
}

int TakeEndSignal(int readFd)
{
    int last = 0;
    unsigned char buf[16];
    for (;;) {
        const ssize_t n = ::read(readFd, buf, sizeof buf);
        if (n > 0) {
            // Only the last byte counts: SIGINT then SIGTERM pending gives SIGTERM's number;
            // EAGAIN on the emptied non-blocking pipe ends the loop.
            last = buf[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return last;
    }
}

void RemoveEndSignals()
{
    if (gPipe[0] < 0) return;
    // Defaults come back before the pipe is closed, so a later signal no longer reaches the
    // handler once the descriptors are gone.
    for (const int s : kEndSignals) std::signal(s, SIG_DFL);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace tev
