// The real program on a private X server while a run without end goes in
// one window: the other window takes keys, paints and saves meanwhile, and
// Esc stops the run, after which its own window works again (painting
// included: the run switched the screen off with a ScreenOFF step that
// has no ScreenON).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "commands/CommandArgs.h"
#include "commands/CommandCatalogue.h"
#include "keys/MacroStoreFile.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/e2e/RealProgram.h"
#include "tests/e2e/Xvfb.h"

namespace tev::test {
namespace {

std::uint32_t bigEndian(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The pixels of a screen rectangle, read from the server's XWD screen
// file (a 32-bit ZPixmap); "" when the file cannot be read.
std::string pixelsOf(const std::string& screenFile, int x, int y, int w, int h)
{
    const std::string f = ReadFile(screenFile);
    if (f.size() < 100) return "";
    const std::uint32_t headerSize = bigEndian(f, 0);
    const std::uint32_t bitsPerPixel = bigEndian(f, 44);
    const std::uint32_t bytesPerLine = bigEndian(f, 48);
    const std::uint32_t colours = bigEndian(f, 76);
    const std::size_t pixels = headerSize + 12u * colours;
    if (bitsPerPixel != 32) return "";
    std::string out;
    for (int row = y; row < y + h; ++row) {
        const std::size_t at = pixels + static_cast<std::size_t>(row) * bytesPerLine + static_cast<std::size_t>(x) * 4;
        if (at + static_cast<std::size_t>(w) * 4 > f.size()) return "";
        out.append(f, at, static_cast<std::size_t>(w) * 4);
    }
    return out;
}

// The window's rectangle on the screen: x, y, width, height.
std::vector<int> geometryOf(const Xvfb& x, const std::string& window)
{
    const std::string shell = run(x.display(), "xdotool getwindowgeometry --shell " + window);
    std::vector<int> g;
    for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        const std::size_t at = shell.find(key);
        g.push_back(at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::strlen(key)));
    }
    return g;
}

// Waits until the file holds what `good` accepts, sending `keys` to the
// window between looks (keys reach a busy document only once it is free).
bool untilFile(const Xvfb& x, const std::string& window, const std::string& keys, const std::string& file,
               const std::function<bool(const std::string&)>& good, int limitSeconds = 60)
{
    for (int i = 0; i < limitSeconds * 5; ++i) {
        if (good(ReadFile(file))) return true;
        if (!keys.empty()) run(x.display(), "xdotool windowfocus --sync " + window + " " + keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return good(ReadFile(file));
}

TEST(NoHangE2eTest, AnEndlessRunLeavesTheOtherWindowFreeAndStopsOnEsc)
{
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    TempDir dir;
    ::mkdir((dir / "screen").c_str(), 0700);
    Xvfb x("1280x1024x24", dir / "screen");
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    const std::string screen = dir / "screen/Xvfb_screen0";
    std::string big;
    while (big.size() < (4u << 20)) big += "a line of the big file that the run types into\n";
    WriteFile(dir / "big.txt", big);
    WriteFile(dir / "small.txt", "");
    // The macro PlayMacro plays: the screen off, an 'x' typed, then the
    // cursor put at the line start 2^31 - 1 times (a run that neither ends
    // nor fills the undo buffer).
    ::mkdir((dir / "home").c_str(), 0700);
    MacroStore store;
    store.macros.back().steps = {
        RecordedStep{cmd::ScreenOFF, 0, 0, 0, std::nullopt},
        RecordedStep{cmd::TypedCharacter, 0, 'x', 'x', std::nullopt},
        RecordedStep{cmd::RepeatNextCommand, 0, 0, 0, CommandArgs().addInt32(2147483647)},
        RecordedStep{cmd::CursorStartOfLine, 0, 0, 0, std::nullopt},
    };
    WriteFile(dir / "home/Macros.Tev", EncodeMacroStore(store));

    const pid_t pid = startProgram(x, dir, {"big.txt", "small.txt"});
    ASSERT_GT(pid, 0);
    const std::string bigWindow = windowOf(x, dir / "big.txt");
    const std::string smallWindow = windowOf(x, dir / "small.txt");
    ASSERT_FALSE(bigWindow.empty());
    ASSERT_FALSE(smallWindow.empty());

    run(x.display(), "xdotool windowfocus --sync " + bigWindow + " key ctrl+shift+p");
    // The other window types and saves while the run goes.
    run(x.display(), "xdotool windowfocus --sync " + smallWindow + " type --delay 20 hello");
    EXPECT_TRUE(untilFile(x, smallWindow, "key F2", dir / "small.txt", [](const std::string& s) { return s == "hello"; }));
    // The run still goes: a save of its document is refused meanwhile.
    run(x.display(), "xdotool windowfocus --sync " + bigWindow + " key F2");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadFile(dir / "big.txt"), big);

    // Esc stops it; the document takes keys again and saves what the run typed.
    run(x.display(), "xdotool windowfocus --sync " + bigWindow + " key Escape");
    EXPECT_TRUE(untilFile(x, bigWindow, "key F2", dir / "big.txt", [&](const std::string& s) { return s == "x" + big; }));
    // Typing after the stop lands, and the window shows it: painting is on
    // again although the run's ScreenOFF never met its ScreenON.
    const std::vector<int> g = geometryOf(x, bigWindow);
    const std::string before = pixelsOf(screen, g[0], g[1], g[2], g[3]);
    ASSERT_FALSE(before.empty());
    run(x.display(), "xdotool windowfocus --sync " + bigWindow + " key ctrl+Home type zzzzzzzz");
    EXPECT_TRUE(untilFile(x, bigWindow, "key F2", dir / "big.txt",
                          [&](const std::string& s) { return s == "zzzzzzzzx" + big; }));
    bool repainted = false;
    for (int i = 0; i < 100 && !repainted; ++i) {
        repainted = pixelsOf(screen, g[0], g[1], g[2], g[3]) != before;
        if (!repainted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(repainted);

    // Each window closes on its own Quit; the program ends with the last.
    run(x.display(), "xdotool windowfocus --sync " + bigWindow + " key alt+x");
    EXPECT_TRUE(windowGone(x, "Tev - " + dir / "big.txt" + "$"));
    run(x.display(), "xdotool windowfocus --sync " + smallWindow + " key alt+x");
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

}  // namespace
}  // namespace tev::test
