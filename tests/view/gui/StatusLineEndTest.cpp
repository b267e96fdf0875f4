// The status line names the document's line end, and follows a conversion.
#include <gtest/gtest.h>

#include <QApplication>

#include "commands/CommandCatalogue.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "view/gui/DocumentView.h"
#include "view/gui/StatusBar.h"

namespace tev {
namespace {

class StatusLineEndTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        view.reset();
        ResetProgramState();
    }
    // The text is loaded before the view is built, so the status bar shows it from the start.
    void show(const std::string& text)
    {
        test::LoadText(buffer, text);
        view = std::make_unique<DocumentView>(buffer);
        view->resize(640, 400);
        view->show();
        QApplication::processEvents();
    }
    // Field 6 of the status bar holds the line-end name that these tests check.
    QStringList fields() const { return view->statusBar()->fieldTexts(); }

    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
};

TEST_F(StatusLineEndTest, NamesTheLineEndAndFollowsAConversion)
{
    show("a\r\nb\r\n");
    EXPECT_EQ(fields()[6], "CRLF");
    EXPECT_EQ(ExecuteCommand(buffer, cmd::ConvertLineEnds), CommandStatus::Done);
    EXPECT_EQ(fields()[6], "LF");
    // Both ends of "a\r\nb\r\n" were CRLF, so the conversion reports 2 changed.
    EXPECT_EQ(view->statusBar()->message(), "Line ends: CRLF -> LF, 2 line ends changed");
    // A second conversion turns the LF ends back into CRLF.
    EXPECT_EQ(ExecuteCommand(buffer, cmd::ConvertLineEnds), CommandStatus::Done);
    EXPECT_EQ(fields()[6], "CRLF");
}

TEST_F(StatusLineEndTest, AnLfTextShowsLf)
{
    show("a\nb\r\n");
    // A text with one LF end and one CRLF end is named LF.
    EXPECT_EQ(fields()[6], "LF");
}

}  // namespace
}  // namespace tev
