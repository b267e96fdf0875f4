// The document table: slots, the window list, and the life of a document
// from opening to closing.
#include <gtest/gtest.h>

#include "text/TextStore.h"
#include "documents/Documents.h"
#include "documents/Saving.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

// open creates a record with no parent in the given slot, opens its window and runs queued work
// until the load has finished.
class DocumentTableTest : public DocumentsTest {
protected:
    void open(int slot, const std::string& name)
    {
        OpenDocumentWindow(NewDocumentRecord(slot, -1), name, false);
        waitForLoad(slot);
    }
};

TEST_F(DocumentTableTest, NewRecordIsNamedWithAWindow)
{
    // A fresh record is named, has a window and is not busy, and its file and autosave names are
    // empty.
    auto r = NewDocumentRecord(4, 2);
    EXPECT_EQ(r->slot, 4);
    EXPECT_EQ(r->parentSlot, 2);
    EXPECT_EQ(r->named, 1);
    EXPECT_EQ(r->hasWindow, 1);
    EXPECT_EQ(r->busy, 0);
    EXPECT_TRUE(r->fileName.empty());
    EXPECT_TRUE(r->autosaveName.empty());
}

TEST_F(DocumentTableTest, WindowListNumbersItsEntries)
{
    // The list is ordered by recency, so opening slots 0 to 11 in turn leaves slot 11 in entry 0.
    for (int s = 0; s < 12; ++s) open(s, home / ("f" + std::to_string(s)));
    ASSERT_EQ(gDocuments.windowCount, 12);
    // Entry 0 is the document loaded last.
    EXPECT_EQ(WindowListSlot(0), 11);
    EXPECT_EQ(WindowListItemText(0), "~1: " + (home / "f11"));
    // Entries 0 to 8 are labelled ~1 to ~9, entry 9 is labelled ~0, and from entry 10 on the label
    // is the index plus one, for example ~11 for entry 10.
    EXPECT_EQ(WindowListItemText(8).substr(0, 4), "~9: ");
    EXPECT_EQ(WindowListItemText(9).substr(0, 4), "~0: ");
    EXPECT_EQ(WindowListItemText(10).substr(0, 5), "~11: ");
    MarkModified(*BufferAt(11));
    EXPECT_EQ(WindowListItemText(0), "~1: *" + (home / "f11"));

    // Activating slot 3 moves it to the front and shifts the others down one place; the number of
    // entries does not change.
    WindowListActivate(3);
    EXPECT_EQ(WindowListSlot(0), 3);
    EXPECT_EQ(WindowListSlot(1), 11);
    EXPECT_EQ(gDocuments.windowCount, 12);
    WindowListRemove(11);
    EXPECT_EQ(WindowListSlot(1), 10);
    EXPECT_EQ(gDocuments.windowCount, 11);
    WindowListRemove(11);  // not listed: nothing happens
    EXPECT_EQ(gDocuments.windowCount, 11);
    // The viewer and scratch slots are never listed, so the count stays 11 and asking for entry
    // 11, past the end, gives -1.
    WindowListAdd(kViewerSlot);
    WindowListAdd(kScratchSlot);
    EXPECT_EQ(gDocuments.windowCount, 11);
    EXPECT_EQ(WindowListSlot(11), -1);
}

TEST_F(DocumentTableTest, FindByNameComparesExactly)
{
    open(0, home / "Main.cpp");
    EXPECT_EQ(FindDocumentByName(home / "Main.cpp"), 0);
    // Names are compared with their case, and a destroyed document can no longer be found.
    EXPECT_EQ(FindDocumentByName(home / "main.cpp"), -1);
    DestroyDocument(0);
    EXPECT_EQ(FindDocumentByName(home / "Main.cpp"), -1);
}

TEST_F(DocumentTableTest, APatternOpensTheFileDialogInsteadOfLoading)
{
    // Given a wildcard name, the window gets a title with no file name and the file dialog opens;
    // the record stays busy with no load started.
    OpenDocumentWindow(NewDocumentRecord(0, -1), home / "*.cpp", false);
    EXPECT_TRUE(windows_.has("setTitle 0 Tev - "));
    EXPECT_TRUE(windows_.has("chooseFile 0 " + (home / "*.cpp")));
    EXPECT_EQ(DocumentAt(0)->busy, 1);
    EXPECT_FALSE(DocumentAt(0)->load);
    // A file that really has such a name is loaded.
    WriteFile(home / "what?.txt", "odd name");
    open(1, home / "what?.txt");
    EXPECT_EQ(TextOf(*BufferAt(1)), "odd name");
}

TEST_F(DocumentTableTest, CloseQuestionAndItsAnswers)
{
    gSettings.CreateBackup = 0;
    open(0, home / "a.txt");
    open(1, home / "b.txt");
    const std::string autosave = DocumentAt(0)->autosaveName;

    // Not modified: no question, closing allowed, autosave file gone.
    EXPECT_EQ(QueryCloseDocument(0), kCloseAllowed);
    EXPECT_TRUE(shell_.questions.empty());
    EXPECT_FALSE(std::filesystem::exists(autosave));
    // Closing records the window position even when no question is asked.
    EXPECT_TRUE(windows_.has("rememberWindowPos 0"));

    LoadText(*BufferAt(0), "edited");
    MarkModified(*BufferAt(0));
    shell_.answers = {Answer::Cancel};
    EXPECT_EQ(QueryCloseDocument(0), kCloseCancelled);
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_EQ(shell_.questions[0].title, "File not saved");
    EXPECT_EQ(shell_.questions[0].text, "File:\n" + (home / "a.txt") + "\nis not saved. Save?");

    shell_.answers = {Answer::Yes};
    EXPECT_EQ(QueryCloseDocument(0), kCloseAllowed);
    EXPECT_EQ(ReadFile(home / "a.txt"), "edited");

    // A failed save keeps the document open.
    MarkModified(*BufferAt(0));
    // Pointing the file name at a directory makes the save fail, so answering Yes still returns
    // kCloseCancelled.
    ASSERT_EQ(::mkdir((home / "blocked").c_str(), 0700), 0);
    DocumentAt(0)->fileName = home / "blocked";
    shell_.answers = {Answer::Yes};
    EXPECT_EQ(QueryCloseDocument(0), kCloseCancelled);

    DestroyDocument(1);
    shell_.answers = {Answer::No};
    // Document 0 is still modified after the failed save, so the question is asked; with it as the
    // only document left, answering No gives kCloseLast instead of kCloseAllowed.
    EXPECT_EQ(QueryCloseDocument(0), kCloseLast);
}

TEST_F(DocumentTableTest, UnnamedDocumentQuestionAndTitle)
{
    OpenDocumentWindow(NewDocumentRecord(0, -1), kNoName, true);
    waitForLoad(0);
    EXPECT_TRUE(windows_.has("setTitle 0 Tev - <New file>"));
    MarkModified(*BufferAt(0));
    shell_.answers = {Answer::No};
    // An unnamed document gets a question worded differently, without a file name.
    EXPECT_EQ(AskSaveChanges(0), kAnswerNo);
    EXPECT_EQ(shell_.questions.back().text, "Unnamed file is not saved. Save?");
}

TEST_F(DocumentTableTest, DestroyFreesTheSlotAndItsWindow)
{
    open(0, home / "a.txt");
    open(1, home / "b.txt");
    DestroyDocument(0);
    EXPECT_FALSE(SlotInUse(0));
    EXPECT_EQ(DocumentAt(0), nullptr);
    EXPECT_TRUE(windows_.has("destroyWindow 0"));
    EXPECT_EQ(gDocuments.windowCount, 1);
    // The freed slot 0 is the lowest free slot again, so FirstFreeSlot returns it.
    EXPECT_EQ(FirstFreeSlot(), 0);
}

TEST_F(DocumentTableTest, ScratchDocumentHasNoWindow)
{
    WriteFile(home / "s.txt", "scanned");
    // A scratch document gets no window: its loaded semaphore is already posted, no autosave name
    // is set, and the window seam receives no calls at all, not even while the file is read.
    OpenScratchDocument(NewDocumentRecord(kScratchSlot, -1), home / "s.txt", false);
    DocumentRecord* r = DocumentAt(kScratchSlot);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->hasWindow, 0);
    EXPECT_TRUE(r->loadedSemaphore.isPosted());
    EXPECT_EQ(windows_.count("createWindow"), 0);
    ReadFileIntoBuffer(*r, *BufferAt(kScratchSlot), home / "s.txt");
    EXPECT_EQ(TextOf(*BufferAt(kScratchSlot)), "scanned");
    EXPECT_TRUE(r->autosaveName.empty());
    EXPECT_TRUE(windows_.calls.empty());
}

}  // namespace
}  // namespace tev::test
