// "Convert line ends" from the Edit menu of a document window: the text,
// the status line's line end field and message, and the saved bytes.
#include <QAction>

#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/DocumentView.h"
#include "view/gui/StatusBar.h"

namespace tev::test {
namespace {

using LineEndMenuTest = GuiTest;

TEST_F(LineEndMenuTest, TheEditMenuConvertsEitherWayAndSaves)
{
    WriteFile(dir / "a.txt", "one\r\ntwo\r\n");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    MainFrame& f = frame(0);
    StatusBar* status = f.view()->statusBar();
    EXPECT_EQ(status->fieldTexts()[6], "CRLF");
    ASSERT_NE(f.action(423), nullptr);
    ASSERT_TRUE(f.action(423)->isEnabled());

    f.action(423)->trigger();
    EXPECT_EQ(TextOf(b), "one\ntwo\n");
    EXPECT_EQ(status->fieldTexts()[6], "LF");
    EXPECT_EQ(status->message(), "Line ends: CRLF -> LF, 2 line ends changed");
    ExecuteCommand(b, cmd::SaveText);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "one\ntwo\n");

    f.action(423)->trigger();
    EXPECT_EQ(TextOf(b), "one\r\ntwo\r\n");
    EXPECT_EQ(status->fieldTexts()[6], "CRLF");
}

}  // namespace
}  // namespace tev::test
