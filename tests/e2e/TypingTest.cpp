// The editor as a user meets it: the real program on a private X server,
// files on its command line, keys typed into a window, saved with the Save
// key, the windows quit; the bytes on disk tell the result.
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

TEST(TypingTest, TypeSaveAndQuitInTheRealProgram)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    const std::string home = dir / "home";
    WriteFile(dir / "a.txt", "hello\n");
    WriteFile(dir / "b.txt", "second\n");

    const pid_t pid = startProgram(x, dir, {"a.txt", "b.txt"});
    ASSERT_GT(pid, 0);

    const std::string a = windowOf(x, dir / "a.txt");
    const std::string b = windowOf(x, dir / "b.txt");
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

// A minified file: one line of 3 MB. Ctrl-End reaches its end, typing
// there keeps its order, and so does typing after a step back.
TEST(TypingTest, EditTheEndOfALineOfMegabytes)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    std::string line;
    while (line.size() < 3000000) line += "var a=1;";
    WriteFile(dir / "min.js", line);
    const pid_t pid = startProgram(x, dir, {"min.js"});
    ASSERT_GT(pid, 0);
    const std::string w = windowOf(x, dir / "min.js");
    ASSERT_FALSE(w.empty());

    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key ctrl+End");
    run(x.display(), "xdotool type --delay 30 'xyz'");
    run(x.display(), "xdotool key Left Left");
    run(x.display(), "xdotool type --delay 30 'Q'");
    run(x.display(), "xdotool key F2");       // Save
    run(x.display(), "xdotool key alt+x");    // Quit

    EXPECT_EQ(waitForExit(pid, 60), 0);
    EXPECT_EQ(ReadFile(dir / "min.js"), line + "xQyz");
}

// Typing over a marked byte, stepping back to the start of the text and
// marking there (which moves nothing) leaves the typed byte in place: the
// empty block the typing left behind never turns into a block over it.
TEST(TypingTest, MarkingAtTheStartKeepsTheByteTypedOverABlock)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "c.txt", "line one\nline two\n");
    const pid_t pid = startProgram(x, dir, {"c.txt"});
    ASSERT_GT(pid, 0);
    const std::string w = windowOf(x, dir / "c.txt");
    ASSERT_FALSE(w.empty());

    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key ctrl+Home shift+Right");
    run(x.display(), "xdotool type --delay 30 'X'");
    run(x.display(), "xdotool key Left shift+Left");
    run(x.display(), "xdotool type --delay 30 '>'");
    run(x.display(), "xdotool key F2");       // Save
    run(x.display(), "xdotool key alt+x");    // Quit

    EXPECT_EQ(waitForExit(pid, 60), 0);
    EXPECT_EQ(ReadFile(dir / "c.txt"), ">Xine one\nline two\n");
}

// One editor per user: a second start hands its file to the first and
// exits at once; once the first is killed, the next start serves itself.
TEST(SingleInstanceTest, ASecondStartOpensItsFileInTheFirst)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "a.txt", "one\n");
    WriteFile(dir / "b.txt", "two\n");
    WriteFile(dir / "c.txt", "three\n");
    const pid_t first = startProgram(x, dir, {"a.txt"});
    ASSERT_FALSE(windowOf(x, dir / "a.txt").empty());

    const pid_t second = startProgram(x, dir, {"b.txt"});
    EXPECT_EQ(waitForExit(second, 10), 0);
    EXPECT_FALSE(windowOf(x, dir / "b.txt").empty());
    // Both windows belong to the first program.
    EXPECT_EQ(firstLine(run(x.display(), "xdotool search --name 'Tev - " + dir / "b.txt" + "$' getwindowpid")),
              std::to_string(first));

    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    const pid_t third = startProgram(x, dir, {"c.txt"});
    ASSERT_FALSE(windowOf(x, dir / "c.txt").empty());
    EXPECT_EQ(firstLine(run(x.display(), "xdotool search --name 'Tev - " + dir / "c.txt" + "$' getwindowpid")),
              std::to_string(third));
    ::kill(third, SIGKILL);
    ::waitpid(third, nullptr, 0);
}

}  // namespace
}  // namespace tev::test
