// Syntax colours on a real X server: a C++ file and a Python file, each
// with words, strings and a comment or string that spans lines. The PNGs
// go to $TEV_SYNTAX_SCREENSHOT_DIR when that is set (for a person to look
// at). Shares the program (and its X server) of ScreenshotTest.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include "syntax/SyntaxDefinition.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/Palette.h"

namespace tev::test {
namespace {

using SyntaxScreenshotTest = GuiTest;

// The colours the shipped definition files give (palette positions).
const QColor kKeyword = PaletteColour(SyntaxColourIndex(1));
const QColor kType = PaletteColour(SyntaxColourIndex(13));
const QColor kComment = PaletteColour(SyntaxColourIndex(12));
const QColor kString = PaletteColour(SyntaxColourIndex(10));

struct Shot {
    QImage image;
    EditWindow* edit;
    MainFrame* frame;
    // Whether some pixel of text row `row` (from 0) and columns [from, to)
    // shows the colour: glyphs are blended with the background, so a pixel
    // counts when it is the colour mixed with at most 40% of background.
    bool rowHas(int row, int from, int to, const QColor& colour) const
    {
        const CellMetrics& m = edit->metrics();
        const QColor paper = PaletteColour(0);
        for (int y = CellTop(row, m); y < CellTop(row + 1, m); ++y) {
            for (int x = CellLeft(from, m); x < CellLeft(to, m); ++x) {
                const QColor p = image.pixelColor(edit->mapTo(frame, QPoint(x, y)));
                for (int share = 60; share <= 100; share += 5) {
                    auto mix = [&](int c, int bg) { return (c * share + bg * (100 - share)) / 100; };
                    if (std::abs(p.red() - mix(colour.red(), paper.red())) < 14 &&
                        std::abs(p.green() - mix(colour.green(), paper.green())) < 14 &&
                        std::abs(p.blue() - mix(colour.blue(), paper.blue())) < 14)
                        return true;
                }
            }
        }
        return false;
    }
};

Shot take(SyntaxScreenshotTest& t, MainFrame& f, const char* name)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    f.view()->editWindow()->repaint();
    Shot s{f.screen()->grabWindow(f.winId()).toImage(), f.view()->editWindow(), &f};
    if (const char* dir = std::getenv("TEV_SYNTAX_SCREENSHOT_DIR")) {
        EXPECT_TRUE(s.image.save(QString::fromLocal8Bit(dir) + "/" + name, "PNG"));
    }
    return s;
}

bool haveDisplay() { return QGuiApplication::platformName() == "xcb"; }

TEST_F(SyntaxScreenshotTest, CppKeywordsCommentsAndStrings)
{
    if (!haveDisplay()) GTEST_SKIP() << "Xvfb could not be started";
    WriteFile(dir / "shown.cpp",
              "#include <cstdio>\n"
              "/* A comment that\n"
              "   spans lines */\n"
              "int main()\n"
              "{\n"
              "    const char* s = \"text\";  // a note\n"
              "    return 0;\n"
              "}\n");
    open({"shown.cpp"});
    const Shot s = take(*this, frame(0), "syntax-cpp.png");
    EXPECT_TRUE(s.rowHas(1, 0, 17, kComment));
    EXPECT_TRUE(s.rowHas(2, 0, 17, kComment));  // the comment's second line
    EXPECT_TRUE(s.rowHas(3, 0, 3, kType));      // int
    EXPECT_TRUE(s.rowHas(5, 4, 9, kKeyword));   // const
    EXPECT_TRUE(s.rowHas(5, 20, 26, kString));  // "text"
    EXPECT_TRUE(s.rowHas(5, 29, 36, kComment)); // // a note
    EXPECT_TRUE(s.rowHas(6, 4, 10, kKeyword));  // return
    EXPECT_FALSE(s.rowHas(3, 4, 10, kKeyword)); // main is plain
}

TEST_F(SyntaxScreenshotTest, PythonKeywordsCommentsAndStrings)
{
    if (!haveDisplay()) GTEST_SKIP() << "Xvfb could not be started";
    WriteFile(dir / "shown.py",
              "import os\n"
              "\"\"\"A string that\n"
              "spans lines\"\"\"\n"
              "def f(x):\n"
              "    # a comment\n"
              "    return 'word'\n");
    open({"shown.py"});
    const Shot s = take(*this, frame(0), "syntax-python.png");
    EXPECT_TRUE(s.rowHas(0, 0, 6, kKeyword));   // import
    EXPECT_TRUE(s.rowHas(1, 0, 16, kString));
    EXPECT_TRUE(s.rowHas(2, 0, 14, kString));   // the string's second line
    EXPECT_TRUE(s.rowHas(3, 0, 3, kKeyword));   // def
    EXPECT_TRUE(s.rowHas(4, 4, 15, kComment));
    EXPECT_TRUE(s.rowHas(5, 11, 17, kString));
}

}  // namespace
}  // namespace tev::test
