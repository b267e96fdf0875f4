// A block on the window system's clipboard: Tev takes its own back whole,
// other programs see plain text in the display code page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <memory>

#include "app/gui/QtClipboard.h"
#include "app/gui/QtShell.h"
#include "settings/Settings.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        gSettings.CodePage = 850;
    }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(ClipboardTest, OwnBlockComesBackWholeWithItsKind)
{
    const std::string bytes("a\0b\r\n\xC9\xCD", 7);
    for (const bool column : {false, true}) {
        std::unique_ptr<QMimeData> data(MakeBlockMimeData(bytes, column));
        const Shell::ClipboardBlock back = BlockOfMimeData(data.get());
        EXPECT_TRUE(back.present);
        EXPECT_EQ(back.bytes, bytes);
        EXPECT_EQ(back.column, column);
    }
}

TEST_F(ClipboardTest, OtherProgramsSeeTextInTheCodePage)
{
    std::unique_ptr<QMimeData> data(MakeBlockMimeData("x\xC9\xCD\xBB", true));
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->text(), QString::fromUtf8("x\u2554\u2550\u2557"));
}

TEST_F(ClipboardTest, TextOfOtherProgramsBecomesBytes)
{
    QMimeData data;
    data.setText(QString::fromUtf8("a\u2554\u20ACz\n"));
    const Shell::ClipboardBlock block = BlockOfMimeData(&data);
    EXPECT_TRUE(block.present);
    EXPECT_FALSE(block.column);
    // A character the code page lacks becomes a question mark.
    EXPECT_EQ(block.bytes, "a\xC9?z\n");
    QMimeData empty;
    EXPECT_FALSE(BlockOfMimeData(&empty).present);
}

TEST_F(ClipboardTest, ShellPutsAndTakesTheClipboard)
{
    QtShell shell;
    ASSERT_TRUE(shell.putBlock(std::string("p\0q", 3), true));
    const Shell::ClipboardBlock back = shell.takeBlock();
    EXPECT_EQ(back.bytes, std::string("p\0q", 3));
    EXPECT_TRUE(back.column);
    EXPECT_EQ(shell.clipboardText(), std::string("p\0q", 3));
}

}  // namespace
}  // namespace tev
