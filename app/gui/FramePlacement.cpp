/*
 * Works out where a document frame goes. PlaceFrame picks a position by case and works on the
 * outer rectangle, which is the client size plus the decorations. It moves that rectangle onto the
 * screen that overlaps it most, through screenFor and KeepOnScreen, and returns the client
 * rectangle. FrameClientSize turns a count of columns and rows into a client size that is bounded
 * by the screen.
 */
#include "app/gui/FramePlacement.h"

#include <algorithm>

namespace tev {

namespace {

QRect screenFor(const QRect& r, const QList<QRect>& screens)
{
    // With no screens the area is 1024x768 at the origin. A rectangle that overlaps no screen goes
    // to the first one, because only a strictly larger overlap replaces it.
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
    // The size is bounded first, so a move to one edge can never carry it past the opposite edge:
    // x 1800 with width 400, on a screen whose right edge is 1919, moves to x 1520.
    QRect out(r.topLeft(), r.size().boundedTo(screen.size()));
    if (out.right() > screen.right()) out.moveRight(screen.right());
    if (out.bottom() > screen.bottom()) out.moveBottom(screen.bottom());
    if (out.left() < screen.left()) out.moveLeft(screen.left());
    if (out.top() < screen.top()) out.moveTop(screen.top());
    return out;
}

QSize FrameClientSize(const QRect& screen, const CellMetrics& m, int columns, int rows, const FrameChrome& around)
{
    const QSize fixed = around.chrome + around.decorations;
    if (rows <= 0) rows = std::max(1, (screen.height() * 2 / 3 - fixed.height() - CellTop(0, m)) / std::max(1, m.lineHeight));
    const QSize wanted(CellLeft(columns, m) + around.chrome.width(), CellTop(rows, m) + around.chrome.height());
    return wanted.boundedTo(screen.size() - around.decorations);
}

QRect PlaceFrame(const PlacementInput& in)
{
    const QRect primary = in.screens.isEmpty() ? QRect(0, 0, 1024, 768) : in.screens.first();
    const int step = kCascadeStep * in.slot;
    QSize size = in.size;
    QPoint pos;
    // The frame is placed by its outer corner and sized by its client area.
    const QSize outer = in.decorations;
    // Slot 25 is centred on the primary screen with no cascade step, and a saved position is not
    // used for it.
    if (in.slot == 25) {
        size = size.boundedTo(primary.size() - outer);
        pos = centred(primary, size + outer);
    } else if (in.useSaved) {
        size = in.saved.size();
        // A saved minimised or maximised state cascades from the saved corner by the slot's step;
        // otherwise the frame goes one step past its parent, or exactly where it was saved.
        if (in.savedMinOrMax) pos = in.saved.topLeft() + QPoint(step, step);
        else if (in.parentPos) pos = *in.parentPos + QPoint(kCascadeStep, kCascadeStep);
        else pos = in.saved.topLeft();
    } else {
        size = size.boundedTo(primary.size() - outer);
        pos = centred(primary, size + outer) + QPoint(step, step);
    }
    const QRect wanted(pos, size + outer);
    const QRect kept = KeepOnScreen(wanted, screenFor(wanted, in.screens));
    return {kept.topLeft(), kept.size() - outer};
}

}  // namespace tev
