// The edit window's mouse: the configured actions (mark a word or a line,
// drag out a block, the local menu), automatic scrolling while a block is
// dragged beyond the window, the middle click pasting the primary
// selection, and the marked block offered as that selection.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <mutex>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/ClipboardCommands.h"
#include "commands/MouseCursor.h"
#include "platform/Shell.h"
#include "view/gui/EditWindow.h"
#include "view/gui/LocalMenu.h"

namespace tev {

namespace {

// How often a block dragged beyond the window scrolls it: a real interval,
// one line per tick.
constexpr int kDragScrollMs = 50;
constexpr int kSelectionDelayMs = 150;

int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
    }
}

int modifiersOf(Qt::KeyboardModifiers m)
{
    int bits = 0;
    if (m & Qt::ShiftModifier) bits |= kMouseButtonShift;
    if (m & Qt::AltModifier) bits |= kMouseButtonAlt;
    if (m & Qt::ControlModifier) bits |= kMouseButtonCtrl;
    return bits;
}

// The kind of block is shared by every document: each window shows its
// block the new way at once.
void setColumnBlocks(int on)
{
    if (gSettings.ColumnBlocks == on) return;
    gSettings.ColumnBlocks = on;
    RepaintEveryEditWindow();
}

}  // namespace

void RepaintEveryEditWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<EditWindow*>(w)) w->update();
}

void EditWindow::placeCursor(QPoint at, int mode)
{
    // A pointer less than a cell beyond the window's edge still means its
    // first row or column; further out, the view scrolls towards it.
    const Cell cell = PointerCell(at.x(), at.y(), metrics_);
    std::lock_guard lock(buffer_.lock);
    MouseToCursor(buffer_, cell.row, cell.column, static_cast<MouseMode>(mode));
}

void EditWindow::afterMouseChange()
{
    update();
    refreshCaret();
    if (hooks_.viewMoved) hooks_.viewMoved();
    offerSelectionSoon();
}

void EditWindow::mousePressEvent(QMouseEvent* event)
{
    const int button = buttonOf(event->button());
    if (button == 0 || isBusy() || buffer_.busy.macroPlayback > 0) return;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    pressButton_ = button;
    pressMoved_ = false;
    pressAt_ = event->position().toPoint();
    if (button == 3 && !MouseButtonBound(3)) {
        // As other programs do: the primary selection goes where the
        // pointer is.
        placeCursor(event->position().toPoint(), static_cast<int>(MouseMode::Menu));
        RecordMouseJump(buffer_);
        {
            SelectionPasteScope fromSelection;
            runCommand(CommandRequest{cmd::PasteBlockFromClipbrd});
        }
        afterMouseChange();
        return;
    }
    mouseAction(button, kMousePress, *event);
}

void EditWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int button = buttonOf(event->button());
    if (button == 0 || isBusy() || buffer_.busy.macroPlayback > 0) return;
    pressButton_ = button;
    pressMoved_ = true;  // the release that follows is no single click
    mouseAction(button, kMouseDoubleClick, *event);
}

void EditWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A hand that trembles a little still clicks.
    if ((event->position().toPoint() - pressAt_).manhattanLength() > QApplication::startDragDistance()) pressMoved_ = true;
    if (!dragging_) return;
    dragAt_ = event->position().toPoint();
    dragStep();
}

void EditWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const int button = buttonOf(event->button());
    if (dragging_) {
        endDrag();
        return;
    }
    if (button == 0 || button != pressButton_ || pressMoved_ || isBusy()) return;
    pressButton_ = 0;
    mouseAction(button, kMouseSingleClick, *event);
}

void EditWindow::mouseAction(int button, int click, const QMouseEvent& event)
{
    const MouseAction action = MouseActionFor(button, modifiersOf(event.modifiers()), click);
    const QPoint at = event.position().toPoint();
    switch (action) {
    case MouseAction::None: return;
    case MouseAction::MarkWord:
    case MouseAction::MarkLine: {
        if (buffer_.hexMode) return;
        placeCursor(at, static_cast<int>(MouseMode::Click));
        {
            std::lock_guard lock(buffer_.lock);
            if (action == MouseAction::MarkWord) MarkCurrentWord(buffer_);
            else MarkCurrentLine(buffer_);
        }
        RecordMouseJump(buffer_);
        afterMouseChange();
        return;
    }
    case MouseAction::LocalMenu:
        openLocalMenu(at, click == kMousePress);
        return;
    case MouseAction::MarkColumnBlock: setColumnBlocks(1); break;
    case MouseAction::MarkNormalBlock: setColumnBlocks(0); break;
    case MouseAction::MarkBlock: break;
    }
    // Drag out a block: the press removes the old one and starts an empty
    // block under the pointer.
    placeCursor(at, static_cast<int>(MouseMode::Click));
    dragging_ = true;
    dragAt_ = at;
    placeCursor(at, static_cast<int>(MouseMode::Drag));
    dragTimer_.start(kDragScrollMs, this);
    afterMouseChange();
}

void EditWindow::dragStep()
{
    if (!dragging_ || isBusy()) return;
    placeCursor(dragAt_, static_cast<int>(MouseMode::Drag));
    update();
    refreshCaret();
    if (hooks_.viewMoved) hooks_.viewMoved();
}

void EditWindow::endDrag()
{
    dragging_ = false;
    dragTimer_.stop();
    pressButton_ = 0;
    // A macro being recorded hears where the drag ended, once.
    RecordMouseJump(buffer_);
    afterMouseChange();
}

void EditWindow::openLocalMenu(QPoint at, bool buttonHeld)
{
    placeCursor(at, static_cast<int>(MouseMode::Menu));
    bool inside;
    {
        std::lock_guard lock(buffer_.lock);
        inside = CursorInBlock(buffer_);
    }
    RecordMouseJump(buffer_);
    afterMouseChange();
    LocalMenuActions actions;
    actions.run = [this](CommandId id) { runCommand(CommandRequest{id}); };
    actions.terminate = [this] {
        if (hooks_.requestTerminate) hooks_.requestTerminate();
    };
    if (hooks_.localMenu) hooks_.localMenu(actions);
    QMenu* menu = MakeLocalMenu(this, inside, actions);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    (void)buttonHeld;  // a toolkit menu chooses on the release over an item either way
    menu->popup(mapToGlobal(at));
}

void EditWindow::offerSelectionSoon()
{
    selectionTimer_.start(kSelectionDelayMs, this);
}

void EditWindow::offerSelectionNow()
{
    selectionTimer_.stop();
    std::string bytes;
    bool utf8 = false;
    OfferedBlock now;
    {
        std::lock_guard lock(buffer_.lock);
        if (!HasBlock(buffer_) || buffer_.block.hidden) return;
        now = OfferedBlock{buffer_.block.begin.pos, buffer_.block.end.pos, ColumnBlockMode(buffer_), buffer_.generation};
        if (now == offered_) return;
        bytes = BlockText(buffer_);
        utf8 = buffer_.utf8;
    }
    offered_ = now;
    const ClipboardUtf8Scope page(utf8);
    shell().offerSelection(bytes, now.column);
}

}  // namespace tev
