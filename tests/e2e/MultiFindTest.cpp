// A find across files in the real program on a private X server: the
// dialog from the menu, the Found text window, and Enter on a hit opens the
// file with the cursor at the hit's line and column (a byte typed there
// and saved shows where it stood).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/RealProgram.h"

namespace tev::test {
namespace {

TEST(MultiFindTest, EnterOnAHitOpensTheFileAtItsLineAndColumn)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "a.txt", "nothing here\n");
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src/x.c", "int a;\n\nint b = needle;\n");
    const pid_t pid = startProgram(x, dir, {"a.txt"});
    ASSERT_GT(pid, 0);
    const std::string a = windowNamed(x, "Tev - " + dir / "a.txt" + "$");
    ASSERT_FALSE(a.empty());

    run(x.display(), "xdotool windowfocus --sync " + a);
    run(x.display(), "xdotool key --delay 100 alt+i i f");  // Find > Files/Buffers > Find...
    ASSERT_FALSE(windowNamed(x, "^Find text in multiple files$").empty());
    run(x.display(), "xdotool key ctrl+a");
    run(x.display(), "xdotool type --delay 30 needle");
    run(x.display(), "xdotool key Tab ctrl+a");  // the masks
    run(x.display(), "xdotool type --delay 30 '*.c'");
    run(x.display(), "xdotool key Tab ctrl+a");  // the path
    run(x.display(), "xdotool type --delay 30 '" + dir / "src" + "'");
    run(x.display(), "xdotool key Return");
    const std::string found = windowNamed(x, "^Found text$");
    ASSERT_FALSE(found.empty());
    // The list fills in the program's own time, and Return on a list
    // without its hit yet does nothing: press it until the file opens (a
    // limit against a hang, not a matter of speed).
    std::string opened;
    for (int i = 0; i < 30 && opened.empty(); ++i) {
        run(x.display(), "xdotool windowfocus --sync " + found);
        run(x.display(), "xdotool key Return");
        opened = windowNamed(x, "Tev - " + dir / "src/x.c" + "$", 2);
    }
    ASSERT_FALSE(opened.empty());
    run(x.display(), "xdotool windowfocus --sync " + opened);
    run(x.display(), "xdotool type --delay 30 'Q'");
    run(x.display(), "xdotool key F2");
    const std::string expected = "int a;\n\nint b = Qneedle;\n";
    // The save happens in the program's own time: wait for it (a limit
    // against a hang, not a matter of speed).
    for (int i = 0; i < 200 && ReadFile(dir / "src/x.c") != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(dir / "src/x.c"), expected);

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace tev::test
