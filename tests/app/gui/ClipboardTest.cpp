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

// A UTF-8 document exchanges UTF-8 text: copied and pasted through the
// shell in the document's scope, a character stays one character.
TEST_F(ClipboardTest, AUtf8DocumentExchangesUtf8Text)
{
    std::unique_ptr<QMimeData> data(MakeBlockMimeData("caf\xC3\xA9 \xE2\x86\x92 \xE4\xB8\xAD\xFF", false, true));
    EXPECT_EQ(data->text(), QString::fromUtf8("caf\u00E9 \u2192 \u4E2D\uFFFD"));
    QMimeData other;
    other.setText(QString::fromUtf8("\u0416\u2192\U0001F600"));
    EXPECT_EQ(BlockOfMimeData(&other, true).bytes, "\xD0\x96\xE2\x86\x92\xF0\x9F\x98\x80");

    QtShell shell;
    {
        const ClipboardUtf8Scope page(true);
        ASSERT_TRUE(shell.putBlock("\xC3\xA9", false));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("\u00E9"));
    QApplication::clipboard()->setText(QString::fromUtf8("\u00E9\u2192"));
    {
        const ClipboardUtf8Scope page(true);
        EXPECT_EQ(shell.takeBlock().bytes, "\xC3\xA9\xE2\x86\x92");
    }
    // Outside the scope the single-byte page holds.
    EXPECT_EQ(shell.takeBlock().bytes, "\x82?");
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
