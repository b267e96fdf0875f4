// The editor font: the desktop's fixed-pitch font until someone chooses
// one, and Ctrl with the wheel sizing it for every window at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>
#include <mutex>

#include "text/EditBuffer.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditorFont.h"
#include "view/gui/EditWindow.h"

namespace tev {
namespace {

int desktopFixedSize()
{
    const QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont::pointSize is -1 when a font's size is set in pixels. QFontInfo then gives the point
    // size the font actually resolves to.
    return f.pointSize() > 0 ? f.pointSize() : QFontInfo(f).pointSize();
}

class EditorFontTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    // The views are cleared here. The buffers they show live until the fixture is destroyed, after
    // the views.
    void TearDown() override { views.clear(); }

    DocumentView& open(const std::string& text)
    {
        // Each buffer is held through a unique_ptr, so the reference handed to the view keeps
        // naming the same buffer when later push_backs move the pointers in the vector.
        buffers.push_back(std::make_unique<EditBuffer>());
        test::LoadText(*buffers.back(), text);
        views.push_back(std::make_unique<DocumentView>(*buffers.back()));
        views.back()->resize(640, 400);
        views.back()->show();
        QApplication::processEvents();
        return *views.back();
    }
    // 120 angle units make one notch of the wheel: 3 notches send 360.
    void wheel(EditWindow* w, int notches, Qt::KeyboardModifiers mods) { turn(w, 120 * notches, mods); }
    void turn(EditWindow* w, int angle, Qt::KeyboardModifiers mods)
    {
        const QPointF at(20, 20);
        // Only a vertical angle is sent. The pixel delta is empty, there is no scroll phase and
        // the delta is not inverted.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    std::vector<std::unique_ptr<EditBuffer>> buffers;
    std::vector<std::unique_ptr<DocumentView>> views;
};

TEST_F(EditorFontTest, TheBuiltInFontMeansTheDesktopsFixedFont)
{
    ASSERT_TRUE(FontLeftAtDefault());
    const QFont f = open("x").editWindow()->editorFont();
    EXPECT_TRUE(QFontInfo(f).fixedPitch());
    EXPECT_EQ(QFontInfo(f).pointSize(), desktopFixedSize());
    // The settings still say nobody chose.
    EXPECT_EQ(gSettings.FontName.str(), "Courier");
    EXPECT_EQ(gSettings.FontSize, 8);
}

TEST_F(EditorFontTest, OnlyFacesThatDrawOnTheColumnGridAreOffered)
{
    struct Case {
        const char* family;
        bool grid;
    };
    const Case cases[] = {
        {"DejaVu Sans Mono", true},
        {"DejaVu Sans", false},          // proportional
        {"Droid Sans Fallback", false},  // no letters of its own, as a colour emoji face
    };
    int tried = 0;
    for (const Case& c : cases) {
        // Faces missing on this machine are skipped, and the test is skipped only when none of the
        // three is installed.
        if (!QFontDatabase::families().contains(QString::fromLatin1(c.family))) continue;
        ++tried;
        EXPECT_EQ(DrawsOnColumnGrid(QFont(QString::fromLatin1(c.family))), c.grid) << c.family;
    }
    if (tried == 0) GTEST_SKIP() << "none of the faces is installed";
    // Every family that FixedPitchFamilies lists must pass the same grid check.
    for (const QString& family : FixedPitchFamilies()) EXPECT_TRUE(DrawsOnColumnGrid(QFont(family))) << family.toStdString();
}

TEST_F(EditorFontTest, AChosenFaceAndSizeAreKept)
{
    const QStringList fixed = FixedPitchFamilies();
    ASSERT_FALSE(fixed.isEmpty());
    const QString face = fixed.last();
    gSettings.FontName.assign(face.toStdString());
    // 15 points differs from the reset's size of 8, so the font no longer counts as left at
    // default.
    gSettings.FontSize = 15;
    EXPECT_FALSE(FontLeftAtDefault());
    const QFont f = open("x").editWindow()->editorFont();
    EXPECT_EQ(QFontInfo(f).family(), face);
    EXPECT_EQ(QFontInfo(f).pointSize(), 15);
}

TEST_F(EditorFontTest, CtrlWheelSizesEveryWindowAndStoresTheFont)
{
    DocumentView& first = open(std::string(50, 'a') + "\n");
    DocumentView& second = open("b\n");
    const int size = QFontInfo(first.editWindow()->editorFont()).pointSize();
    const int columnsBefore = second.editWindow()->buffer().view.columns;
    const int rowsBefore = second.editWindow()->buffer().view.rows;
    const int caretBefore = second.editWindow()->caretRect().height();

    wheel(first.editWindow(), 3, Qt::ControlModifier);
    // Three notches with Ctrl add 3 points to the size the desktop font resolved to.
    EXPECT_EQ(gSettings.FontSize, size + 3);
    EXPECT_EQ(QString::fromStdString(gSettings.FontName.str()), QFontInfo(first.editWindow()->editorFont()).family());
    EXPECT_FALSE(FontLeftAtDefault());
    for (DocumentView* v : {&first, &second}) EXPECT_EQ(QFontInfo(v->editWindow()->editorFont()).pointSize(), size + 3);
    // The other window laid out anew: fewer rows and columns, a larger caret.
    EXPECT_LT(second.editWindow()->buffer().view.columns, columnsBefore);
    EXPECT_LT(second.editWindow()->buffer().view.rows, rowsBefore);
    EXPECT_GT(second.editWindow()->caretRect().height(), caretBefore);
    // After the new layout, the horizontal bar's page step matches the columns that now fit.
    EXPECT_EQ(second.horizontalBar()->pageStep(), second.editWindow()->buffer().view.columns);
    // The text did not scroll: the wheel with Ctrl only sizes.
    EXPECT_EQ(first.editWindow()->buffer().view.topLine, 1);

    wheel(second.editWindow(), -1, Qt::ControlModifier);
    EXPECT_EQ(gSettings.FontSize, size + 2);
    EXPECT_EQ(QFontInfo(first.editWindow()->editorFont()).pointSize(), size + 2);
    // A touchpad's parts of a notch add up.
    for (int i = 0; i < 3; ++i) turn(second.editWindow(), 40, Qt::ControlModifier);
    EXPECT_EQ(gSettings.FontSize, size + 3);
    // Without Ctrl the wheel scrolls and leaves the font.
    wheel(first.editWindow(), -1, Qt::NoModifier);
    EXPECT_EQ(gSettings.FontSize, size + 3);
}

TEST_F(EditorFontTest, AWindowInHexModeTakesTheNewSizeToo)
{
    DocumentView& v = open(std::string(4000, 'h'));
    {
        // Hex mode is switched on under the buffer's lock, and the hex layout is then recomputed
        // before the row count is read.
        std::lock_guard lock(v.editWindow()->buffer().lock);
        v.editWindow()->buffer().hexMode = 1;
    }
    v.updateHexLayout();
    const int rowsBefore = v.editWindow()->buffer().hex.rows;
    const QRect caretBefore = v.editWindow()->caretRect();
    wheel(v.editWindow(), 4, Qt::ControlModifier);
    EXPECT_LT(v.editWindow()->buffer().hex.rows, rowsBefore);
    // After sizing, the hex rows and the text rows agree.
    EXPECT_EQ(v.editWindow()->buffer().hex.rows, v.editWindow()->buffer().view.rows);
    EXPECT_GT(v.editWindow()->caretRect().height(), caretBefore.height());
    // The first byte of the character column, after the same inset as text.
    EXPECT_EQ(v.editWindow()->caretRect().left(), CellLeft(59, v.editWindow()->metrics()));
}

TEST_F(EditorFontTest, CtrlWheelStaysWithinSensibleSizes)
{
    DocumentView& v = open("x\n");
    // Forty notches down go past the lower bound, and the size stops at kMinZoomFontSize.
    wheel(v.editWindow(), -40, Qt::ControlModifier);
    EXPECT_EQ(gSettings.FontSize, kMinZoomFontSize);
    wheel(v.editWindow(), -1, Qt::ControlModifier);
    // Another notch down at the bound leaves the size unchanged.
    EXPECT_EQ(gSettings.FontSize, kMinZoomFontSize);
    wheel(v.editWindow(), 200, Qt::ControlModifier);
    EXPECT_EQ(gSettings.FontSize, kMaxZoomFontSize);
    // The clamped upper size is also the point size the editor font actually gets.
    EXPECT_EQ(QFontInfo(v.editWindow()->editorFont()).pointSize(), kMaxZoomFontSize);
}

}  // namespace
}  // namespace tev
