// The settings notebook, the toolbar and the help in the real program on a
// private X server: the tab size set in the notebook is in the profile
// after quitting, the toolbar's Save button saves, F1 opens the help.
#include <gtest/gtest.h>

#include <chrono>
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
namespace {

std::string run(const std::string& display, const std::string& command)
{
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        if (::pclose(p) != 0) out.clear();
    }
    return out.substr(0, out.find('\n'));
}

// -1 when the program does not end (a guard against a hang, not a measure).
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

pid_t startProgram(const Xvfb& x, const TempDir& dir, const std::vector<std::string>& files)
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

std::string windowNamed(const Xvfb& x, const std::string& pattern)
{
    return run(x.display(), "timeout 30 xdotool search --sync --name '" + pattern + "'");
}

// The TabSize field of the profile's Settings record: its first 4 bytes.
std::string storedTabSize(const std::string& profile)
{
    const std::string text = ReadFile(profile);
    const std::size_t at = text.find("\nYAX Settings ");
    return at == std::string::npos ? "" : text.substr(at + 14, 8);
}

TEST(SettingsE2eTest, NotebookToolbarAndHelpInTheRealProgram)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "a.txt", "hello\n");
    const pid_t pid = startProgram(x, dir, {"a.txt"});
    ASSERT_GT(pid, 0);
    const std::string w = windowNamed(x, "Tev - " + dir / "a.txt" + "$");
    ASSERT_FALSE(w.empty());

    // Settings from the menu bar; the Editor section's second page holds
    // the tab size, which gets the focus when its page is chosen.
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key alt+s");
    const std::string notebook = windowNamed(x, "^Settings$");
    ASSERT_FALSE(notebook.empty());
    run(x.display(), "xdotool windowfocus --sync " + notebook);
    run(x.display(), "xdotool key ctrl+Tab");
    run(x.display(), "xdotool key ctrl+a");
    run(x.display(), "xdotool type --delay 30 '4'");
    run(x.display(), "xdotool key Return");  // OK
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The toolbar's Save button (the third), below the menu bar.
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool type --delay 30 'Tev'");
    run(x.display(), "xdotool mousemove --window " + w + " 60 38 click 1");
    for (int i = 0; i < 100 && ReadFile(dir / "a.txt") != "Tevhello\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(dir / "a.txt"), "Tevhello\n");

    // F1 in the edit window: the help window.
    run(x.display(), "xdotool mousemove --window " + w + " 200 200");
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key F1");
    EXPECT_FALSE(windowNamed(x, "^Tev help$").empty());

    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key alt+x");  // Quit
    EXPECT_EQ(waitForExit(pid, 60), 0);
    EXPECT_EQ(storedTabSize(dir / "home/TEV.INI"), "04000000");
}

}  // namespace
}  // namespace tev::test
