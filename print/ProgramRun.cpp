/*
 * Runs a program found on PATH with posix_spawnp, without a shell. Its standard input is the given
 * descriptor or /dev/null. Its standard output and standard error both go to one unlinked
 * temporary file. The parent then waits for the child, polling when a timeout is set and killing
 * the child when the time runs out. Afterwards it reads the file back, capped near 1 MiB.
 */
#include "print/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tev {

namespace {

// An unlinked temporary file: the program's output lands there, so no pipe
// can fill up while we wait.
int scratchFile()
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tev-run-XXXXXX";
    // O_CLOEXEC keeps the file out of other children. The dup2 onto descriptors 1 and 2 still
    // gives it to this child.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::unlink(pattern.c_str());
    // The name is already removed, so the file disappears once the last descriptor closes.
    return fd;
}

}  // namespace

ProgramOutcome RunProgram(const std::vector<std::string>& argv, int input, int timeoutMs)
{
    ProgramOutcome r;
    // An empty argv returns started false, exitCode -1 and no error text.
    if (argv.empty()) return r;
    const int out = scratchFile();
    const int nullIn = input < 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    if (out < 0) {
        r.error = std::strerror(errno);
        if (nullIn >= 0) ::close(nullIn);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input >= 0 ? input : nullIn, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    // The child starts with the default SIGPIPE action, whatever ours is.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno.
    const int e = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (nullIn >= 0) ::close(nullIn);
    if (e != 0) {
        r.error = std::strerror(e);
        ::close(out);
        return r;
    }
    r.started = true;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // With timeoutMs 0, waitpid blocks and the deadline is never checked.
        const pid_t w = ::waitpid(pid, &status, timeoutMs > 0 ? WNOHANG : 0);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (w == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                // Setting -1 keeps exitCode at -1 for a killed child. A child ended by a signal
                // also keeps -1.
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    ::lseek(out, 0, SEEK_SET);
    // The child wrote through the shared file offset, so the offset is rewound before reading.
    char buffer[4096];
    ssize_t n;
    // The cap is checked before each read, so the output can pass 1,048,576 bytes by up to 4095.
    while (r.output.size() < (1 << 20) && (n = ::read(out, buffer, sizeof buffer)) > 0)
        r.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out);
    return r;
}

}  // namespace tev
