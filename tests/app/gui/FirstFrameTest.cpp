// The size and place of a frame that has no saved position: the right
// margin's column in view, two thirds of the screen high, centred.
#include <gtest/gtest.h>

#include "app/gui/FramePlacement.h"

namespace tev {
namespace {

// Cells of 8 x 17 pixels with a 4-pixel inset; a vertical bar 15 wide,
// and 100 pixels of bars, menus and status line above and below the text;
// a title bar of 30.
const CellMetrics kCells{17, 4, 8, 4};
const FrameChrome kAround{QSize(15, 100), QSize(0, 30)};

TEST(FirstFrameTest, EightyOneColumnsAndTwoThirdsOfTheScreenCentred)
{
    struct Case {
        QRect screen;
        QRect placed;  // client area: position of the outer corner, client size
    } cases[] = {
        // 4 + 81 * 8 + 15 wide; (720 - 130 - 4) / 17 = 34 rows: 4 + 34 * 17 + 100 high.
        {QRect(0, 0, 1920, 1080), QRect(626, 184, 667, 682)},
        // (682 - 130 - 4) / 17 = 32 rows.
        {QRect(0, 0, 1280, 1024), QRect(306, 173, 667, 648)},
        // A screen with a panel on top: centred in what is left.
        {QRect(0, 40, 1920, 1040), QRect(626, 221, 667, 648)},
    };
    for (const Case& c : cases) {
        const QSize size = FrameClientSize(c.screen, kCells, 81, 0, kAround);
        PlacementInput in;
        in.size = size;
        in.decorations = kAround.decorations;
        in.screens = {c.screen};
        const QRect placed = PlaceFrame(in);
        EXPECT_EQ(placed, c.placed) << c.screen.width() << "x" << c.screen.height();
        // Frame and all within two thirds of the height; one more row would not be.
        const int twoThirds = c.screen.height() * 2 / 3;
        EXPECT_LE(placed.height() + 30, twoThirds);
        EXPECT_GT(placed.height() + 30 + kCells.lineHeight, twoThirds);
        // Centred: as much room above as below, left as right (within a pixel).
        EXPECT_LE(std::abs((placed.top() - c.screen.top()) - (c.screen.bottom() - placed.bottom() - 30)), 1);
        EXPECT_LE(std::abs((placed.left() - c.screen.left()) - (c.screen.right() - placed.right())), 1);
    }
}

TEST(FirstFrameTest, ChosenSizesAndSmallScreens)
{
    const QRect screen(0, 0, 1920, 1080);
    // A number of rows chosen in the settings is kept.
    EXPECT_EQ(FrameClientSize(screen, kCells, 132, 25, kAround), QSize(4 + 132 * 8 + 15, 4 + 25 * 17 + 100));
    // A small screen: never larger than the screen, the title bar counted.
    const QRect small(0, 0, 600, 400);
    EXPECT_EQ(FrameClientSize(small, kCells, 81, 40, kAround), QSize(600, 370));
    // A screen too low for a single row of two thirds: still one row.
    EXPECT_EQ(FrameClientSize(QRect(0, 0, 800, 150), kCells, 81, 0, kAround).height(), 120);
    // Further frames cascade from the centred one.
    PlacementInput in;
    in.size = FrameClientSize(screen, kCells, 81, 0, kAround);
    in.decorations = kAround.decorations;
    in.screens = {screen};
    in.slot = 2;
    EXPECT_EQ(PlaceFrame(in).topLeft(), QPoint(626 + 40, 184 + 40));
}

}  // namespace
}  // namespace tev
