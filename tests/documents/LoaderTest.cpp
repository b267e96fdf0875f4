// Loading files into documents: chunk layout, line counts, refusals, the
// size question, the recent-file list and the loader thread's reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/TextStore.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Loader.h"
#include "documents/RecentFiles.h"
#include "platform/FileIo.h"
#include "platform/Memory.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

// Fixture for the loader tests. It adds two helpers to DocumentsTest: one reads a file straight
// into a buffer, and one opens a document as a user would and waits until its load has finished.
class LoaderTest : public DocumentsTest {
protected:
    // A window-less record for direct loads.
    std::unique_ptr<DocumentRecord> windowless()
    {
        // The record sits in the scratch slot and has its window flag cleared, so
        // ReadFileIntoBuffer can be called on it without OpenDocumentWindow.
        auto r = NewDocumentRecord(kScratchSlot, -1);
        r->hasWindow = 0;
        return r;
    }
    // Opens a user document the way the command string does.
    int open(const std::string& name)
    {
        // Takes the first free slot, opens the document in it, and blocks in waitForLoad, so every
        // check after open() sees the finished load with its messages and questions.
        const int slot = FirstFreeSlot();
        OpenDocumentWindow(NewDocumentRecord(slot, -1), name, false);
        waitForLoad(slot);
        return slot;
    }
};

// Walks the chunk chain from its head along next until it meets a negative index, joining the
// capacities with "/". A buffer of two chunks with capacities 10000 and 1001 gives "10000/1001".
std::string Capacities(const EditBuffer& b)
{
    std::string out;
    for (std::int32_t c = b.chunks.head(); c >= 0; c = b.chunks[c].next) {
        if (!out.empty()) out += "/";
        out += std::to_string(b.chunks[c].capacity);
    }
    return out;
}

TEST_F(LoaderTest, ChunkLayoutAndLineCountFollowTheFile)
{
    struct Case {
        std::size_t size;
        const char* layout;
        const char* capacities;
    };
    // Each size lists the expected chunk lengths and capacities. For 25000 bytes, two full chunks
    // of 10000 are followed by one of 5000 whose capacity is 6000. An empty layout skips both
    // checks, as for the last size, which only has to come out whole across several read calls.
    const Case cases[] = {
        {0, "0", "10000"},
        {1, "1", "1001"},
        {9999, "9999", "10000"},
        {10000, "10000", "10000"},
        {10001, "10000/1", "10000/1001"},
        {25000, "10000/10000/5000", "10000/10000/6000"},
        {640000 + 3, "", ""},  // more than one read call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text;
        // Every 7th byte from the fourth on is '\n', and the remaining bytes at multiples of 11
        // are '\r'. So i = 0 gives '\r' and i = 3 gives '\n', and the lone carriage returns must
        // not count as line ends.
        for (std::size_t i = 0; i < c.size; ++i) text += i % 7 == 3 ? '\n' : i % 11 == 0 ? '\r' : char('a' + i % 26);
        WriteFile(home / "f.txt", text);
        auto r = windowless();
        EditBuffer b;
        ASSERT_EQ(ReadFileIntoBuffer(*r, b, home / "f.txt"), 1);
        EXPECT_EQ(TextOf(b), text);
        EXPECT_EQ(b.length(), static_cast<Pos>(text.size()));
        // There is one line more than there are '\n' bytes: an empty file has one line, and a text
        // ending in '\n' has an empty last line.
        EXPECT_EQ(b.lineCount, 1 + std::count(text.begin(), text.end(), '\n'));
        EXPECT_TRUE(ChainIsSound(b));
        if (*c.layout) {
            EXPECT_EQ(ChunkLayout(b), c.layout);
            EXPECT_EQ(Capacities(b), c.capacities);
        }
        // A complete read leaves loadIncomplete at 0 and shows no message.
        EXPECT_EQ(r->loadIncomplete, 0);
        EXPECT_TRUE(shell_.messages.empty());
    }
}

// The stat size of /proc/self/status is 0, yet reading it yields text. The loader must keep
// reading until end of file instead of stopping at the size it was told.
TEST_F(LoaderTest, FileSizeIsOnlyAHintTheTextIsReadToItsEnd)
{
    // A regular file that claims to be empty but is not.
    auto r = windowless();
    EditBuffer b;
    ReadFileIntoBuffer(*r, b, "/proc/self/status");
    EXPECT_NE(TextOf(b).find("Name:"), std::string::npos);
    EXPECT_TRUE(ChainIsSound(b));
}

TEST_F(LoaderTest, RefusedFilesGiveAnEmptyUnnamedDocumentAndAMessage)
{
    ASSERT_EQ(::mkdir((home / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    WriteFile(home / "plain", "a file, not a folder");
    const std::string huge = home / "huge";
    {
        // Sparse: 3 GiB without using the disk, more than the 1 GB of
        // memory the test says there is.
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Extending the file to 3 << 30 bytes with ftruncate makes a 3 GiB file without writing
        // any data.
        ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
        ::close(fd);
    }
    ::setenv("TEV_AVAILABLE_MEMORY", "1000000000", 1);
    char need[32];
    char have[32];
    // The expected text is built with the same FormatByteSize and MemoryToHold calls, so it does
    // not depend on their exact formatting.
    const std::string tooLarge = std::string("File too large: holding it takes ") +
                                 FormatByteSize(MemoryToHold(std::int64_t{3} << 30), need) + " of memory, and " +
                                 FormatByteSize(1'000'000'000, have) + " are available";
    struct Case {
        std::string name;
        std::string text;
        std::string title = "File load error:";
    };
    // The cases are a folder, a FIFO, a file too large for the stated memory, and a path whose
    // middle part is a plain file. Only the last gets the path error title; the others keep the
    // default "File load error:".
    const Case cases[] = {
        {home / "folder", FileErrorText(EISDIR)},
        {home / "fifo", FileErrorText(kErrNotRegularFile)},  // and never blocks
        {huge, tooLarge},
        {home / "plain/x", "Path not found", "File path error:"},  // found out by the full path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.messages.clear();
        const int slot = open(c.name);
        const DocumentRecord* r = DocumentAt(slot);
        // Each refusal shows exactly one message and leaves an empty, unnamed document instead of
        // one bearing the refused name.
        ASSERT_EQ(shell_.messages.size(), 1u);
        EXPECT_EQ(shell_.messages[0].title, c.title);
        EXPECT_EQ(shell_.messages[0].text, c.text);
        EXPECT_EQ(r->named, 0);
        EXPECT_EQ(BaseName(r->fileName), kNoName);
        EXPECT_EQ(BufferAt(slot)->length(), 0);
        // Freeing the slot lets the next case's open() take it again.
        DestroyDocument(slot);
    }
    ::unsetenv("TEV_AVAILABLE_MEMORY");
}

TEST_F(LoaderTest, MissingFileIsANewFileThatKeepsItsName)
{
    // A name that does not exist opens as an empty document with no message. It keeps its name,
    // which also goes into the window title after "Tev - ".
    const int slot = open(home / "new.txt");
    const DocumentRecord* r = DocumentAt(slot);
    EXPECT_TRUE(shell_.messages.empty());
    EXPECT_EQ(r->named, 1);
    EXPECT_EQ(r->fileName, home / "new.txt");
    EXPECT_EQ(BufferAt(slot)->length(), 0);
    EXPECT_TRUE(windows_.has("setTitle " + std::to_string(slot) + " Tev - " + (home / "new.txt")));
}

TEST_F(LoaderTest, ReadErrorLeavesAnIncompleteTextThatIsNeverSavedOverItsFile)
{
    // Reading /proc/self/mem from offset 0 fails with an I/O error.
    const int slot = open("/proc/self/mem");
    const DocumentRecord* r = DocumentAt(slot);
    // The read error is reported once. The document keeps its name but has loadIncomplete set, and
    // the chunk chain still checks out although only part of the file was read.
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].title, "Read file error:");
    EXPECT_EQ(shell_.messages[0].text, "Input/output error");
    EXPECT_EQ(r->loadIncomplete, 1);
    EXPECT_EQ(r->named, 1);
    EXPECT_TRUE(ChainIsSound(*BufferAt(slot)));
}

TEST_F(LoaderTest, SizeWarningAtTheLimitAndItsAnswers)
{
    // With the limit at 5 Mb the threshold is 5,000,000 bytes. A file of 4,999,999 bytes loads
    // without a question, one of exactly 5,000,000 asks, and the limit appears zero-padded to four
    // digits in the question.
    gSettings.WarnFileSizeMb = 5;
    const std::string exact = home / "exact", below = home / "below";
    for (const auto& [name, size] : {std::pair{exact, 5000000}, std::pair{below, 4999999}}) {
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    int slot = open(below);
    EXPECT_TRUE(shell_.questions.empty());
    EXPECT_EQ(BufferAt(slot)->length(), 4999999);

    // Queued answers are consumed in order by the questions asked; Yes goes on to load the whole
    // file.
    shell_.answers = {Answer::Yes};
    slot = open(exact);
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_EQ(shell_.questions[0].title, "File size warning!");
    EXPECT_EQ(shell_.questions[0].text,
              "The file to be loaded is larger than 0005 Mb. Do you want to continue loading?");
    EXPECT_EQ(BufferAt(slot)->length(), 5000000);

    // No stops the load and leaves an empty, unnamed document, as for a refused file.
    shell_.answers = {Answer::No};
    slot = open(exact);
    EXPECT_EQ(BufferAt(slot)->length(), 0);
    EXPECT_EQ(DocumentAt(slot)->named, 0);
    EXPECT_EQ(BaseName(DocumentAt(slot)->fileName), kNoName);
}

TEST_F(LoaderTest, DefaultSizeWarningLeavesOrdinaryLargeFilesAlone)
{
    // On this platform a file of some megabytes is ordinary: the default
    // asks only from a gigabyte on.
    EXPECT_EQ(gSettings.WarnFileSizeMb, 1024);
    const std::string name = home / "log.txt";
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
    // An 8 MiB file is far below the 1024 Mb default, so it loads without a question.
    ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
    ::close(fd);
    const int slot = open(name);
    EXPECT_TRUE(shell_.questions.empty());
    EXPECT_EQ(BufferAt(slot)->length(), 8 << 20);
}

TEST_F(LoaderTest, LoaderReportsProgressAndItsEndOnTheMainThread)
{
    const std::string text(1000000, 'x');
    WriteFile(home / "big.txt", text + "\n");
    // The pending line and column travel with this load into its "loaded" report. They are reset
    // to 1 afterwards, so a later open does not reuse them.
    gProgram.PendingLine = 100;
    gProgram.PendingColumn = 7;
    const int slot = FirstFreeSlot();
    // The window number 3 given to NewDocumentRecord shows up in the "createWindow" report.
    OpenDocumentWindow(NewDocumentRecord(slot, 3), home / "big.txt", false);
    const DocumentRecord* r = DocumentAt(slot);
    // Right after the open, the load is still running on the loader thread: the record is busy and
    // its semaphore is not yet posted. Both change once waitForLoad returns.
    EXPECT_EQ(r->busy, 1);
    EXPECT_FALSE(r->loadedSemaphore.isPosted());
    waitForLoad(slot);
    EXPECT_EQ(r->busy, 0);
    EXPECT_TRUE(r->loadedSemaphore.isPosted());
    // One million 'x' bytes plus one '\n' give 1,000,001 bytes and two lines, the second of them
    // empty.
    EXPECT_EQ(BufferAt(slot)->length(), 1000001);
    EXPECT_EQ(BufferAt(slot)->lineCount, 2);
    const std::string s = std::to_string(slot);
    EXPECT_TRUE(windows_.has("createWindow " + s + " 3"));
    EXPECT_TRUE(windows_.has("status " + s + " Loading 100%..."));
    // A text this large is reported in more than one progress step, ending with 100%, and the
    // status line is cleared afterwards.
    EXPECT_GE(windows_.count("status " + s + " Loading "), 2);
    EXPECT_TRUE(windows_.has("clearStatus " + s));
    EXPECT_TRUE(windows_.has("loaded " + s + " 100 7"));
    EXPECT_EQ(gProgram.PendingLine, 1);
    EXPECT_EQ(gProgram.PendingColumn, 1);
    EXPECT_EQ(WindowListSlot(0), slot);
}

TEST_F(LoaderTest, ClosingADocumentDuringItsLoadIsSafe)
{
    WriteFile(home / "big.txt", std::string(3000000, 'y'));
    // Each round destroys the document before any report from its loader thread has reached the
    // main thread, and the slot must be free at once.
    for (int i = 0; i < 5; ++i) {
        const int slot = FirstFreeSlot();
        OpenDocumentWindow(NewDocumentRecord(slot, -1), home / "big.txt", false);
        DestroyDocument(slot);  // before any report reached the main thread
        EXPECT_FALSE(SlotInUse(slot));
    }
    // After the loaders are stopped, running the queued main-thread work must deliver no "loaded"
    // report for a destroyed document and leave no window counted.
    StopAllLoaders();
    shell_.runPending();
    EXPECT_EQ(windows_.count("loaded "), 0);
    EXPECT_EQ(gDocuments.windowCount, 0);
}

TEST_F(LoaderTest, ReloadingDuringALoadGivesExactlyTheNewFile)
{
    // The 30 MB file keeps the first load running while ReplaceDocument starts loading the small
    // file into the same slot.
    WriteFile(home / "big.txt", std::string(30000000, 'y'));
    WriteFile(home / "small.txt", "the new text\n");
    const int slot = FirstFreeSlot();
    OpenDocumentWindow(NewDocumentRecord(slot, -1), home / "big.txt", false);
    ReplaceDocument(slot, home / "small.txt");
    waitForLoad(slot);
    shell_.runPending();
    EXPECT_EQ(TextOf(*BufferAt(slot)), "the new text\n");
    EXPECT_TRUE(ChainIsSound(*BufferAt(slot)));
    // Only one "loaded" report reaches the window, and the text holds nothing of the first file.
    EXPECT_EQ(windows_.count("loaded "), 1);
    EXPECT_EQ(DocumentAt(slot)->loadIncomplete, 0);
}

TEST_F(LoaderTest, DefaultExtensionOnlyForANameWithoutADotInItsOwnName)
{
    gSettings.DefaultExtension = 4;  // ".TXT"
    ASSERT_EQ(::mkdir((home / "dir.d").c_str(), 0700), 0);
    // The folder "dir.d" has a dot, but the name's own part "readme" does not, so the extension is
    // added. "notes.md" has its own dot and keeps its name, and with DefaultExtension at 0 nothing
    // is added.
    int slot = open(home / "dir.d/readme");
    EXPECT_EQ(DocumentAt(slot)->fileName, home / "dir.d/readme.TXT");
    slot = open(home / "dir.d/notes.md");
    EXPECT_EQ(DocumentAt(slot)->fileName, home / "dir.d/notes.md");
    gSettings.DefaultExtension = 0;
    slot = open(home / "plain");
    EXPECT_EQ(DocumentAt(slot)->fileName, home / "plain");
}

TEST_F(LoaderTest, RecentFileListMovesToTopWithoutDuplicates)
{
    // Fills the ten entries with "/f0" to "/f9".
    for (int i = 0; i < 10; ++i) gProfile.FileList[static_cast<std::size_t>(i)].assign("/f" + std::to_string(i));
    // Moving "/f3" to the top shifts "/f0" to "/f2" down by one and leaves later entries in place,
    // so "/f2" lands at index 3 and "/f4" stays at index 4.
    UpdateRecentFiles("/f3", true);
    EXPECT_EQ(gProfile.FileList[0].str(), "/f3");
    EXPECT_EQ(gProfile.FileList[3].str(), "/f2");
    EXPECT_EQ(gProfile.FileList[4].str(), "/f4");
    // A new name pushes every entry down and drops the last one.
    UpdateRecentFiles("/new", true);
    EXPECT_EQ(gProfile.FileList[0].str(), "/new");
    EXPECT_EQ(gProfile.FileList[9].str(), "/f8");  // /f9 dropped
    // With false the list is left as it was.
    UpdateRecentFiles("/other", false);
    EXPECT_EQ(gProfile.FileList[0].str(), "/new");
    UpdateRecentFiles("/" + std::string(300, 'x'), true);  // does not fit the profile
    EXPECT_EQ(gProfile.FileList[0].str(), "/new");
}

TEST_F(LoaderTest, ViewerAndWindowlessDocumentsLeaveTheRecentFilesAlone)
{
    WriteFile(home / "a.txt", "a");
    // A document in the viewer slot and a direct read into a windowless record both load the file
    // without adding it to the recent files. Only the user document opened afterwards puts its
    // full path at the top.
    auto viewer = NewDocumentRecord(kViewerSlot, -1);
    OpenDocumentWindow(std::move(viewer), home / "a.txt", false);
    waitForLoad(kViewerSlot);
    auto r = windowless();
    EditBuffer b;
    ReadFileIntoBuffer(*r, b, home / "a.txt");
    EXPECT_TRUE(gProfile.FileList[0].empty());
    EXPECT_EQ(gDocuments.windowCount, 0);  // the viewer is never listed
    EXPECT_TRUE(DocumentAt(kViewerSlot)->autosaveName.empty());

    open(home / "a.txt");
    EXPECT_EQ(gProfile.FileList[0].str(), home / "a.txt");
}

}  // namespace
}  // namespace tev::test
