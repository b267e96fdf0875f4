// The first frame on a 1920 x 1080 desktop with nothing saved: 81 columns
// (the right margin in view) wide, two thirds of the screen high, centred,
// the text a few pixels in from the edges. The pictures go to
// $TEV_SCREENSHOT_DIR when that is set (for a person to look at).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include "tests/app/gui/GuiTestSupport.h"
#include "tests/e2e/XvfbMain.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/Palette.h"

namespace tev::test {
namespace {

bool gHaveDisplay = false;

using FirstWindowTest = GuiTest;

void save(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("TEV_SCREENSHOT_DIR")) shot.save(QString::fromLocal8Bit(dir) + "/" + name, "PNG");
}

TEST_F(FirstWindowTest, CentredEightyOneColumnsTwoThirdsHighWithAnInset)
{
    if (!gHaveDisplay) GTEST_SKIP() << "Xvfb could not be started";
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog, " + std::string(i % 40, '-') + "|\n";
    WriteFile(dir / "text.txt", text);
    open({"text.txt"});
    MainFrame& f = frame(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_TRUE(WaitFor([] { return NoneLoading(); }));
    QCoreApplication::processEvents();

    QScreen* screen = f.screen();
    ASSERT_EQ(screen->geometry().size(), QSize(1920, 1080));
    const QImage desktop = screen->grabWindow(0).toImage();
    save(desktop, "first-window-desktop.png");
    const QImage shot = screen->grabWindow(f.winId()).toImage();
    save(shot, "first-window.png");

    const EditBuffer& b = *BufferAt(0);
    EXPECT_EQ(b.view.columns, 81);
    // Two thirds of the height, the title bar the frame expects counted;
    // centred on the screen.
    const QRect area = screen->availableGeometry();
    const int title = f.chrome().decorations.height();
    const QRect outer = f.frameGeometry();
    EXPECT_LE(outer.height() + title, area.height() * 2 / 3);
    EXPECT_GT(outer.height() + title + f.view()->editWindow()->metrics().lineHeight, area.height() * 2 / 3);
    EXPECT_LE(std::abs(outer.left() - (area.right() - outer.right())), 1);
    EXPECT_LE(std::abs(outer.top() - (area.bottom() - outer.bottom() - title)), 1);

    // The right margin's line lies inside the text area, after the 80th column.
    EditWindow* edit = f.view()->editWindow();
    const CellMetrics& m = edit->metrics();
    const QPoint margin = edit->mapTo(&f, QPoint(CellLeft(80, m), edit->height() - 3));
    EXPECT_LT(CellLeft(80, m), edit->width());
    EXPECT_EQ(shot.pixelColor(margin), PaletteColour(gProfile.colors.RightMargin));

    // The inset holds no ink; the first row's text begins right after it.
    const QColor background = PaletteColour(gProfile.colors.TextBackground);
    for (int y = 0; y < edit->height(); y += 3) {
        for (int x = 0; x < m.inset; ++x) ASSERT_EQ(shot.pixelColor(edit->mapTo(&f, QPoint(x, y))), background) << x << "," << y;
    }
    for (int x = 0; x < edit->width(); ++x) {
        for (int y = 0; y < m.inset; ++y) ASSERT_EQ(shot.pixelColor(edit->mapTo(&f, QPoint(x, y))), background) << x << "," << y;
    }
    bool ink = false;
    for (int x = m.inset; x < CellLeft(1, m) && !ink; ++x)
        for (int y = m.inset; y < CellTop(1, m) && !ink; ++y) ink = shot.pixelColor(edit->mapTo(&f, QPoint(x, y))) != background;
    EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace tev::test

int main(int argc, char** argv)
{
    return tev::test::RunTestsOnXvfb(argc, argv, "1920x1080x24", tev::test::gHaveDisplay);
}
