// Runs a piece of a test in a child process as an unprivileged user, so
// that permission failures happen for real: root passes every permission
// check, so a test process running as root makes its child "nobody"
// (user and group 65534, no supplementary groups) first. A test process
// that is not root already meets its permissions, and the child stays
// that user. The child's result comes back as an exit status and text.
#pragma once

#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tev::test {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// True when the test may give files to another user (it runs as root).
inline bool CanChangeOwners()
{
    return ::geteuid() == 0;
}
// The user and group the child runs as.
inline uid_t UnprivilegedUid()
{
    return CanChangeOwners() ? kNobodyUid : ::geteuid();
}
inline gid_t UnprivilegedGid()
{
    return CanChangeOwners() ? kNobodyGid : ::getegid();
}

struct ChildResult {
    int status = -1;  // the body's return value; -1 when the child died or could not drop its rights
    std::string text;
};

// Forks; the child drops to the unprivileged user when `unprivileged`
// (else keeps the test's own rights), runs `body` and ends with its
// return value. `body` must not use GoogleTest assertions: they would
// report in the child.
inline ChildResult RunInChild(bool unprivileged, const std::function<int(std::string& text)>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string text;
        int status = -1;
        bool dropped = true;
        if (unprivileged && CanChangeOwners()) {
            dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobodyGid, kNobodyGid, kNobodyGid) == 0 &&
                      ::setresuid(kNobodyUid, kNobodyUid, kNobodyUid) == 0 && ::geteuid() == kNobodyUid;
            // Changing the user makes the process undumpable, which hands
            // its /proc/self to root; the program reads its umask there.
            if (dropped) ::prctl(PR_SET_DUMPABLE, 1);
        }
        if (dropped) status = body(text);
        else text = "could not become the unprivileged user";
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(pipeFds[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(status & 0xff);
    }
    ::close(pipeFds[1]);
    ChildResult result;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        result.text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tev::test
