// The real program on a private X server, for end-to-end tests: start it
// on files, find its windows, drive it with command-line tools (xdotool,
// xclip), wait for its end.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/documents/DocumentsTestSupport.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {

// Runs a command line with the test's display and returns its output
// (empty when it failed).
inline std::string run(const std::string& display, const std::string& command)
{
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        if (::pclose(p) != 0) out.clear();
    }
    return out;
}

// Waits for the child to end; -1 when it does not within the limit (the
// limit guards against a hang, it is not part of what is tested).
inline int waitForExit(pid_t pid, int limitSeconds)
{
    for (int i = 0; i < limitSeconds * 20; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

inline std::string firstLine(const std::string& s)
{
    return s.substr(0, s.find('\n'));
}

// Starts the program in dir (its settings in dir/home) on the files.
inline pid_t startProgram(const Xvfb& x, const TempDir& dir, const std::vector<std::string>& files)
{
    const std::string home = dir / "home";
    const std::string runtime = dir / "run";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(runtime.c_str(), 0700);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(dir.path().c_str());
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("TEV_HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("tev")};
        for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
        argv.push_back(nullptr);
        ::execv(TEV_BINARY, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The first window whose name matches the pattern, once there is one; ""
// when there is none within the limit.
inline std::string windowNamed(const Xvfb& x, const std::string& pattern, int limitSeconds = 60)
{
    return firstLine(run(x.display(), "timeout " + std::to_string(limitSeconds) + " xdotool search --sync --name '" +
                                          pattern + "'"));
}

// Waits until no visible window's name matches the pattern (a dialog has
// closed); false when one still does after the limit.
inline bool windowGone(const Xvfb& x, const std::string& pattern, int limitSeconds = 60)
{
    for (int i = 0; i < limitSeconds * 20; ++i) {
        if (run(x.display(), "xdotool search --onlyvisible --name '" + pattern + "'").empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Closes a dialog with Esc and waits until it is gone. Without a window
// manager, a dialog that is still being shown may take the focus back
// after the test gave it away, so a key sent at that moment goes to the
// window below: the key is sent again (to the dialog, focused anew) until
// the dialog goes or the limit passes. Esc never does more than close it.
inline bool closeWithEscape(const Xvfb& x, const std::string& window, const std::string& pattern, int limitSeconds = 60)
{
    for (int tries = 0; tries < 4; ++tries) {
        run(x.display(), "xdotool windowfocus --sync " + window);
        run(x.display(), "xdotool key Escape");
        if (windowGone(x, pattern, limitSeconds / 4)) return true;
    }
    return false;
}

// The window of a file, once it is shown; "" when it is not within a minute.
inline std::string windowOf(const Xvfb& x, const std::string& file)
{
    return firstLine(run(x.display(), "timeout 60 xdotool search --sync --name 'Tev - " + file + "$'"));
}

}  // namespace tev::test
