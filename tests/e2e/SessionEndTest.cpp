// What only the window shows: the end of a session from outside (SIGTERM
// while typing is unsaved keeps that text, and the next start offers it
// back), a file changed by another program while it is open, and a
// second start with -R.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/documents/DocumentsTestSupport.h"
#include "tests/e2e/RealProgram.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {
namespace {

// True once the condition holds; false after the limit.
bool eventually(const std::function<bool()>& condition, int limitSeconds = 60)
{
    for (int i = 0; i < limitSeconds * 20; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(SessionEndTest, TypingSurvivesSigtermAndIsOfferedAtTheNextStart)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    const std::string home = dir / "home";
    WriteFile(dir / "a.txt", "hello\n");

    const pid_t first = startProgram(x, dir, {"a.txt"});
    ASSERT_GT(first, 0);
    const std::string w = windowOf(x, dir / "a.txt");
    ASSERT_FALSE(w.empty());
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool type --delay 30 'Tev'");
    // A dialog that opens after the typing shows that the typing was taken;
    // the session ends with the dialog open.
    run(x.display(), "xdotool key ctrl+a");
    ASSERT_FALSE(windowNamed(x, "ASCII table").empty());

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(waitForExit(first, 60), 0);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "hello\n");  // nothing was saved over it
    EXPECT_TRUE(std::filesystem::exists(home + "/TEV.INI"));  // the settings were written

    // The next start asks; Recover (the default button) brings the text back.
    const pid_t second = startProgram(x, dir, {});
    ASSERT_GT(second, 0);
    const std::string question = windowNamed(x, "Recover unsaved text");
    ASSERT_FALSE(question.empty());
    run(x.display(), "xdotool windowfocus --sync " + question);
    run(x.display(), "xdotool key Return");
    const std::string recovered = windowOf(x, dir / "a.txt");
    ASSERT_FALSE(recovered.empty());
    run(x.display(), "xdotool windowfocus --sync " + recovered);
    run(x.display(), "xdotool key F2");  // Save
    EXPECT_TRUE(eventually([&] { return ReadFile(dir / "a.txt") == "Tevhello\n"; })) << ReadFile(dir / "a.txt");
    ASSERT_EQ(::kill(second, SIGTERM), 0);
    EXPECT_EQ(waitForExit(second, 60), 0);
    // Saved: nothing is left to offer (autosaves lie in TEV_HOME).
    for (const std::string& f : FileNames(home)) EXPECT_EQ(f.find(".ASV"), std::string::npos) << f;
}

TEST(OutsideChangeTest, AChangedFileIsToldAndNotOverwrittenUnasked)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "a.txt", "one\n");
    const pid_t pid = startProgram(x, dir, {"a.txt"});
    ASSERT_GT(pid, 0);
    const std::string w = windowOf(x, dir / "a.txt");
    ASSERT_FALSE(w.empty());
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool type --delay 30 'Tev'");
    run(x.display(), "xdotool key ctrl+a");  // taken once the dialog shows
    const std::string table = windowNamed(x, "ASCII table");
    ASSERT_FALSE(table.empty());
    ASSERT_TRUE(closeWithEscape(x, table, "ASCII table"));

    // Another program writes the file: the window says so; Keep mine is
    // the default.
    WriteFile(dir / "a.txt", "their version\n");
    const std::string told = windowNamed(x, "^File changed on disk$");
    ASSERT_FALSE(told.empty());
    run(x.display(), "xdotool windowfocus --sync " + told);
    run(x.display(), "xdotool key Return");
    ASSERT_TRUE(windowGone(x, "^File changed on disk$"));
    // The save asks before it overwrites their version; Yes does.
    run(x.display(), "xdotool windowfocus --sync " + w);
    run(x.display(), "xdotool key F2");
    const std::string asked = windowNamed(x, "^File changed on disk$");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(ReadFile(dir / "a.txt"), "their version\n");
    run(x.display(), "xdotool windowfocus --sync " + asked);
    run(x.display(), "xdotool key Return");
    EXPECT_TRUE(eventually([&] { return ReadFile(dir / "a.txt") == "Tevone\n"; })) << ReadFile(dir / "a.txt");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

TEST(ReadOnlyHandOverTest, MinusRAppliesToItsOwnFilesOnly)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    WriteFile(dir / "a.txt", "one\n");
    WriteFile(dir / "b.txt", "two\n");
    const pid_t first = startProgram(x, dir, {"a.txt"});
    ASSERT_GT(first, 0);
    const std::string a = windowOf(x, dir / "a.txt");
    ASSERT_FALSE(a.empty());
    run(x.display(), "xdotool windowfocus --sync " + a);
    run(x.display(), "xdotool type --delay 30 'Tev'");

    const pid_t second = startProgram(x, dir, {"-R", "b.txt"});
    EXPECT_EQ(waitForExit(second, 30), 0);
    const std::string b = windowOf(x, dir / "b.txt");
    ASSERT_FALSE(b.empty());
    // b.txt is read-only: typing and saving change nothing.
    run(x.display(), "xdotool windowfocus --sync " + b);
    run(x.display(), "xdotool type --delay 30 'X'");
    run(x.display(), "xdotool key F2");
    // a.txt is not: its edits are saved.
    run(x.display(), "xdotool windowfocus --sync " + a);
    run(x.display(), "xdotool key F2");
    EXPECT_TRUE(eventually([&] { return ReadFile(dir / "a.txt") == "Tevone\n"; })) << ReadFile(dir / "a.txt");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "two\n");
    ::kill(first, SIGTERM);
    EXPECT_EQ(waitForExit(first, 60), 0);
}

}  // namespace
}  // namespace tev::test
