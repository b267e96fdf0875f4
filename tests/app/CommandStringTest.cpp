// Opening the documents of a command string against the document table.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/CommandLine.h"
#include "app/CommandString.h"
#include "text/Types.h"
#include "commands/CommandCatalogue.h"
#include "commands/Dispatcher.h"
#include "documents/Saving.h"
#include "documents/Documents.h"
#include "tests/documents/DocumentsTestSupport.h"

namespace tev::test {
namespace {

// Joins items with the separator, with none before the first or after the last.
std::string Cs(std::vector<std::string> items)
{
    std::string s;
    for (const std::string& i : items) {
        if (!s.empty()) s += kItemSeparator;
        s += i;
    }
    return s;
}

class CommandStringTest : public DocumentsTest {
protected:
    // Hands the string over, then lets the shell run until no slot has a load in progress, so each
    // test sees finished documents.
    void run(const std::string& commands, int mode = kOpenNamed)
    {
        ProcessCommandString(commands, -2, mode);
        shell_.runUntil([] {
            for (int s = 0; s < kTableSlotCount; ++s) {
                if (const DocumentRecord* r = DocumentAt(s); r && r->load) return false;
            }
            return true;
        });
    }
    int openCount() const
    {
        int n = 0;
        // Counts user slots only; the viewer slot is outside this range.
        for (int s = 0; s < kUserSlotCount; ++s) n += SlotInUse(s);
        return n;
    }
};

TEST(OptionNumber, ReadsLikeTheSenderWroteIt)
{
    // Leading spaces are skipped, and reading stops at the first non-digit. Text with no number
    // gives 0, and results saturate at the 32-bit limits, so "99999999999" gives 2147483647.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"100", 100},   {"  42x", 42},  {"-5", -5},       {"+7", 7},   {"", 0},
        {"abc", 0},     {"--5", 0},     {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"2147483648", 2147483647},     {"00000000000000000012", 12},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadOptionNumber(text), value) << text;
}

TEST(CommandStringParse, ReadsOptionsAndFilesWithoutActing)
{
    using namespace std::string_literals;
    struct Case {
        std::string commands;
        std::vector<std::string> directories;
        std::optional<std::int64_t> line;
        std::optional<std::int32_t> column;
        std::vector<std::string> files;
    };
    // A later -L wins over an earlier -l ("-l0" then "-L7" gives 7). A column below 1 becomes 1.
    // Empty items, "-" and unknown options such as "-Qnew" are skipped. Line and column stay empty
    // when no option gives them.
    const std::vector<Case> cases = {
        {"", {}, {}, {}, {}},
        {Cs({"-D/srv", "-Dwork", "-D", "a.txt"}), {"/srv", "work"}, {}, {}, {"a.txt"}},
        {Cs({"b", "-l0", "-L7", "-c99999", "", "-", "-Qnew", "c"}), {}, 7, 99999, {"b", "c"}},
        {Cs({"-C-3", "x y"}), {}, {}, 1, {"x y"}},
        // A NUL ends the string: nothing after it is read.
        {"-D/tmp\0"s + kItemSeparator + "-L9", {"/tmp"}, {}, {}, {}},
        {Cs({"-L4", "a.txt\0b.txt"s, "-L5"}), {}, 4, {}, {"a.txt"}},
        {"\0-Dx"s, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const CommandStringRequest r = ParseCommandString(c.commands);
        EXPECT_EQ(r.directories, c.directories) << c.commands;
        EXPECT_EQ(r.line, c.line) << c.commands;
        EXPECT_EQ(r.column, c.column) << c.commands;
        EXPECT_EQ(r.files, c.files) << c.commands;
        EXPECT_FALSE(r.olderLayout || r.hexOnOpen || r.readOnly) << c.commands;
    }
    const CommandStringRequest flags = ParseCommandString(Cs({"-r", "-H", "-3"}));
    EXPECT_TRUE(flags.olderLayout && flags.hexOnOpen && flags.readOnly);
}

TEST_F(CommandStringTest, AFileNameEndsAtANul)
{
    WriteFile(home / "a.txt", "a");
    // The 11 bytes hold an embedded NUL, so only "a.txt" is opened.
    run(Cs({"-D" + home.path(), std::string("a.txt\0-tail", 11)}));
    ASSERT_EQ(openCount(), 1);
    EXPECT_EQ(DocumentAt(0)->fileName, home / "a.txt");
}

TEST_F(CommandStringTest, OptionsAreClampedAndActOnTheWholeString)
{
    struct Case {
        std::vector<std::string> items;
        std::int64_t line;
        int column;
    };
    // Values below 1 become 1. A column beyond kMaxColumn is cut to it, and a line beyond
    // kMaxTextLength is cut to that.
    const std::vector<Case> cases = {
        {{"-D" + home.path()}, 1, 1},
        {{"-C0"}, 1, 1},
        {{"-C99999"}, 1, 99999},
        {{"-C123456789"}, 1, 123456789},
        {{"-C99999999999999"}, 1, kMaxColumn},
        {{"-L-5"}, 1, 1},
        {{"-L0"}, 1, 1},
        {{"-L99999999999999"}, 99999999999999, 1},
        {{"-L999999999999999999999999"}, kMaxTextLength, 1},
        {{"-c-99999999999999"}, 1, 1},
        {{"-l12", "-c34"}, 12, 34},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items = c.items;
        items.push_back(home / "f.txt");
        items.push_back("-Q");  // not ours: ignored
        ProcessCommandString(Cs(items), -2, kOpenNamed);
        EXPECT_EQ(gProgram.PendingLine, c.line) << items[0];
        EXPECT_EQ(gProgram.PendingColumn, c.column) << items[0];
        // Stops the loads and clears the table so the next case starts with no documents.
        StopAllLoaders();
        shell_.runPending();
        ClearDocumentTable();
    }
    // -H sets HexOnOpen, and -r leaves NewShellLayout at 0.
    ProcessCommandString(Cs({"-r", "-H", "-3"}), -2, kOpenNamed);
    EXPECT_EQ(gProgram.HexOnOpen, 1);
    EXPECT_EQ(gProgram.NewShellLayout, 0);
}

TEST_F(CommandStringTest, NoFilesOpensOneUnnamedDocument)
{
    run(Cs({"-D" + home.path()}));
    ASSERT_EQ(openCount(), 1);
    EXPECT_EQ(DocumentAt(0)->named, 0);
    EXPECT_EQ(BaseName(DocumentAt(0)->fileName), kNoName);
    // With no files named, one unnamed document opens under the no-name title.
    EXPECT_TRUE(windows_.has("setTitle 0 Tev - <New file>"));
}

TEST_F(CommandStringTest, AFolderThatCannotBeEnteredIsReportedAndItsRelativeNamesAreNotOpened)
{
    WriteFile(home / "abs.txt", "a");
    WriteFile(home / "rel.txt", "r");
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    // "gone" does not exist, so rel.txt, named relative to it, is skipped while the absolute name
    // still opens.
    run(Cs({"-D" + (home / "gone"), "rel.txt", home / "abs.txt"}));
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].text, "Cannot change to the folder " + (home / "gone") +
                                           ": File not found. Files named relative to it are not opened.");
    ASSERT_EQ(openCount(), 1);
    EXPECT_EQ(DocumentAt(0)->fileName, home / "abs.txt");
    // The working folder is left where the test put it.
    EXPECT_EQ(std::filesystem::current_path().string(), home.path());
}

TEST_F(CommandStringTest, ReadOnlyAppliesToTheFilesItsRequestNames)
{
    WriteFile(home / "a.txt", "a");
    WriteFile(home / "b.txt", "b");
    WriteFile(home / "c.txt", "c");
    run(Cs({"-D" + home.path(), "a.txt"}));
    // A second start hands over "-R b.txt"; a third start "c.txt".
    run(Cs({"-D" + home.path(), "-R", "b.txt"}));
    run(Cs({"-D" + home.path(), "c.txt"}));
    ASSERT_EQ(openCount(), 3);
    // -R marks only b.txt; the program-wide read-only mode stays off.
    EXPECT_EQ(gProgram.ReadOnlyMode, 0);
    const bool expected[] = {false, true, false};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(DocumentAt(slot)->fileName);
        EXPECT_EQ(BufferAt(slot)->readOnly, expected[slot]);
        // Saving a read-only document returns 0, and saving the others returns 1.
        EXPECT_EQ(SaveDocument(*DocumentAt(slot), *BufferAt(slot), DocumentAt(slot)->fileName, false), expected[slot] ? 0 : 1);
    }
    EXPECT_EQ(ExecuteCommand(*BufferAt(1), cmd::DeleteLine), CommandStatus::RefusedReadOnly);
    EXPECT_NE(ExecuteCommand(*BufferAt(0), cmd::DeleteLine), CommandStatus::RefusedReadOnly);
}

TEST_F(CommandStringTest, TheLineGoesToTheFirstDocumentThatFinishesLoading)
{
    WriteFile(home / "a.txt", "a");
    WriteFile(home / "b.txt", "b");
    run(Cs({"-D" + home.path(), "-L100", "a.txt", "b.txt"}));
    ASSERT_EQ(openCount(), 2);
    EXPECT_EQ(DocumentAt(0)->fileName, home / "a.txt");
    EXPECT_EQ(DocumentAt(1)->fileName, home / "b.txt");
    EXPECT_EQ(windows_.count("loaded "), 2);
    EXPECT_EQ(windows_.count("loaded 0 100 1") + windows_.count("loaded 1 100 1"), 1);
    EXPECT_EQ(windows_.count("loaded 0 1 1") + windows_.count("loaded 1 1 1"), 1);
    EXPECT_EQ(gProgram.PendingLine, 1);
}

TEST_F(CommandStringTest, AnOpenFileIsBroughtForwardNotOpenedTwice)
{
    WriteFile(home / "a.txt", "a");
    run(Cs({"-D" + home.path(), "a.txt"}));
    gProgram.LastActiveSlot = 0;
    run(Cs({"-D" + home.path(), "-L7", "-C3", "./a.txt", home / "b.txt"}));
    EXPECT_EQ(openCount(), 2);
    EXPECT_TRUE(windows_.has("showDuplicate 0 7 3"));
    EXPECT_TRUE(windows_.has("refreshErrorList 0"));
    EXPECT_TRUE(windows_.has("createWindow 1 0"));  // the last active document is the parent
    EXPECT_TRUE(windows_.has("loaded 1 1 1"));      // the place was used up by the duplicate

    // With the duplicate check off, or for new documents, it opens again.
    gSettings.NoDuplicateFiles = 0;
    // With NoDuplicateFiles off, the same name opens a second time. Unnamed documents open again
    // even with it on.
    run(Cs({"-D" + home.path(), "a.txt"}));
    EXPECT_EQ(openCount(), 3);
    gSettings.NoDuplicateFiles = 1;
    run(Cs({kNoName}), kOpenUnnamed);
    run(Cs({kNoName}), kOpenUnnamed);
    EXPECT_EQ(openCount(), 5);
    EXPECT_EQ(DocumentAt(4)->named, 0);
}

TEST_F(CommandStringTest, WithAllSlotsTakenTheFilesNotOpenedAreNamed)
{
    std::vector<std::string> items = {"-D" + home.path()};
    // 25 files fill every user slot, even though none of these names exist on disk.
    for (int i = 0; i < 25; ++i) items.push_back("f" + std::to_string(i));
    run(Cs(items));
    ASSERT_EQ(openCount(), 25);
    shell_.messages.clear();
    run(Cs({"-D" + home.path(), "extra1", "extra2"}));
    EXPECT_EQ(openCount(), 25);
    EXPECT_EQ(FindDocumentByName(home / "extra1"), -1);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].title, "File load error:");
    // One message names every file that was not opened, one per line, after the count.
    EXPECT_EQ(shell_.messages[0].text, "2 files were not opened: 25 documents are open, as many as Tev holds at once.\n"
                                       "extra1\nextra2");
    shell_.messages.clear();
    run(Cs({"-D" + home.path()}));  // and no "NONAME.TXT" either
    EXPECT_EQ(openCount(), 25);
    EXPECT_TRUE(shell_.messages.empty());

    // The viewer still has its own slot.
    OpenDocumentWindow(NewDocumentRecord(kViewerSlot, -1), home / "v.txt", false);
    waitForLoad(kViewerSlot);
    EXPECT_TRUE(SlotInUse(kViewerSlot));
}

TEST_F(CommandStringTest, OverlongFileNameIsRefusedWithAMessage)
{
    // The 5000-character name is refused with a message, and ok.txt still opens.
    run(Cs({"-D" + home.path(), std::string(5000, 'n'), "ok.txt"}));
    EXPECT_EQ(openCount(), 1);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].text, "Filename too long");
}

}  // namespace
}  // namespace tev::test
