// Where a new document frame goes and how big it is: cascaded from the
// centre, or at the saved position, always on a screen.
#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "view/ViewGeometry.h"

namespace tev {

constexpr int kCascadeStep = 20;  // pixels right and down per slot

struct PlacementInput {
    int slot = 0;
    QSize size;                       // the frame's default size
    bool useSaved = false;            // SaveWindowPos on and a position saved
    QRect saved;                      // the saved normal position and size
    bool savedMinOrMax = false;       // a minimised or maximised state was saved
    std::optional<QPoint> parentPos;  // position of the parent document's frame
    QList<QRect> screens;             // available areas of every screen; the first is the primary
    QSize decorations{0, 0};          // the window manager's frame around the client area
};

// What a frame holds around its text: the widths and heights of the scroll
// bars, menu bar, toolbar and status lines (`chrome`), and the window
// manager's frame (`decorations`).
struct FrameChrome {
    QSize chrome{0, 0};
    QSize decorations{0, 0};
};

// The client size of a frame of `columns` columns and `rows` rows of the
// editor font, insets included; `rows` 0 means as many rows as fit in two
// thirds of the screen's height, chrome and decorations counted. Never
// larger than the screen.
QSize FrameClientSize(const QRect& screen, const CellMetrics& m, int columns, int rows, const FrameChrome& around);

// The frame's position and size. The size never exceeds the screen; a
// position that would leave the frame partly or wholly off every screen
// is moved onto the screen that holds most of it (the primary screen
// when none does).
QRect PlaceFrame(const PlacementInput& in);

// Keeps a rectangle on the screen: moved left and up where it passes the
// right or bottom edge, never before the left or top edge.
QRect KeepOnScreen(const QRect& r, const QRect& screen);

}  // namespace tev
