// The toolbar band: its geometry and hit test, the rules for dimmed
// buttons, the descriptions, clicks that run commands, and the busy test.
#include <QImage>

#include "app/gui/ToolbarBand.h"
#include "text/EditBuffer.h"
#include "commands/CommandTable.h"
#include "commands/Dispatcher.h"
#include "platform/Paths.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/support/StubCommands.h"
#include "view/gui/StatusBar.h"

namespace tev::test {
namespace {

using ToolbarTest = GuiTest;

TEST_F(ToolbarTest, ButtonsAndSpacesTakeTheirPitchAndTheRightEdgeBelongsToTheButton)
{
    const std::vector<std::int32_t>& list = gProfile.toolbar;  // New Open Save SaveAs | Copy ...
    struct Case {
        int entry;
        int left;
    };
    // Buttons take 23 pixels each from a left margin of 4, and spaces take 10. Entry 1 starts at
    // 4+23 = 27, entry 3 at 27+2*23 = 73, the space at entry 4 at 96, entry 5 at 106, and entry 8
    // at 106+3*23 = 175.
    for (const Case c : {Case{0, 4}, Case{1, 27}, Case{3, 73}, Case{4, 96}, Case{5, 106}, Case{8, 175}, Case{9, 185}})
        EXPECT_EQ(ToolbarButtonLeft(list, c.entry), c.left) << c.entry;
    // An entry past the end of the list has no position.
    EXPECT_EQ(ToolbarButtonLeft(list, static_cast<int>(list.size())), -1);

    struct Hit {
        int x;
        int entry;
    };
    // Each button owns both of its edges. Button 0 spans 4 to 27, so 27 hits it and 28 hits button
    // 1, and x 96 still belongs to button 3. The space from 97 to 105 hits nothing, as do points
    // left of the margin or past the last entry.
    for (const Hit h : {Hit{3, -1}, Hit{4, 0}, Hit{27, 0}, Hit{28, 1}, Hit{96, 3}, Hit{97, -1}, Hit{105, -1}, Hit{106, 5},
                        Hit{5000, -1}})
        EXPECT_EQ(ToolbarButtonAt(list, h.x), h.entry) << h.x;
}

TEST_F(ToolbarTest, ImagesComeFromTheStripByRowAndColumn)
{
    const QImage& strip = ToolbarStrip();
    ASSERT_EQ(strip.size(), QSize(kToolbarStripWidth, kToolbarStripHeight));
    // Images sit 21 pixels apart in the strip, offset by one, nineteen to a row. Image 19 is row
    // 1, column 0 at (1, 22), and image 2 is at (1+2*21, 1) = (43, 1).
    EXPECT_EQ(ToolbarImage(19), strip.copy(1, 22, 20, 20));  // first of the second row
    EXPECT_EQ(ToolbarImage(2), strip.copy(43, 1, 20, 20));
    // The shipped strip is the drawing of ToolbarIcons.cpp.
    QImage shipped(QString::fromStdString(FindDataFile("toolbar.png")));
    ASSERT_FALSE(shipped.isNull());
    // Both images are converted to ARGB32 first, so the PNG's stored format cannot make equal
    // drawings compare unequal.
    EXPECT_EQ(shipped.convertToFormat(QImage::Format_ARGB32), DrawToolbarStrip().convertToFormat(QImage::Format_ARGB32));
    // Every command with a picture has one that is not blank.
    for (const CommandInfo& c : CommandCatalogue()) {
        if (c.toolbarImage < 0) continue;
        const QImage image = ToolbarImage(c.toolbarImage);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << c.name;
    }
}

TEST_F(ToolbarTest, DimmedButtonsFollowTheDocument)
{
    EditBuffer b;
    const StubCommands built{cmd::CopyBlockToClipbrd, cmd::PlayMacro, cmd::SaveText, cmd::NewFile, cmd::Undo};
    struct Case {
        CommandId command;
        bool recording;
        bool macroEmpty;
        bool readOnly;
        bool dimmed;
    };
    // The flags are recording, macro empty and read-only, in that order. The empty buffer has no
    // block and nothing to undo, a macro plays only when one exists and none is being recorded,
    // and read-only dims saving but not a new file.
    for (const Case c : {Case{cmd::CopyBlockToClipbrd, false, false, false, true},  // no block
                         Case{cmd::Undo, false, false, false, true},                // nothing to undo
                         Case{cmd::PlayMacro, false, true, false, true},
                         Case{cmd::PlayMacro, true, false, false, true},
                         Case{cmd::PlayMacro, false, false, false, false},
                         Case{cmd::SaveText, false, false, false, false},
                         Case{cmd::SaveText, false, false, true, true},
                         Case{cmd::NewFile, false, false, true, false}}) {
        EXPECT_EQ(ToolbarButtonDisabled(b, c.command, c.recording, c.macroEmpty, c.readOnly), c.dimmed) << c.command;
    }
    // A block whose begin and end positions are equal is empty and still dims copying; ending it
    // at 3 gives it text.
    b.block.begin.pos = 0;
    b.block.end.pos = 0;
    EXPECT_TRUE(ToolbarButtonDisabled(b, cmd::CopyBlockToClipbrd, false, false, false));
    b.block.end.pos = 3;
    EXPECT_FALSE(ToolbarButtonDisabled(b, cmd::CopyBlockToClipbrd, false, false, false));
    // A command without a handler is dimmed like its menu item.
    const CommandHandler had = CommandRowOf(cmd::NewFile)->handler;
    SetCommandHandler(cmd::NewFile, {});
    EXPECT_TRUE(ToolbarButtonDisabled(b, cmd::NewFile, false, false, false));
    SetCommandHandler(cmd::NewFile, had);
}

TEST_F(ToolbarTest, HoverShowsTheDescriptionAndAClickOnSaveSaves)
{
    WriteFile(dir / "a.txt", "old\n");
    open({"a.txt"});
    ToolbarBand* bar = frame(0).toolbar();
    ASSERT_TRUE(bar->isVisible());
    type(0, "new ");
    // The save button is entry 2, and the point lies ten pixels inside its left edge, within the
    // band's hit rows.
    const QPoint save(ToolbarButtonLeft(gProfile.toolbar, 2) + 10, 12);
    QTest::mouseMove(bar, save);
    EXPECT_EQ(bar->hovered(), 2);
    EXPECT_EQ(frame(0).view()->statusBar()->message().toStdString(), "Save current file");
    // x 100 falls in the space after entry 3, so nothing is hovered and the description is
    // cleared.
    QTest::mouseMove(bar, QPoint(100, 12));  // a space
    EXPECT_EQ(bar->hovered(), -1);
    EXPECT_EQ(frame(0).view()->statusBar()->message().toStdString(), "");
    gSettings.ShowToolbarDescription = 0;
    QTest::mouseMove(bar, save);
    EXPECT_EQ(frame(0).view()->statusBar()->message().toStdString(), "");
    gSettings.ShowToolbarDescription = 1;

    // Pressed, dragged off and released: nothing runs.
    QTest::mousePress(bar, Qt::LeftButton, {}, save);
    // The release happens over the margin, away from the pressed button, so the command must not
    // run and the file keeps its old text.
    QTest::mouseMove(bar, QPoint(2, 12));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 12));
    EXPECT_EQ(ReadFile(dir / "a.txt"), "old\n");

    // While the document is busy the button is refused as its keys are.
    BufferAt(0)->busy.search = 1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, save);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "old\n");
    BufferAt(0)->busy.search = 0;

    // With the document free, the click saves the typed "new " in front of the old line.
    QTest::mouseClick(bar, Qt::LeftButton, {}, save);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "new old\n");
    // Below the band's hit rows nothing is pressed.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(save.x(), 1));
    EXPECT_EQ(bar->pressed(), -1);
}

TEST_F(ToolbarTest, AClickOnADimmedButtonDoesNothing)
{
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    ToolbarBand* bar = frame(0).toolbar();
    const int undo = 13;  // nothing to undo yet
    ASSERT_EQ(gProfile.toolbar[undo], cmd::Undo);
    // The dimmed state is refreshed before it is read, and pressing a dimmed button leaves nothing
    // pressed.
    bar->refresh();
    EXPECT_TRUE(bar->entryDisabled(undo));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(ToolbarButtonLeft(gProfile.toolbar, undo) + 5, 12));
    EXPECT_EQ(bar->pressed(), -1);
}

}  // namespace
}  // namespace tev::test
