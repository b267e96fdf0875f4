// Blocks and the mouse in the real program: a click places the cursor, a
// drag marks lines that go to the CLIPBOARD and PRIMARY selections and are
// pasted into another document, a double click marks a word, and the right
// button opens the block's local menu, whose first item cuts it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/RealProgram.h"

namespace tev::test {
namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The window's height in pixels; 0 when it is not known.
int heightOf(const Xvfb& x, const std::string& window)
{
    const std::string out = run(x.display(), "xdotool getwindowgeometry " + window);
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("Geometry: (\\d+)x(\\d+)"))) return 0;
    return std::stoi(m[2].str());
}

std::string selection(const Xvfb& x, const char* which)
{
    return run(x.display(), std::string("timeout 10 xclip -o -selection ") + which);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(BlockMouseTest, ClickDragDoubleClickMenuAndTheSelections)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (FindProgram("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    Xvfb x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";

    TempDir dir;
    std::string text;
    for (int i = 10; i < 70; ++i) text += "line" + std::to_string(i) + "\n";
    WriteFile(dir / "a.txt", text);
    WriteFile(dir / "b.txt", "second\n");
    const pid_t pid = startProgram(x, dir, {"a.txt", "b.txt"});
    ASSERT_GT(pid, 0);
    const std::string a = windowOf(x, dir / "a.txt");
    const std::string b = windowOf(x, dir / "b.txt");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const int height = heightOf(x, a);
    ASSERT_GT(height, 200);
    const int middle = height / 2;
    const auto at = [&](int y) { return "xdotool mousemove --window " + a + " 3 " + std::to_string(y) + " "; };

    // A click places the cursor at the start of a line in the middle.
    run(x.display(), "xdotool windowfocus --sync " + a);
    run(x.display(), at(middle) + "click 1");
    pause(200);
    run(x.display(), "xdotool type --delay 30 'X'");
    run(x.display(), "xdotool key F2");
    pause(300);
    std::vector<std::string> lines = linesOf(ReadFile(dir / "a.txt"));
    int clicked = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("Xline", 0) == 0) clicked = static_cast<int>(i);
    ASSERT_GT(clicked, 0) << ReadFile(dir / "a.txt");

    // A drag from there marks whole lines; Copy puts them on CLIPBOARD, and
    // the marked block is PRIMARY.
    run(x.display(), at(middle) + "mousedown 1");
    pause(100);
    run(x.display(), at(middle + 30));
    pause(100);
    run(x.display(), at(middle + 60));
    pause(100);
    run(x.display(), "xdotool mouseup 1");
    pause(400);
    run(x.display(), "xdotool key ctrl+Insert");  // CopyBlockToClipbrd
    pause(300);
    const std::string copied = selection(x, "clipboard");
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.rfind("Xline", 0), 0u) << copied;
    EXPECT_EQ(copied.back(), '\n') << copied;
    EXPECT_GE(linesOf(copied).size(), 2u) << copied;
    EXPECT_EQ(selection(x, "primary"), copied);

    // Pasted into the other document.
    run(x.display(), "xdotool windowfocus --sync " + b);
    pause(200);
    run(x.display(), "xdotool key shift+Insert F2");  // PasteBlockFromClipbrd, Save
    pause(300);
    EXPECT_EQ(ReadFile(dir / "b.txt"), copied + "second\n");

    // A double click marks a word.
    run(x.display(), "xdotool windowfocus --sync " + a);
    pause(200);
    run(x.display(), at(middle + 120) + "click --repeat 2 --delay 80 1");
    pause(300);
    run(x.display(), "xdotool key ctrl+Insert");
    pause(300);
    const std::string word = selection(x, "clipboard");
    EXPECT_TRUE(std::regex_match(word, std::regex("line[0-9][0-9]"))) << word;

    // The right button inside the block opens its local menu; its first
    // item cuts the word.
    run(x.display(), at(middle + 120) + "click 3");
    pause(400);
    run(x.display(), "xdotool key Down Return");
    pause(300);
    run(x.display(), "xdotool key F2");
    pause(300);
    lines = linesOf(ReadFile(dir / "a.txt"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 1) << ReadFile(dir / "a.txt");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), word), 0);

    run(x.display(), "xdotool key alt+x");
    run(x.display(), "xdotool windowfocus --sync " + b);
    run(x.display(), "xdotool key alt+x");
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

}  // namespace
}  // namespace tev::test
