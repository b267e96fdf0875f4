#include "app/gui/FramePlacement.h"

#include <algorithm>

namespace tev {

namespace {

QRect screenFor(const QRect& r, const QList<QRect>& screens)
{
    QRect best = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.first();
    long bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(r);
        const long area = common.isEmpty() ? 0 : static_cast<long>(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

QPoint centred(const QRect& screen, const QSize& size)
{
    return {screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2};
}

}  // namespace

QRect KeepOnScreen(const QRect& r, const QRect& screen)
{
    QRect out(r.topLeft(), r.size().boundedTo(screen.size()));
    if (out.right() > screen.right()) out.moveRight(screen.right());
    if (out.bottom() > screen.bottom()) out.moveBottom(screen.bottom());
    if (out.left() < screen.left()) out.moveLeft(screen.left());
    if (out.top() < screen.top()) out.moveTop(screen.top());
    return out;
}

QRect PlaceFrame(const PlacementInput& in)
{
    const QRect primary = in.screens.isEmpty() ? QRect(0, 0, 1024, 768) : in.screens.first();
    const int step = kCascadeStep * in.slot;
    QSize size = in.size;
    QPoint pos;
    if (in.slot == 25) {
        size = size.boundedTo(primary.size());
        pos = centred(primary, size);
    } else if (in.useSaved) {
        size = in.saved.size();
        if (in.savedMinOrMax) pos = in.saved.topLeft() + QPoint(step, step);
        else if (in.parentPos) pos = *in.parentPos + QPoint(kCascadeStep, kCascadeStep);
        else pos = in.saved.topLeft();
    } else {
        size = size.boundedTo(primary.size());
        pos = centred(primary, size) + QPoint(step, step);
    }
    const QRect wanted(pos, size);
    return KeepOnScreen(wanted, screenFor(wanted, in.screens));
}

}  // namespace tev
