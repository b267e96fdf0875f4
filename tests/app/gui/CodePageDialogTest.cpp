// The "Convert codepage" dialog through its command on a document window:
// the CodePage setting shown the first time, the last choice afterwards,
// a number typed without parentheses, Cancel converting nothing.
#include <QComboBox>
#include <QTimer>

#include "app/gui/CodePageDialog.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/app/gui/WhenShown.h"

namespace tev::test {
namespace {

using CodePageDialogTest = GuiTest;

TEST_F(CodePageDialogTest, ConvertsWithTheChosenPagesAndRemembersThem)
{
    // The file holds one byte that must change between code pages, so the conversion can be seen
    // in the document's text.
    WriteFile(dir / "a.txt", "caf\x82\n");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    // Set after the document is open, yet both boxes show it the first time the dialog comes up,
    // as its entry "Latin 1(850)".
    gSettings.CodePage = 850;
    QString shownFrom, shownTo;
    WhenShown<CodePageDialog>([&](CodePageDialog& d) {
        shownFrom = d.fromBox()->currentText();
        shownTo = d.toBox()->currentText();
        d.fromBox()->setEditText(QStringLiteral("IBM PC(437)"));
        // A bare number with a leading space and no parentheses is accepted; the next run shows it
        // as the entry "Windows(1004)".
        d.toBox()->setEditText(QStringLiteral(" 1004"));
        d.accept();
    });
    // The command runs the dialog modally, so the callback registered just above answers it before
    // this call returns.
    ExecuteCommand(b, cmd::ConvertCodepage);
    EXPECT_EQ(shownFrom, QStringLiteral("Latin 1(850)"));
    EXPECT_EQ(shownTo, QStringLiteral("Latin 1(850)"));
    // Reading the byte as page 437 and writing it as page 1004 gives the expected byte.
    EXPECT_EQ(TextOf(b), "caf\xe9\n");

    WhenShown<CodePageDialog>([&](CodePageDialog& d) {
        shownFrom = d.fromBox()->currentText();
        shownTo = d.toBox()->currentText();
        // Cancel must leave the text as it was, while the boxes still reveal the remembered pages.
        d.reject();
    });
    ExecuteCommand(b, cmd::ConvertCodepage);
    EXPECT_EQ(shownFrom, QStringLiteral("IBM PC(437)"));
    EXPECT_EQ(shownTo, QStringLiteral("Windows(1004)"));
    EXPECT_EQ(TextOf(b), "caf\xe9\n");
}

TEST(CodePageNumberTest, ReadsTheNumberInParenthesesOrTheWholeText)
{
    EXPECT_EQ(CodePageNumberOf(QStringLiteral("Latin 2(852)")), 852);
    EXPECT_EQ(CodePageNumberOf(QStringLiteral("1004")), 1004);
    // Leading spaces and a plus sign are skipped.
    EXPECT_EQ(CodePageNumberOf(QStringLiteral("  +437")), 437);
    // The digits after the last opening parenthesis count, even with no closing one.
    EXPECT_EQ(CodePageNumberOf(QStringLiteral("x(12(865")), 865);
    // Text with no number gives 0.
    EXPECT_EQ(CodePageNumberOf(QStringLiteral("none")), 0);
}

}  // namespace
}  // namespace tev::test
