// The editor as a user meets it: the real program on a private X server,
// two files on its command line, keys typed into one window, saved with
// the Save key, both windows quit; the bytes on disk tell the result.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/documents/DocumentsTestSupport.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {
namespace {

// Runs a command line with the test's display and returns its output
// (empty when it failed).
std::string run(const std::string& display, const std::string& command)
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
int waitForExit(pid_t pid, int limitSeconds)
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

std::string firstLine(const std::string& s)
{
    return s.substr(0, s.find('\n'));
}

TEST(TypingTest, TypeSaveAndQuitInTheRealProgram)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    const std::string home = dir / "home";
    const std::string runtime = dir / "run";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(runtime.c_str(), 0700);
    WriteFile(dir / "a.txt", "hello\n");
    WriteFile(dir / "b.txt", "second\n");

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(dir.path().c_str());
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("TEV_HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::execl(TEV_BINARY, "tev", "a.txt", "b.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);

    const std::string a = firstLine(run(x.display(), "timeout 60 xdotool search --sync --name 'Tev - " + (dir / "a.txt") + "$'"));
    const std::string b = firstLine(run(x.display(), "timeout 60 xdotool search --sync --name 'Tev - " + (dir / "b.txt") + "$'"));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());

    run(x.display(), "xdotool windowfocus --sync " + a);
    run(x.display(), "xdotool type --delay 30 'Tev'");
    run(x.display(), "xdotool key F2");       // Save
    run(x.display(), "xdotool key alt+x");    // Quit: this window closes
    run(x.display(), "xdotool windowfocus --sync " + b);
    run(x.display(), "xdotool key alt+x");    // the last window: the program ends

    EXPECT_EQ(waitForExit(pid, 60), 0);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "Tevhello\n");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "second\n");
    // The settings were written back at the end; no autosave file is left.
    EXPECT_EQ(FileNames(home), std::vector<std::string>{"TEV.INI"});
}

}  // namespace
}  // namespace tev::test
