// A document frame on a real X server at its default size: the picture
// shows the menu bar, the editing area and the status line. The PNG goes
// to $TEV_SCREENSHOT when that is set (for a person to look at).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include "tests/app/gui/GuiTestSupport.h"
#include "tests/e2e/XvfbMain.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/Palette.h"
#include "view/gui/StatusBar.h"

namespace tev::test {
namespace {

bool gHaveDisplay = false;

using ScreenshotTest = GuiTest;

TEST_F(ScreenshotTest, AFrameShowsMenuBarEditingAreaAndStatusLine)
{
    if (!gHaveDisplay) GTEST_SKIP() << "Xvfb could not be started";
    WriteFile(dir / "shown.txt", "int main()\n{\n    return 0;\n}\n");
    open({"shown.txt"});
    MainFrame& f = frame(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    const EditBuffer& b = *BufferAt(0);
    EXPECT_EQ(b.view.columns, 81);
    EXPECT_LE(f.frameGeometry().height(), f.screen()->availableGeometry().height() * 2 / 3);

    const QImage shot = f.screen()->grabWindow(f.winId()).toImage();
    ASSERT_EQ(shot.size(), f.size() * f.devicePixelRatio());
    if (const char* path = std::getenv("TEV_SCREENSHOT")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }

    auto colourAt = [&](const QWidget* w, QPoint p) { return shot.pixelColor(w->mapTo(&f, p)); };
    // The editing area below the text is the text background.
    EditWindow* edit = f.view()->editWindow();
    const QColor background = PaletteColour(gProfile.colors.TextBackground);
    EXPECT_EQ(colourAt(edit, QPoint(edit->width() / 2, edit->height() - 3)), background);
    // The text itself: some pixel of the first row differs from the background.
    bool ink = false;
    for (int x = 0; x < edit->metrics().charWidth * 10 && !ink; ++x) {
        for (int y = 0; y < edit->metrics().lineHeight && !ink; ++y) ink = colourAt(edit, QPoint(x, y)) != background;
    }
    EXPECT_TRUE(ink);
    // Menu bar and status line are there, above and below, and are not the
    // editing area's colour.
    ASSERT_TRUE(f.menuBar()->isVisible());
    EXPECT_LT(f.menuBar()->geometry().bottom(), edit->mapTo(&f, QPoint(0, 0)).y());
    EXPECT_NE(colourAt(f.menuBar(), QPoint(f.menuBar()->width() - 3, 2)), background);
    StatusBar* status = f.view()->statusBar();
    ASSERT_TRUE(status->isVisible());
    EXPECT_GT(status->mapTo(&f, QPoint(0, 0)).y(), edit->mapTo(&f, QPoint(0, edit->height())).y() - 1);
}

}  // namespace
}  // namespace tev::test

int main(int argc, char** argv)
{
    return tev::test::RunTestsOnXvfb(argc, argv, "1280x1024x24", tev::test::gHaveDisplay);
}
