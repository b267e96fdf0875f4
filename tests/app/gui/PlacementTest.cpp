// Where frames and dialogs go on the screen.
#include <gtest/gtest.h>

#include "app/gui/AppDialog.h"
#include "app/gui/FramePlacement.h"

namespace tev {
namespace {

const QRect kScreen(0, 0, 1280, 1024);

TEST(PlacementTest, FramesCascadeFromTheCentre)
{
    PlacementInput in;
    in.size = QSize(600, 400);
    in.screens = {kScreen};
    in.slot = 0;
    EXPECT_EQ(PlaceFrame(in), QRect(340, 312, 600, 400));
    in.slot = 3;
    EXPECT_EQ(PlaceFrame(in), QRect(400, 372, 600, 400));
    in.slot = 25;  // the viewer: centred, whatever its slot
    EXPECT_EQ(PlaceFrame(in), QRect(340, 312, 600, 400));
}

TEST(PlacementTest, SavedPositionsAndParents)
{
    PlacementInput in;
    in.size = QSize(600, 400);
    in.screens = {kScreen};
    in.useSaved = true;
    in.saved = QRect(100, 50, 500, 300);
    in.slot = 2;
    EXPECT_EQ(PlaceFrame(in), QRect(100, 50, 500, 300));
    in.parentPos = QPoint(200, 100);
    EXPECT_EQ(PlaceFrame(in), QRect(220, 120, 500, 300));
    in.savedMinOrMax = true;  // then the cascade from the saved place
    EXPECT_EQ(PlaceFrame(in), QRect(140, 90, 500, 300));
}

TEST(PlacementTest, EveryFrameLandsOnAScreen)
{
    const QRect second(1280, 0, 1024, 768);
    struct Case {
        QRect saved;
        QRect placed;
    } cases[] = {
        {QRect(5000, 4000, 500, 300), QRect(780, 724, 500, 300)},   // off every screen: onto the primary
        {QRect(-900, -700, 500, 300), QRect(0, 0, 500, 300)},        // before the top left corner
        {QRect(1000, 100, 500, 300), QRect(780, 100, 500, 300)},     // mostly on the primary, past its edge
        {QRect(1500, 600, 500, 300), QRect(1500, 468, 500, 300)},    // on the second screen, past its bottom
        {QRect(10, 10, 3000, 2000), QRect(0, 0, 1280, 1024)},        // larger than the screen
    };
    for (const Case& c : cases) {
        PlacementInput in;
        in.screens = {kScreen, second};
        in.useSaved = true;
        in.saved = c.saved;
        EXPECT_EQ(PlaceFrame(in), c.placed) << c.saved.x() << "," << c.saved.y();
    }
}

TEST(PlacementTest, DialogsCentreOverTheOwnerAndStayOnTheScreen)
{
    const QSize dialog(200, 100);
    struct Case {
        QRect owner;
        QPoint at;
    } cases[] = {
        {QRect(100, 100, 600, 400), QPoint(300, 250)},
        {QRect(-500, 300, 600, 400), QPoint(0, 450)},     // owner beyond the left edge
        {QRect(1100, 300, 600, 400), QPoint(1080, 450)},  // beyond the right edge
        {QRect(300, -390, 600, 400), QPoint(500, 0)},     // beyond the top
        {QRect(300, 900, 600, 400), QPoint(500, 924)},    // beyond the bottom
    };
    for (const Case& c : cases) {
        const QPoint p = CentreOverOwner(c.owner, dialog, kScreen);
        EXPECT_EQ(p, c.at) << c.owner.x() << "," << c.owner.y();
        EXPECT_TRUE(kScreen.contains(QRect(p, dialog)));
    }
}

TEST(PlacementTest, TheWholeFrameOfADialogStaysOnTheScreen)
{
    const QSize dialog(200, 100);
    const QMargins frame(4, 30, 4, 4);  // a title bar and borders
    const QSize outer(208, 134);
    for (const QRect& owner : {QRect(300, 900, 600, 400), QRect(1500, 1000, 600, 400), QRect(-700, -500, 600, 400),
                               QRect(100, 100, 600, 400)}) {
        const QPoint p = CentreOverOwner(owner, dialog, frame, kScreen);
        EXPECT_TRUE(kScreen.contains(QRect(p, outer))) << owner.x() << "," << owner.y();
    }
    EXPECT_EQ(CentreOverOwner(QRect(100, 100, 600, 400), dialog, frame, kScreen), QPoint(296, 233));
}

}  // namespace
}  // namespace tev
