/*
 * Places dialogs over their owner window and keeps them on the screen, frame included. The free
 * functions compute the point; the QWidget overload finds the screen, the area to centre over and
 * the frame, then moves the dialog. AppDialog calls it on each show and runs modal dialogs so that
 * a dialog destroyed during exec is not deleted twice.
 */
#include "app/gui/AppDialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace tev {

QPoint CentreOverOwner(const QRect& owner, const QSize& dialog, const QRect& screen)
{
    // Example: owner at x 100, width 800, dialog width 400 gives x 300.
    int x = owner.x() + (owner.width() - dialog.width()) / 2;
    int y = owner.y() + (owner.height() - dialog.height()) / 2;
    // QRect::right() is x + width - 1, hence the +1; a 400-wide dialog at 1700 on a 1920-wide
    // screen moves to 1520.
    if (x + dialog.width() > screen.right() + 1) x = screen.right() + 1 - dialog.width();
    if (y + dialog.height() > screen.bottom() + 1) y = screen.bottom() + 1 - dialog.height();
    // The left and top checks come last, so a dialog larger than the screen keeps its left and top
    // edges visible.
    if (x < screen.left()) x = screen.left();
    if (y < screen.top()) y = screen.top();
    return {x, y};
}

QPoint CentreOverOwner(const QRect& owner, const QSize& dialog, const QMargins& frame, const QRect& screen)
{
    const QSize outer(dialog.width() + frame.left() + frame.right(), dialog.height() + frame.top() + frame.bottom());
    return CentreOverOwner(owner, outer, screen);
}

namespace {

QMargins frameOf(const QWidget* w)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

void CentreOverOwner(QWidget* dialog, const QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : dialog->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect over = owner ? owner->frameGeometry() : area;
    QMargins frame = frameOf(dialog);
    if (frame.isNull() && owner && owner->isWindow()) frame = frameOf(owner);
    // move() places the frame's corner.
    dialog->move(CentreOverOwner(over, dialog->size(), frame, area));
}

AppDialog::AppDialog(int slot, QWidget* owner) : QDialog(owner), slot_(slot), owner_(owner) {}

int AppDialog::RunModal(QDialog* dialog, int gone)
{
    QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    // The guard turns null when the dialog was destroyed during exec; deleting it again would be a
    // double delete.
    if (!guard) return gone;
    delete dialog;
    return result;
}

void AppDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the base show, so that each showing, not just the first, is centred with the current
    // sizes.
    CentreOverOwner(this, owner_.data());
}

}  // namespace tev
