// The mouse in the edit window: clicks, drags, double clicks, the local
// menu, automatic scrolling, the middle click and the primary selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/MouseCursor.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"

namespace tev {
namespace {

// A shell whose primary selection is whatever `primary` holds and which keeps every offered
// selection in order, so a test can count the offers. The third field of the block it returns is
// true only when `primary` holds bytes.
class SelectionShell : public test::RecordingShell {
public:
    std::string primary;
    std::vector<std::string> offered;
    // The flag passed with an offer is ignored; only the bytes are kept.
    void offerSelection(const std::string& bytes, bool) override { offered.push_back(bytes); }
    ClipboardBlock selectionBlock() override { return ClipboardBlock{primary, false, !primary.empty()}; }
};

class EditWindowMouseTest : public ::testing::Test {
protected:
    // The reset comes first because tests change global settings and mouse functions. Focus goes
    // to the edit window so key events reach it. processEvents lets the pending show and resize be
    // handled before a test reads the window's metrics.
    void SetUp() override
    {
        ResetProgramState();
        view = std::make_unique<DocumentView>(buffer);
        view->resize(640, 400);
        view->show();
        window()->setFocus();
        QApplication::processEvents();
    }
    // The view is destroyed before the reset. The reset then undoes what a test changed, such as
    // column blocks or the mouse functions, so the next test starts from defaults.
    void TearDown() override
    {
        view.reset();
        ResetProgramState();
    }

    EditWindow* window() { return view->editWindow(); }
    // The middle of a cell, counted from the window's top left.
    QPoint cell(int row, int column)
    {
        const CellMetrics& m = window()->metrics();
        // Half a cell is added to the cell's left and top edges, so the point lies inside the cell
        // and away from the edges that the inset test probes.
        return QPoint(CellLeft(column, m) + m.charWidth / 2, CellTop(row, m) + m.lineHeight / 2);
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The global position is mapped from the local one, so both describe the same pixel.
        // sendEvent delivers the event at once, so the window's handler has run by the time send
        // returns and assertions can follow without processing events.
        QMouseEvent e(type, QPointF(at), QPointF(window()->mapToGlobal(at)), button, held, mods);
        QApplication::sendEvent(window(), &e);
    }
    void press(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A press carries its button both as the event's button and in the held mask, as Qt
        // reports it.
        send(QEvent::MouseButtonPress, at, b, b, mods);
    }
    void release(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // A release holds no buttons afterwards, as when the last button goes up.
        send(QEvent::MouseButtonRelease, at, b, Qt::NoButton);
    }
    // A move names no button of its own and only carries the held mask. The left button is the
    // default held mask, so a move between press and release is a drag.
    void move(QPoint at, Qt::MouseButtons held = Qt::LeftButton) { send(QEvent::MouseMove, at, Qt::NoButton, held); }
    void click(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // A press and a release at the same point, with no move in between.
        press(at, b);
        release(at, b);
    }

    // The buffer is declared before the view, so the view is destroyed before the buffer it was
    // built on.
    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
};

// A click is the press of a drag that went nowhere: an empty block at the cursor.
TEST_F(EditWindowMouseTest, ClickPlacesTheCursorAndRemovesTheBlock)
{
    test::LoadText(buffer, "abc\ndef\nghi");
    buffer.block.begin.pos = 0;
    buffer.block.end.pos = 2;
    click(cell(1, 2));
    EXPECT_EQ(buffer.cursor.pos, 6);
    EXPECT_EQ(buffer.cursor.line, 2);
    EXPECT_EQ(buffer.block.begin.pos, 6);
    EXPECT_EQ(buffer.block.end.pos, 6);
    // Beyond the line's end: a free column; below the last line: the last line.
    click(cell(9, 6));
    EXPECT_EQ(buffer.cursor.line, 3);
    EXPECT_EQ(buffer.cursor.pos, 11);
    EXPECT_EQ(buffer.cursor.column, 7);
}

// The inset before the first column and row belongs to them; a cell's
// pixels start after it, in text and hex mode alike.
TEST_F(EditWindowMouseTest, ClicksInTheInsetAndNearCellEdgesFindTheirCell)
{
    test::LoadText(buffer, "abcdef\nghijkl\n");
    const CellMetrics& m = window()->metrics();
    // At least 2, so inset - 1 is a pixel inside the inset that differs from the corner's x of 0.
    ASSERT_GE(m.inset, 2);
    struct Case {
        QPoint at;
        LineNo line;
        Column column;
    } cases[] = {
        {QPoint(0, 0), 1, 1},                                            // the window's corner
        {QPoint(m.inset - 1, CellTop(1, m) + 1), 2, 1},                  // the inset beside the second row
        {QPoint(m.charWidth + 1, m.lineHeight + 1), 1, 1},               // a cell's size in: still the first
        {QPoint(CellLeft(1, m) - 1, CellTop(1, m) - 1), 1, 1},           // the first cell's far corner
        {QPoint(CellLeft(3, m), CellTop(1, m)), 2, 4},                   // a cell's own corner
    };
    for (const Case& c : cases) {
        // Each case is a separate click. On failure the pixel is printed with the message.
        click(c.at);
        EXPECT_EQ(buffer.cursor.line, c.line) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(buffer.cursor.column, c.column) << c.at.x() << "," << c.at.y();
    }
    // The caret of the first cell stands at the inset.
    click(QPoint(0, 0));
    EXPECT_EQ(window()->caretRect().left(), m.inset);
}

TEST_F(EditWindowMouseTest, DragMarksABlockEitherWay)
{
    test::LoadText(buffer, "abc\ndef\nghi");
    press(cell(0, 1));
    move(cell(1, 2));
    release(cell(1, 2));
    // The press at position 1 and the release at cell(1, 2), which is position 6, give the block
    // 1..6.
    EXPECT_EQ(buffer.block.begin.pos, 1);
    EXPECT_EQ(buffer.block.end.pos, 6);
    press(cell(2, 2));
    move(cell(0, 0));
    release(cell(0, 0));
    // Dragging backwards from position 10 (8 + 2) to 0 still yields begin 0 and end 10. The cursor
    // stays where the drag ended.
    EXPECT_EQ(buffer.block.begin.pos, 0);
    EXPECT_EQ(buffer.block.end.pos, 10);
    EXPECT_EQ(buffer.cursor.pos, 0);
}

TEST_F(EditWindowMouseTest, ShiftDragMarksAColumnBlock)
{
    test::LoadText(buffer, "abcd\nefgh");
    press(cell(0, 1), Qt::LeftButton, Qt::ShiftModifier);
    move(cell(1, 3));
    release(cell(1, 3));
    EXPECT_EQ(gSettings.ColumnBlocks, 1);
    // Cells 1 and 3, counted from zero, become block columns 2 and 4.
    EXPECT_EQ(buffer.block.begin.column, 2);
    EXPECT_EQ(buffer.block.end.column, 4);
    EXPECT_EQ(buffer.block.end.line, 2);
}

TEST_F(EditWindowMouseTest, DoubleClickMarksTheWord)
{
    test::LoadText(buffer, "abc defg hi");
    press(cell(0, 5));
    release(cell(0, 5));
    // The events arrive in Qt's order for a double click: press, release, double click, release.
    send(QEvent::MouseButtonDblClick, cell(0, 5), Qt::LeftButton, Qt::LeftButton);
    release(cell(0, 5));
    // cell(0, 5) lies on 'e' in "defg", so the block covers positions 4..8 and the cursor stays at
    // the clicked position 5.
    EXPECT_EQ(buffer.block.begin.pos, 4);
    EXPECT_EQ(buffer.block.end.pos, 8);
    EXPECT_EQ(buffer.cursor.pos, 5);
}

TEST_F(EditWindowMouseTest, RightButtonOpensTheLocalMenuOfWhereItIs)
{
    test::LoadText(buffer, "abc defg hi");
    click(cell(0, 1), Qt::RightButton);
    QMenu* outside = window()->findChild<QMenu*>(QStringLiteral("localMenu"));
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->isVisible());
    // The right click outside any block moves the cursor to position 1, like a left click.
    EXPECT_EQ(buffer.cursor.pos, 1);
    outside->close();
    // The menu is closed and events are processed before the next right click, so it does not stay
    // open.
    QApplication::processEvents();

    buffer.block.begin.pos = 4;
    buffer.block.end.pos = 8;
    // Position 5 lies inside the block 4..8, so the block's menu opens instead.
    click(cell(0, 5), Qt::RightButton);
    QMenu* inside = window()->findChild<QMenu*>(QStringLiteral("localMenuBlock"));
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->isVisible());
    // The menu keeps the block.
    EXPECT_EQ(buffer.block.begin.pos, 4);
    inside->close();
}

TEST_F(EditWindowMouseTest, LocalMenuItemRunsItsCommand)
{
    test::LoadText(buffer, "abc defg hi");
    buffer.block.begin.pos = 4;
    buffer.block.end.pos = 8;
    click(cell(0, 5), Qt::RightButton);
    QMenu* menu = window()->findChild<QMenu*>(QStringLiteral("localMenuBlock"));
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("C&lear")) a->trigger();
    // Removing positions 4..8 from "abc defg hi" leaves "abc" followed by two spaces and "hi".
    EXPECT_EQ(TextOf(buffer), "abc  hi");
    menu->close();
}

TEST_F(EditWindowMouseTest, DragBeyondTheWindowScrollsAndIsRecordedOnce)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line\n";
    test::LoadText(buffer, text);
    {
        std::lock_guard lock(buffer.lock);
        // The lock is held only for the direct scroll and is released at the end of the scope,
        // before any mouse event is sent.
        ScrollLines(buffer, 100, false);
    }
    ASSERT_EQ(buffer.view.topLine, 101);
    std::vector<Pos> recorded;
    SetMouseJumpRecorder([&](EditBuffer&, Pos pos) { recorded.push_back(pos); });
    press(cell(2, 1));
    // More than a line above the window: each timer tick scrolls on.
    move(QPoint(4, CellTop(-1, window()->metrics()) - 2));
    // The wait lets the scroll timer tick several times while the pointer stays above the window.
    QTest::qWait(400);
    release(QPoint(4, CellTop(-1, window()->metrics()) - 2));
    EXPECT_LT(buffer.view.topLine, 99);
    EXPECT_EQ(buffer.cursor.line, buffer.view.topLine);
    EXPECT_EQ(buffer.block.end.line, 103);
    // However many lines the timer scrolled, the recorder sees a single jump, at the cursor's
    // final position.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], buffer.cursor.pos);
    // Once released, nothing scrolls any more.
    const LineNo top = buffer.view.topLine;
    QTest::qWait(150);
    EXPECT_EQ(buffer.view.topLine, top);
}

TEST_F(EditWindowMouseTest, MiddleClickPastesThePrimarySelection)
{
    SelectionShell shell;
    shell.primary = "XY";
    test::ScopedShell scope(shell);
    test::LoadText(buffer, "abc");
    click(cell(0, 1), Qt::MiddleButton);
    // The click at position 1 inserts "XY" between 'a' and "bc".
    EXPECT_EQ(TextOf(buffer), "aXYbc");
    // Bound to an action, the middle button does that instead.
    gProfile.mouseFunctions[5].Button = 3;
    click(cell(0, 1), Qt::MiddleButton);
    EXPECT_EQ(TextOf(buffer), "aXYbc");
    // findChild without a name returns the first menu child, if there is one. It is closed so a
    // menu opened by the bound function does not outlive the test.
    if (QMenu* m = window()->findChild<QMenu*>()) m->close();
}

TEST_F(EditWindowMouseTest, MarkedBlockIsOfferedAsThePrimarySelectionOnce)
{
    SelectionShell shell;
    test::ScopedShell scope(shell);
    test::LoadText(buffer, "abc defg hi");
    press(cell(0, 4));
    move(cell(0, 6));
    move(cell(0, 7));
    move(cell(0, 8));
    release(cell(0, 8));
    // The wait lets any delayed offer arrive. Four block changes still produce only one offer,
    // holding "defg".
    QTest::qWait(400);
    ASSERT_EQ(shell.offered.size(), 1u);
    EXPECT_EQ(shell.offered[0], "defg");
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets every event go on to the widget, so counting does not change
        // painting.
        return false;
    }
};

TEST_F(EditWindowMouseTest, ChangingTheBlockKindRepaintsEveryWindow)
{
    EditBuffer other;
    test::LoadText(other, "abc\ndef");
    DocumentView second(other);
    second.resize(300, 200);
    second.show();
    QApplication::processEvents();
    PaintCounter counter;
    // The filter is installed only after the second window has shown and painted, so its first
    // paints are not counted.
    second.editWindow()->installEventFilter(&counter);
    test::LoadText(buffer, "abc");
    window()->setFocus();
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);  // ToggleColumn
    QApplication::processEvents();
    EXPECT_EQ(gSettings.ColumnBlocks, 1);
    // The key chord was sent to the first window only. The second window's buffer did not change,
    // yet the window still repainted.
    EXPECT_GT(counter.paints, 0);
}

}  // namespace
}  // namespace tev
