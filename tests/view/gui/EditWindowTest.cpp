#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <QDir>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "keys/KeyBindings.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"
#include "view/CodePage.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditorFont.h"
#include "view/gui/EditWindow.h"
#include "view/gui/StatusBar.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

class EditWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        view = std::make_unique<DocumentView>(buffer);
        view->resize(640, 400);
        view->show();
        view->editWindow()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { view.reset(); }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QTest::keyClick(view->editWindow(), static_cast<Qt::Key>(k), mods);
        (void)text;
    }
    void type(const QString& text) { QTest::keyClicks(view->editWindow(), text); }

    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
};

TEST_F(EditWindowTest, TypedCharactersReachTheText)
{
    type("hello");
    EXPECT_EQ(TextOf(buffer), "hello");
    EXPECT_EQ(buffer.cursor.column, 6);
}

TEST_F(EditWindowTest, CtrlKCtrlBRunsBeginBlock)
{
    test::LoadText(buffer, "abc def");
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(buffer.block.begin.pos, -1);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(buffer.block.begin.pos, 2);
    EXPECT_EQ(TextOf(buffer), "abc def");
}

TEST_F(EditWindowTest, EscNeverReachesTheKeyBindings)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings("CursorRight Esc\n", set));
    InstallKeyBindings(set);
    int terminates = 0;
    EditWindowHooks hooks;
    hooks.requestTerminate = [&] { ++terminates; };
    view->editWindow()->setHooks(hooks);
    test::LoadText(buffer, "abc");
    key(Qt::Key_Escape);
    EXPECT_EQ(terminates, 1);
    EXPECT_EQ(buffer.cursor.pos, 0);
    ResetKeyBindings(true);
}

TEST_F(EditWindowTest, BusyDocumentIgnoresTyping)
{
    buffer.busy.search = 1;
    type("x");
    EXPECT_EQ(TextOf(buffer), "");
    buffer.busy.search = 0;
    // Another document still takes input.
    EditBuffer other;
    DocumentView otherView(other);
    otherView.show();
    QTest::keyClicks(otherView.editWindow(), "y");
    EXPECT_EQ(TextOf(other), "y");
}

// Keys pressed while the file is read run in order once it is loaded, after
// the cursor takes its place: none is lost, so none of those after it edits
// another place. Esc stops the load and drops the keys before it.
TEST_F(EditWindowTest, KeysPressedWhileLoadingRunOnceLoaded)
{
    bool loading = true;
    EditWindowHooks hooks;
    hooks.isLoading = [&] { return loading; };
    hooks.isBusy = [&] { return loading; };
    view->editWindow()->setHooks(hooks);
    test::LoadText(buffer, "abc\ndef");
    key(Qt::Key_End, Qt::ControlModifier);
    type("xyz");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    type("Q");
    EXPECT_EQ(TextOf(buffer), "abc\ndef");
    loading = false;
    view->editWindow()->documentLoaded(true, 1, 1);
    EXPECT_EQ(TextOf(buffer), "abc\ndefxQyz");

    loading = true;
    type("n");
    key(Qt::Key_Escape);
    loading = false;
    view->editWindow()->documentLoaded(true, 1, 1);
    EXPECT_EQ(TextOf(buffer), "abc\ndefxQyz");
}

TEST_F(EditWindowTest, TinyWindowKeepsOneRowAndOneColumn)
{
    view->editWindow()->resize(2, 2);
    view->editWindow()->layoutRows();
    EXPECT_EQ(buffer.view.rows, 1);
    EXPECT_EQ(buffer.view.columns, 1);
}

TEST_F(EditWindowTest, DroppedFilesOpenAndAFolderIsReportedOnce)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QStringList opened;
    QStringList messages;
    EditWindowHooks hooks;
    hooks.openFiles = [&](const QStringList& files) { opened += files; };
    hooks.statusMessage = [&](const QString& m) { messages << m; };
    view->editWindow()->setHooks(hooks);
    test::RecordingShell sh;
    test::ScopedShell scoped(sh);

    view->editWindow()->openDroppedUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(b)});
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Dropped object was not a file.");
    EXPECT_EQ(sh.beeps, 1);
}

TEST_F(EditWindowTest, StatusLineShowsColumnAndLine)
{
    type("ab");
    const QStringList fields = view->statusBar()->fieldTexts();
    EXPECT_EQ(fields[0], "    3:     1");
    EXPECT_EQ(fields[1], "*");
    EXPECT_EQ(fields[2], "Ins");
}

// A line far longer than any window: Ctrl-End reaches its end, typing
// there keeps its order, the horizontal bar reaches the end, the row shows
// the line's last characters and the status line the whole column.
TEST_F(EditWindowTest, LongLineIsReachedAndShownWhole)
{
    std::string line(300000, 'a');
    line.replace(line.size() - 3, 3, "END");
    test::LoadText(buffer, line);
    // The column of the command line (-C) is reached too.
    view->editWindow()->documentLoaded(true, 1, 250000);
    EXPECT_EQ(buffer.cursor.pos, 249999);
    EXPECT_EQ(buffer.cursor.column, 250000);
    EXPECT_LT(buffer.cursor.column - buffer.view.leftColumn, buffer.view.columns + 1);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(buffer.cursor.pos, 300000);
    EXPECT_EQ(buffer.cursor.column, 300001);
    type("xyz");
    EXPECT_EQ(TextOf(buffer), line + "xyz");
    EXPECT_EQ(buffer.cursor.column, 300004);
    // Back over what was typed, to the typed y: the caret stands in the window.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    type("Q");
    EXPECT_EQ(TextOf(buffer).substr(299997), "ENDxQyz");

    const QScrollBar* bar = view->horizontalBar();
    EXPECT_GE(bar->maximum() + buffer.view.columns, 300004);
    EXPECT_EQ(bar->value(), buffer.view.leftColumn);
    const QRect caret = view->editWindow()->caretRect();
    EXPECT_GE(caret.x(), 0);
    EXPECT_LT(caret.x(), view->editWindow()->width());

    const QStringList fields = view->statusBar()->fieldTexts();
    EXPECT_EQ(fields[0], "300003:     1");
    const QFontMetrics fm(view->statusBar()->font());
    EXPECT_GE(view->statusBar()->fieldRect(0).width(), fm.horizontalAdvance(fields[0]));
    EXPECT_GE(view->statusBar()->fieldRect(1).left(), view->statusBar()->fieldRect(0).right());

    // The bar scrolls back to the start and out to the end again.
    view->horizontalBar()->setValue(0);
    EXPECT_EQ(buffer.view.leftColumn, 0);
    view->horizontalBar()->setValue(bar->maximum());
    EXPECT_EQ(buffer.view.leftColumn, bar->maximum());
    EXPECT_GE(buffer.view.leftColumn + buffer.view.columns, 300005);
}

TEST_F(EditWindowTest, CaretStandsWhereTheStatusLineSays)
{
    test::LoadText(buffer, "\tab\ncd");
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    const CellMetrics& m = view->editWindow()->metrics();
    const QRect caret = view->editWindow()->caretRect();
    EXPECT_EQ(caret.x(), CellLeft(1, m));
    EXPECT_EQ(caret.bottom() + 1, CellTop(2, m));
}

TEST_F(EditWindowTest, HeldCursorKeyMovesAsOftenAsItRepeated)
{
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\n";
    test::LoadText(buffer, text);
    for (int i = 0; i < 10; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/i > 0);
        QApplication::sendEvent(view->editWindow(), &press);
    }
    QApplication::processEvents();
    EXPECT_EQ(buffer.cursor.line, 11);
    // Another key keeps its order after the merged ones.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view->editWindow(), &again);
    type("x");
    EXPECT_EQ(buffer.cursor.line, 12);
    EXPECT_EQ(TextOf(buffer).substr(55, 5), "xline");
}

// A picture of a document with tabs, a block and the status line: the caret
// is drawn in the cell the status line names.
TEST_F(EditWindowTest, ScreenshotShowsTheCaretWhereTheStatusLineSays)
{
    test::LoadText(buffer, "int main()\n{\n\treturn 0;\t// done\n}\n");
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_End);
    buffer.block.begin.pos = 11;
    buffer.block.begin.line = 2;
    buffer.block.end.pos = 21;
    buffer.block.end.line = 3;
    gSettings.InsertCursorStyle = 0;  // steady, so the picture always holds it
    view->editWindow()->refreshCaret();
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    const char* dir = std::getenv("TEV_SCREENSHOT_DIR");
    if (dir) shot.save(QString(dir) + "/edit-window.png");

    const QStringList fields = view->statusBar()->fieldTexts();
    const QStringList parts = fields[0].split(':');
    const int column = parts[0].trimmed().toInt();
    const int line = parts[1].trimmed().toInt();
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 32);  // tab to 9, "return 0;" to 18, tab to 25, "// done" to 32
    const CellMetrics& m = view->editWindow()->metrics();
    const QPoint cell(CellLeft(column - 1, m) + 1, CellTop(line - 1, m) + m.lineHeight / 2);
    const QPoint inEdit = view->editWindow()->mapTo(view.get(), cell);
    // The caret inverts the white background there; the cell after it stays white.
    EXPECT_NE(shot.pixelColor(inEdit), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(inEdit + QPoint(m.charWidth, 0)), QColor(Qt::white));
    // The block's cells are drawn in the block colour (black background).
    const QPoint blockCell = view->editWindow()->mapTo(view.get(), QPoint(CellLeft(10, m) + 1, CellTop(2, m) + 1));
    EXPECT_EQ(shot.pixelColor(blockCell), QColor(Qt::black));
    // Text and grid agree: the last character of the line ends before the caret.
    const QFontMetrics fm(SettingsEditorFont());
    EXPECT_EQ(fm.horizontalAdvance(QString(7, 'x')), 7 * m.charWidth);
}

// Every control byte is drawn with a glyph the editor font has (no empty
// box), and a row with control bytes keeps to the column grid: what
// follows them is drawn where it is drawn after plain characters.
TEST_F(EditWindowTest, ControlBytesHaveGlyphsAndKeepTheGrid)
{
    const QFontMetrics fm(view->editWindow()->font());
    const CodePageTable& cp = CodePageTable::For(ResolveCodePage(gSettings.CodePage));
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x20 && b != 0x7F) continue;
        const char32_t g = cp.glyph(static_cast<unsigned char>(b));
        EXPECT_TRUE(fm.inFontUcs4(g)) << "byte " << b << " glyph U+" << std::hex << static_cast<unsigned>(g);
    }

    auto tailOfRow = [&](const std::string& head) {
        test::LoadText(buffer, head + "grid|");
        view->editWindow()->repaint();
        const QImage shot = view->editWindow()->grab().toImage();
        const CellMetrics& m = view->editWindow()->metrics();
        const int from = CellLeft(static_cast<int>(head.size()), m);
        return shot.copy(from, CellTop(0, m), 5 * m.charWidth, m.lineHeight);
    };
    const QImage plain = tailOfRow("xxxxxxxx");
    const QImage controls = tailOfRow(std::string("\x01\x02\x03\x1B\x7F\x10\x1E\x00", 8));
    EXPECT_FALSE(plain.isNull());
    EXPECT_EQ(controls, plain);
}

}  // namespace
}  // namespace tev
