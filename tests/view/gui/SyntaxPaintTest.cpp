// Typing into a window whose document has a syntax definition: the ranges
// follow every keystroke, and the rows show them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "syntax/SyntaxWatcher.h"
#include "tests/support/BufferCheck.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/Palette.h"

namespace tev {
namespace {

class SyntaxPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        test::LoadText(buffer, "a\nb\nc\nd\n");
        // Comments on a red background, so that a cell shows it whole.
        AttachSyntax(buffer, ParseSyntaxText("@PAIR\n/* 15 2 */ M\n", "T").definition);
        view = std::make_unique<DocumentView>(buffer);
        view->resize(640, 400);
        view->show();
        view->editWindow()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { view.reset(); }

    // The background of the fourth cell of a row (its top left corner,
    // where no glyph reaches).
    QColor cell(int row)
    {
        EditWindow* e = view->editWindow();
        const QImage image = e->grab().toImage();
        const CellMetrics& m = e->metrics();
        return image.pixelColor(CellLeft(3, m) + 1, CellTop(row, m) + 1);
    }

    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
};

TEST_F(SyntaxPaintTest, TypingAStartWordColoursTheRowsBelow)
{
    const QColor red = PaletteColour(2);
    EXPECT_NE(cell(2), red);
    QTest::keyClicks(view->editWindow(), "/*");
    QApplication::processEvents();
    {
        std::lock_guard lock(buffer.lock);
        ASSERT_EQ(SyntaxOf(buffer)->ranges().size(), 1u);
        EXPECT_TRUE(SyntaxOf(buffer)->ranges()[0].open);
    }
    EXPECT_EQ(cell(2), red);  // line 3, untouched by the keystrokes
    // Closing it on line 2 gives the rows below their text colours back.
    QTest::keyClick(view->editWindow(), Qt::Key_Down);
    QTest::keyClicks(view->editWindow(), "*/");
    QApplication::processEvents();
    EXPECT_NE(cell(2), red);
    EXPECT_EQ(cell(1), red);  // the comment's last row, through its end word
}

}  // namespace
}  // namespace tev
