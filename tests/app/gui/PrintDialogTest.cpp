// The Print dialog and the print it starts from a document window: the
// page length that leaves no text line is refused, OK stores the settings
// and prints into the file named as the port (asking before it replaces
// one), and PrintBlock without a block only beeps.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "app/gui/PrintDialogs.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "print/PageFormatter.h"
#include "print/PrintJob.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/app/gui/WhenShown.h"

namespace tev::test {
namespace {

using PrintDialogTest = GuiTest;

TEST_F(PrintDialogTest, RefusesAPageLengthWithoutTextLinesThenPrintsIntoTheFile)
{
    WriteFile(dir / "a.txt", "alpha\n\tbeta\n");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    const std::string out = dir / "pages.txt";
    bool stayedOpen = false;
    WhenShown<PrintDialog>([&](PrintDialog& d) {
        EXPECT_TRUE(d.sourceButton(kPrintAll)->isChecked());
        EXPECT_FALSE(d.fromBox()->isEnabled());
        d.sourceButton(kPrintRange)->click();
        EXPECT_TRUE(d.fromBox()->isEnabled());
        d.sourceButton(kPrintAll)->click();
        d.pageLengthBox()->setValue(6);  // the default templates take 6 lines
        d.accept();
        stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        d.pageLengthBox()->setValue(8);
        d.portBox()->setEditText(QString::fromStdString(out));
        d.headerField()->setText(QStringLiteral("&p&l"));
        d.accept();
    });
    ExecuteCommand(b, cmd::Print);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_NE(shell.messages[0].text.find("page length"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return b.busy.printing == 0; }));
    EXPECT_EQ(gProfile.print.PrintPageLength, 8);
    EXPECT_EQ(gProfile.print.Header, "&p&l");
    EXPECT_EQ(ReadFile(out), "1\r\nalpha\r\n        beta\r\n\r\n\r\n\r\n-------\r\n1\f");

    // The file is there now: the next print asks, and No leaves it alone.
    WriteFile(out, "keep");
    WhenShown<PrintDialog>([](PrintDialog& d) { d.accept(); });
    shell.answers.push_back(Answer::No);
    ExecuteCommand(b, cmd::Print);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_NE(shell.questions[0].text.find("pages.txt"), std::string::npos);
    EXPECT_EQ(b.busy.printing, 0);
    EXPECT_EQ(ReadFile(out), "keep");
}

TEST_F(PrintDialogTest, PrintBlockWithoutABlockBeeps)
{
    WriteFile(dir / "a.txt", "alpha\n");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    const int before = shell.beeps;
    ExecuteCommand(b, cmd::PrintBlock);
    EXPECT_EQ(shell.beeps, before + 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PrintDialogTest, TheProgressDialogShowsThePagesAndCancels)
{
    auto progress = std::make_shared<PrintProgress>();
    progress->page = 3;
    progress->pages = 7;
    PrintProgressDialog d(0, nullptr, progress);
    ASSERT_TRUE(WaitFor([&] { return d.pageField()->text() == QStringLiteral("3"); }));
    EXPECT_EQ(d.pageCountField()->text(), QStringLiteral("7"));
    d.reject();
    EXPECT_TRUE(progress->cancel.load());
}

}  // namespace
}  // namespace tev::test
