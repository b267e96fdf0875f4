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
#include "tests/e2e/RealProgram.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {
namespace {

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
    ASSERT_TRUE(windowGone(x, "^Settings$"));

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
