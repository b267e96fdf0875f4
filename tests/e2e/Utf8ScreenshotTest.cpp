// A UTF-8 file in a frame on a real X server: accented Latin, Cyrillic,
// CJK and a byte outside any sequence are each drawn once, on the column
// grid, so that a marker after them stands in the column the characters'
// widths put it in and nothing is drawn after it. The PNG goes to
// $TEV_SCREENSHOT_DIR/utf8.png when that is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include "text/TextStore.h"
#include "commands/CommandSupport.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/Palette.h"
#include "view/gui/StatusBar.h"

namespace tev::test {
namespace {

bool haveDisplay() { return QGuiApplication::platformName() == "xcb"; }

using Utf8ScreenshotTest = GuiTest;

TEST_F(Utf8ScreenshotTest, EveryCharacterIsDrawnOnceOnTheGrid)
{
    if (!haveDisplay()) GTEST_SKIP() << "Xvfb could not be started";
    gSettings.CodePage = 1208;
    struct Line {
        const char* bytes;
        int columns;  // the characters' columns before the marker
    };
    const Line lines[] = {
        {"caf\xC3\xA9 na\xC3\xAFve \xC3\x85se|", 14},                      // café naïve Åse
        {"\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C \xD0\xAF|", 7},         // Жизнь Я
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 x|", 8},                    // 中文字 x
        {"ab|", 4},                                                        // stray bytes go in below
        {"0123456789|", 10},
    };
    std::string text;
    for (const Line& l : lines) text += std::string(l.bytes) + "\n";
    WriteFile(dir / "utf8.txt", text);
    open({"utf8.txt"});
    MainFrame& f = frame(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    ASSERT_TRUE(BufferAt(0)->utf8);
    {
        // Bytes outside any sequence, put in as a paste of raw bytes would:
        // the document stays UTF-8 and shows them as replacement glyphs.
        EditBuffer& b = *BufferAt(0);
        std::lock_guard lock(b.lock);
        const Pos line4 = static_cast<Pos>(text.find("ab|"));
        InsertText(b, line4 + 2, "\xC3", 1, 4);
        InsertText(b, line4 + 1, "\xFF", 1, 4);
        RequestRepaint(b);
    }
    f.view()->editWindow()->repaint();
    EXPECT_EQ(f.view()->statusBar()->fieldTexts()[5], "UTF-8");

    EditWindow* edit = f.view()->editWindow();
    const QImage shot = edit->grab().toImage();
    if (const char* d = std::getenv("TEV_SCREENSHOT_DIR")) shot.save(QString(d) + "/utf8.png");
    const CellMetrics& m = edit->metrics();
    const QColor background = PaletteColour(gProfile.colors.TextBackground);
    const qreal ratio = shot.devicePixelRatio();
    // Pixels of a cell that are not the background.
    const auto ink = [&](int row, int column) {
        int n = 0;
        for (int y = CellTop(row, m); y < CellTop(row + 1, m); ++y)
            for (int x = CellLeft(column, m); x < CellLeft(column + 1, m); ++x)
                if (shot.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)) != background) ++n;
        return n;
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(lines[row].bytes);
        const int marker = lines[row].columns;
        EXPECT_GT(ink(row, marker), 0);   // the marker where the widths put it
        for (int c = marker + 1; c < marker + 8; ++c) EXPECT_EQ(ink(row, c), 0) << "column " << c;
        EXPECT_GT(ink(row, 0), 0);        // the first character is there
    }
    // The replacement glyph is visible in the stray bytes' cells.
    EXPECT_GT(ink(3, 1), 0);
    EXPECT_GT(ink(3, 3), 0);
    // A wide character fills both its cells.
    EXPECT_GT(ink(2, 1), 0);
    EXPECT_GT(ink(2, 5), 0);
}

}  // namespace
}  // namespace tev::test
