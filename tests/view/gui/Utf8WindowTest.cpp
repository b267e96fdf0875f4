// The edit window with a UTF-8 document: the keyboard's characters go in
// as their UTF-8 bytes, and the status line names the page in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/StatusBar.h"

namespace tev {
namespace {

class Utf8WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        gSettings.CodePage = 1208;
        view = std::make_unique<DocumentView>(buffer);
        view->resize(640, 400);
        view->show();
        view->editWindow()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        ResetProgramState();
    }
    // Each character as the keyboard delivers it: a key event with its text.
    void type(const QString& text)
    {
        for (const char32_t c : text.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
            QApplication::sendEvent(view->editWindow(), &press);
        }
    }

    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
};

TEST_F(Utf8WindowTest, TypedCharactersGoInAsTheirUtf8Bytes)
{
    buffer.utf8 = true;
    type(QString::fromUtf8("a\u00E9\u2192\u4E2D\u0416\U0001F600"));
    EXPECT_EQ(TextOf(buffer), "a\xC3\xA9\xE2\x86\x92\xE4\xB8\xAD\xD0\x96\xF0\x9F\x98\x80");
    EXPECT_EQ(view->statusBar()->fieldTexts()[5], "UTF-8");
}

TEST_F(Utf8WindowTest, ASingleByteDocumentTypesItsPagesBytes)
{
    buffer.utf8 = false;  // not valid UTF-8 when loaded: page 850
    type(QString::fromUtf8("a\u00E9"));
    EXPECT_EQ(TextOf(buffer), "a\x82");
    EXPECT_EQ(view->statusBar()->fieldTexts()[5], "CP850");
    gSettings.CodePage = 437;
    EXPECT_EQ(view->statusBar()->fieldTexts()[5], "CP437");
}

}  // namespace
}  // namespace tev
