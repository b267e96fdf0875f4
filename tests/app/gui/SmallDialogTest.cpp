// The small dialogs: the number dialogs of the jumps and the repetition,
// the date format, the memo, the ASCII table and the About box, each run
// through its command on a real document window.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include "app/gui/SmallDialogs.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/DateFormat.h"
#include "commands/Dispatcher.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "tests/app/gui/WhenShown.h"

namespace tev::test {
namespace {

using SmallDialogTest = GuiTest;

std::string lines(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

TEST_F(SmallDialogTest, JumpToLineShowsTheCursorLineAndJumpsToTheNumberRead)
{
    WriteFile(dir / "a.txt", lines(30));
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    // The cases run in order on the same buffer, so each expected line follows from the line the
    // case before left. "12abc" reads its leading 12.
    struct Case {
        const char* typed;  // null: Cancel
        LineNo line;
        bool refused;       // a message and the dialog stays open
    } cases[] = {{"12abc", 12, false}, {nullptr, 12, false}, {"-1", 12, false}, {" +3", 3, false}, {"-4", 3, true}};
    for (const Case& c : cases) {
        QString shownText;
        // The handler runs once the dialog shows. The entry must open with its text selected, and
        // after OK the dialog stays visible only when the number is refused.
        WhenShown<NumberDialog>([&](NumberDialog& d) {
            shownText = d.entry()->selectedText();
            EXPECT_EQ(d.owner(), &frame(0));
            if (!c.typed) {
                d.reject();
                return;
            }
            d.entry()->setText(QString::fromLatin1(c.typed));
            d.accept();
            EXPECT_EQ(d.isVisible(), c.refused) << c.typed;
        });
        const std::size_t messages = shell.messages.size();
        // The lock is held across the command, during which the modal dialog runs and the handler
        // acts on it.
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::JumpToLine);
        EXPECT_EQ(b.cursor.line, c.line) << (c.typed ? c.typed : "cancel");
        // A refused number adds exactly one message, and every other case adds none.
        EXPECT_EQ(shell.messages.size(), messages + (c.refused ? 1 : 0));
        EXPECT_FALSE(shownText.isEmpty());
    }
}

TEST_F(SmallDialogTest, RepeatDialogSetsTheCountOfTheNextCommand)
{
    WriteFile(dir / "a.txt", lines(30));
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    WhenShown<NumberDialog>([](NumberDialog& d) {
        EXPECT_EQ(d.entry()->text(), "1");
        d.entry()->setText("5");
        d.accept();
    });
    std::lock_guard lock(b.lock);
    ExecuteCommand(b, cmd::RepeatNextCommand);
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(b.cursor.line, 6);
}

TEST_F(SmallDialogTest, InsertDateTypesTheFormatOnlyAfterOk)
{
    WriteFile(dir / "a.txt", "ab");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    // A cancelled date dialog inserts nothing.
    WhenShown<DateFormatDialog>([](DateFormatDialog& d) { d.reject(); });
    {
        std::lock_guard lock(b.lock);
        ExecuteCommand(b, cmd::InsertDate);
        EXPECT_EQ(TextOf(b), "ab");
    }
    WhenShown<DateFormatDialog>([](DateFormatDialog& d) {
        // The second run starts with an empty entry. The brackets are copied as typed, only the
        // YYYY inside is replaced, and the result is inserted at the cursor before "ab".
        EXPECT_TRUE(d.entry()->text().isEmpty());
        d.entry()->setText("[YYYY]");
        d.accept();
    });
    std::lock_guard lock(b.lock);
    ExecuteCommand(b, cmd::InsertDate);
    EXPECT_EQ(TextOf(b), "[" + FormatDate("YYYY", Today()) + "]ab");
}

TEST_F(SmallDialogTest, OneMemoForAllWindowsKeepsItsTextWhenClosed)
{
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    open({"a.txt", "b.txt"});
    {
        std::lock_guard lock(BufferAt(0)->lock);
        ExecuteCommand(*BufferAt(0), cmd::Memo);
    }
    // The memo opened from the first document must be the same one the second document's command
    // finds. A QPointer tracks it so that its deletion can be awaited.
    QPointer<MemoDialog> memo = MemoDialog::Open();
    ASSERT_NE(memo, nullptr);
    {
        std::lock_guard lock(BufferAt(1)->lock);
        ExecuteCommand(*BufferAt(1), cmd::Memo);
    }
    EXPECT_EQ(MemoDialog::Open(), memo.data());  // no second memo
    memo->field()->setPlainText("remember this");
    // Escape closes the memo, which is then deleted, and its text is kept in the profile.
    QTest::keyClick(memo->field(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return memo.isNull(); }));
    EXPECT_EQ(gProfile.MemoText, "remember this");
    EXPECT_EQ(MemoDialog::Open(), nullptr);
}

TEST_F(SmallDialogTest, AsciiTableInsertsIntoTheLastActiveDocumentUnlessItIsBusy)
{
    WriteFile(dir / "a.txt", "xy");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    // The table inserts into the document of the last active slot, set here to the only one.
    gProgram.LastActiveSlot = 0;
    auto* table = new AsciiTableDialog(0);
    QPointer<AsciiTableDialog> alive = table;
    table->show();
    // The cells run sixteen to a row, so row 4, column 1 is 4*16+1 = 65, shown as "A" with its
    // decimal and hex forms.
    EXPECT_EQ(table->cells()->item(4, 1)->text(), "A");  // row 5, column 2
    table->cells()->setCurrentCell(4, 1);
    EXPECT_EQ(table->information()->text(), "'A'  65  0x41");
    // Code 0 is described with a space between the quotes.
    EXPECT_EQ(AsciiTableDialog::InformationOf(0), "' '  0  0x0");
    EXPECT_TRUE(AsciiTableDialog::InformationOf(255).endsWith("0xff"));
    table->insertSelected();
    EXPECT_EQ(TextOf(b), "Axy");

    // While a worker is marked busy on the document, inserting is refused with one beep and the
    // text stays as it was.
    b.busy.search = 1;  // a worker runs on the document
    const int beeps = shell.beeps;
    table->insertSelected();
    EXPECT_EQ(TextOf(b), "Axy");
    EXPECT_EQ(shell.beeps, beeps + 1);
    b.busy.search = 0;
    // Closing deletes the table, and the QPointer turns null once it is gone.
    table->close();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
}

TEST_F(SmallDialogTest, AsciiTableInsertsWhatTheCellShows)
{
    gSettings.CodePage = 437;
    WriteFile(dir / "a.txt", "x");
    open({"a.txt"});
    EditBuffer& b = *BufferAt(0);
    gProgram.LastActiveSlot = 0;
    auto* table = new AsciiTableDialog(0);
    QPointer<AsciiTableDialog> alive = table;
    table->show();
    // Under code page 437, the cell in row 8, column 0 is code 8*16 = 128.
    ASSERT_EQ(table->cells()->item(8, 0)->text(), QString::fromUtf8("\xC3\x87"));  // 128: C cedilla
    struct Case {
        bool utf8;
        int row, column;
        std::string expected;
    };
    // A UTF-8 buffer gets the UTF-8 form of the character the cell shows. The last case, not
    // UTF-8, gets the single byte 128.
    for (const Case& c : {Case{true, 8, 0, "\xC3\x87x"}, Case{true, 14, 0, "\xCE\xB1x"}, Case{true, 4, 1, "Ax"},
                          Case{false, 8, 0, "\x80x"}}) {
        {
            std::lock_guard<std::recursive_mutex> g(b.lock);
            b.utf8 = c.utf8;
            b.cursor.pos = 0;
            // The cursor goes back to the start before each insert, so the character lands in
            // front of "x".
            GotoPosition(b, 0, true, true);
        }
        table->cells()->setCurrentCell(c.row, c.column);
        table->insertSelected();
        std::lock_guard<std::recursive_mutex> g(b.lock);
        EXPECT_EQ(TextOf(b), c.expected) << c.row << "," << c.column;
        // The inserted bytes, which are the expected text minus the final "x", are deleted,
        // leaving "x" for the next case.
        DeleteText(b, 0, static_cast<std::int32_t>(c.expected.size() - 1), 1);
    }
    table->close();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
}

TEST_F(SmallDialogTest, AboutBoxNamesTheProgramAndItsVersion)
{
    WriteFile(dir / "a.txt", "a");
    open({"a.txt"});
    // The About box is checked and closed from the handler while ShowAboutBox runs it modally.
    WhenShown<AboutDialog>([](AboutDialog& d) {
        EXPECT_EQ(d.windowTitle(), "About Tev");
        EXPECT_TRUE(d.findChild<QLabel*>("version")->text().startsWith("tev "));
        d.accept();
    });
    ShowAboutBox(0, &frame(0));
}

}  // namespace
}  // namespace tev::test
