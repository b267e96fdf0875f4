// Autosave files: names, exclusive private creation, the sweep and deletion.
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "documents/Autosave.h"
#include "documents/Documents.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/support/BufferCheck.h"

namespace tev::test {
namespace {

// Each test opens its documents through open, which returns the slot it was given.
class AutosaveTest : public DocumentsTest {
protected:
    int open(const std::string& name, int slot)
    {
        OpenDocumentWindow(NewDocumentRecord(slot, -1), name, false);
        // Waiting for the load here lets callers read the document record and its buffer as soon
        // as open returns.
        waitForLoad(slot);
        return slot;
    }
};

// Two documents opened one after the other must get distinct autosave names. Each name must be
// eight uppercase hex digits plus .ASV inside home/autosave, and must name an existing empty
// regular file.
TEST_F(AutosaveTest, EveryUserDocumentGetsAPrivateFileOfItsOwn)
{
    open(home / "a.txt", 0);
    open(home / "b.txt", 1);
    const std::string a = DocumentAt(0)->autosaveName, b = DocumentAt(1)->autosaveName;
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(DirName(name), home / "autosave");
        EXPECT_TRUE(std::regex_match(BaseName(name), std::regex("[0-9A-F]{8}\\.ASV"))) << name;
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky.
        // Comparing with 0600 therefore rejects any bit beyond owner read and write.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }
}

// The injected name source yields 00000001, 00000002 and 00000003 in turn. The first name is taken
// by a file and the second by a directory, so the document must get the third. Neither earlier
// entry may be changed.
TEST_F(AutosaveTest, AFileLeftByACrashIsNeverOverwritten)
{
    ASSERT_EQ(EnsureDirectory(home / "autosave"), 0);
    WriteFile(home / "autosave/00000001.ASV", "text saved before a crash");
    ASSERT_EQ(::mkdir((home / "autosave/00000002.ASV").c_str(), 0700), 0);
    int next = 0;
    SetAutosaveNameSource([&] {
        char name[16];
        // ++next makes the first name 00000001.ASV. Those 12 characters and the terminating NUL
        // fit in the 16-byte buffer.
        std::snprintf(name, sizeof name, "%08X.ASV", ++next);
        return std::string(name);
    });
    open(home / "a.txt", 0);
    EXPECT_EQ(DocumentAt(0)->autosaveName, home / "autosave/00000003.ASV");
    EXPECT_EQ(ReadFile(home / "autosave/00000001.ASV"), "text saved before a crash");
    EXPECT_TRUE(std::filesystem::is_directory(home / "autosave/00000002.ASV"));
}

// A setting inside a regular file cannot become a folder. The document then gets no autosave name
// and exactly one message with the title and text below. Every other case must produce no message
// at all.
TEST_F(AutosaveTest, EmptyPathMeansTheStateFolderAndAnUnusableOneIsNamed)
{
    WriteFile(home / "a-file", "");
    struct Case {
        std::string setting;
        std::string folder;   // where the file goes, "" when it cannot be made
        std::string message;
    };
    const Case cases[] = {
        {"", home / "home", ""},
        {home / "chosen", home / "chosen", ""},
        {home / "a-file/autosave", "",
         "No autosave file can be made in " + (home / "a-file/autosave") +
             " (the autosave path of the settings): Path not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        gSettings.AutosavePath.assign(c.setting);
        shell_.messages.clear();
        open(home / "doc.txt", 0);
        const std::string name = DocumentAt(0)->autosaveName;
        if (c.folder.empty()) {
            EXPECT_EQ(name, "");
            ASSERT_EQ(shell_.messages.size(), 1u);
            EXPECT_EQ(shell_.messages[0].title, "Autosave error:");
            EXPECT_EQ(shell_.messages[0].text, c.message);
        } else {
            EXPECT_EQ(DirName(name), c.folder);
            EXPECT_TRUE(shell_.messages.empty());
        }
        // Destroying slot 0 frees it for the next case's open.
        DestroyDocument(0);
    }
}

// The viewer slot and a document opened in read-only mode get no autosave name.
TEST_F(AutosaveTest, ViewerAndReadOnlyModeHaveNoAutosaveFile)
{
    open(home / "v.txt", kViewerSlot);
    EXPECT_TRUE(DocumentAt(kViewerSlot)->autosaveName.empty());
    gProgram.ReadOnlyMode = 1;
    open(home / "r.txt", 0);
    EXPECT_TRUE(DocumentAt(0)->autosaveName.empty());
    // This passes when the autosave folder is missing or holds no entries.
    EXPECT_FALSE(std::filesystem::exists(home / "autosave") && !FileNames(home / "autosave").empty());
}

// Only slot 0 is modified and not busy, so the sweep reports one write. Slot 1 is unmodified and
// slot 2 is marked busy, so their files stay empty. Writing the autosave does not clear the
// modified flag.
TEST_F(AutosaveTest, SweepWritesModifiedDocumentsOnlyAndKeepsTheirMarks)
{
    open(home / "a.txt", 0);
    open(home / "b.txt", 1);
    open(home / "c.txt", 2);
    LoadText(*BufferAt(0), "changed text");
    MarkModified(*BufferAt(0));
    LoadText(*BufferAt(1), "unchanged text");
    LoadText(*BufferAt(2), "being loaded");
    MarkModified(*BufferAt(2));
    DocumentAt(2)->busy = 1;
    EXPECT_EQ(AutosaveSweep(), 1);
    EXPECT_EQ(ReadFile(DocumentAt(0)->autosaveName), "changed text");
    EXPECT_EQ(ReadFile(DocumentAt(1)->autosaveName), "");
    EXPECT_EQ(ReadFile(DocumentAt(2)->autosaveName), "");
    EXPECT_EQ(BufferAt(0)->modified, 1);
    // Until it is saved, the document is written again every sweep.
    LoadText(*BufferAt(0), "changed again");
    MarkModified(*BufferAt(0));
    EXPECT_EQ(AutosaveSweep(), 1);
    EXPECT_EQ(ReadFile(DocumentAt(0)->autosaveName), "changed again");
}

// The worker holds the buffer's lock until release is set, and release is set only after the sweep
// returns. A sweep that waited for the lock would hang the test, so it must skip the buffer and
// report 0.
TEST_F(AutosaveTest, SweepSkipsADocumentAnotherThreadHolds)
{
    open(home / "a.txt", 0);
    EditBuffer* b = BufferAt(0);
    LoadText(*b, "text");
    MarkModified(*b);
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread worker([&] {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        std::unique_lock<std::mutex> l(m);
        held = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return held; });
    }
    // The handshake above guarantees the worker holds the lock by the time this sweep runs.
    EXPECT_EQ(AutosaveSweep(), 0);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    worker.join();
    EXPECT_EQ(AutosaveSweep(), 1);
}

// Three rules: closing deletes the autosave file; a directory left under that name is not removed;
// and a document destroyed in read-only mode keeps its file.
TEST_F(AutosaveTest, ClosingDeletesTheFileButNeverAFolder)
{
    open(home / "a.txt", 0);
    const std::string name = DocumentAt(0)->autosaveName;
    DestroyDocument(0);
    EXPECT_FALSE(std::filesystem::exists(name));

    open(home / "b.txt", 0);
    DocumentRecord* r = DocumentAt(0);
    ::unlink(r->autosaveName.c_str());
    ASSERT_EQ(::mkdir(r->autosaveName.c_str(), 0700), 0);
    const std::string folder = r->autosaveName;
    DeleteAutosaveFile(*r);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    open(home / "c.txt", 1);
    const std::string kept = DocumentAt(1)->autosaveName;
    gProgram.ReadOnlyMode = 1;
    DestroyDocument(1);
    EXPECT_TRUE(std::filesystem::exists(kept));
}

// Replacing the document's file removes the old autosave and creates one under a new name.
TEST_F(AutosaveTest, ReloadingGivesANewAutosaveFile)
{
    open(home / "a.txt", 0);
    const std::string first = DocumentAt(0)->autosaveName;
    ReplaceDocument(0, home / "b.txt");
    waitForLoad(0);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(DocumentAt(0)->autosaveName, first);
    EXPECT_TRUE(std::filesystem::exists(DocumentAt(0)->autosaveName));
}

// Emptying the buffer for another file takes the old text's autosave file
// with it, whoever empties it (a document without a window too).
TEST_F(AutosaveTest, ResetOfReusedBufferDeletesAutosaveOfUserDocumentsOnly)
{
    // Slot 3 is a user document, so resetting its buffer under the buffer's lock must delete its
    // autosave. Buffers watched for the viewer and scratch slots get no watcher at all.
    open(home / "a.txt", 3);
    const std::string name = DocumentAt(3)->autosaveName;
    ASSERT_TRUE(std::filesystem::exists(name));
    {
        EditBuffer& b = *BufferAt(3);
        std::lock_guard<std::recursive_mutex> g(b.lock);
        ResetBuffer(b, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    for (int slot : {kViewerSlot, kScratchSlot}) {
        EditBuffer b;
        WatchForAutosave(b, slot);
        EXPECT_TRUE(b.watchers.empty()) << slot;
    }
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    // The child exits at once, and waitpid reaps it, so the returned id names no running process
    // unless the system reuses it.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The index entry of an autosave file as a run that ended left it.
void LeftByAnEndedRun(const std::string& autosave, const std::string& document)
{
    // The entry has a header line, the pid, the named flag and the document path, each ending in a
    // line feed. It is written next to the autosave with .idx appended.
    WriteFile(autosave + ".idx", "TEV-AUTOSAVE 1\npid " + std::to_string(EndedProcess()) + "\nnamed 1\nfile " + document + "\n");
}

// At session end, the modified document's text goes to its autosave and its index is kept, while
// the unmodified one's autosave is deleted. The recovered size, 29, is the byte length of "typed
// since the last autosave". Recovery loads a.txt from disk and then applies the saved text as a
// modified, undoable change. The file on disk keeps "file text", and one Undo brings the buffer
// back to it. The old autosave and its index are removed once the text lies in the document's new
// autosave.
TEST_F(AutosaveTest, SessionEndKeepsTheTextsNotSavedAndTheNextStartRecoversThem)
{
    WriteFile(home / "a.txt", "file text");
    open(home / "a.txt", 0);
    open(home / "b.txt", 1);
    EditBuffer* a = BufferAt(0);
    {
        std::lock_guard<std::recursive_mutex> g(a->lock);
        LoadText(*a, "typed since the last autosave");
        MarkModified(*a);
    }
    const std::string kept = DocumentAt(0)->autosaveName;
    const std::string dropped = DocumentAt(1)->autosaveName;
    EXPECT_EQ(AutosaveForSessionEnd(), 0);
    DestroyDocument(0);
    DestroyDocument(1);
    EXPECT_EQ(ReadFile(kept), "typed since the last autosave");
    EXPECT_TRUE(std::filesystem::exists(kept + ".idx"));
    EXPECT_FALSE(std::filesystem::exists(dropped));
    // This process still runs: its autosaves are nobody's to offer.
    EXPECT_TRUE(FindUnsavedAutosaves().empty());

    LeftByAnEndedRun(kept, home / "a.txt");
    // An entry whose autosave is gone goes too; a malformed one is left.
    LeftByAnEndedRun(home / "autosave/0000000F.ASV", home / "gone.txt");
    WriteFile(home / "autosave/0000000E.ASV.idx", "garbage");
    const std::vector<UnsavedAutosave> found = FindUnsavedAutosaves();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].autosaveFile, kept);
    EXPECT_EQ(found[0].document, home / "a.txt");
    EXPECT_TRUE(found[0].named);
    EXPECT_EQ(found[0].size, 29);
    EXPECT_FALSE(std::filesystem::exists(home / "autosave/0000000F.ASV.idx"));

    RecoverAutosave(found[0]);
    waitForLoad(0);
    ASSERT_TRUE(SlotInUse(0));
    EXPECT_EQ(DocumentAt(0)->fileName, home / "a.txt");
    EXPECT_EQ(TextOf(*BufferAt(0)), "typed since the last autosave");
    EXPECT_EQ(BufferAt(0)->modified, 1);
    // The text now lies in the document's own autosave; the old one is gone.
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(kept + ".idx"));
    EXPECT_EQ(ReadFile(DocumentAt(0)->autosaveName), "typed since the last autosave");
    EXPECT_EQ(ReadFile(home / "a.txt"), "file text");
    {
        std::lock_guard<std::recursive_mutex> g(BufferAt(0)->lock);
        Undo(*BufferAt(0));
    }
    EXPECT_EQ(TextOf(*BufferAt(0)), "file text");

    // Discard deletes the autosave and its entry.
    WriteFile(home / "autosave/0000000D.ASV", "unwanted");
    LeftByAnEndedRun(home / "autosave/0000000D.ASV", home / "c.txt");
    const std::vector<UnsavedAutosave> more = FindUnsavedAutosaves();
    ASSERT_EQ(more.size(), 1u);
    DiscardAutosave(more[0]);
    EXPECT_FALSE(std::filesystem::exists(home / "autosave/0000000D.ASV"));
    EXPECT_FALSE(std::filesystem::exists(home / "autosave/0000000D.ASV.idx"));
}

// A path holding a line feed must read back unchanged. Parsing must fail for each of these: an
// empty text, a header alone, version 2, a pid of 0 or below, a named flag of 2, or a missing
// final line feed.
TEST_F(AutosaveTest, IndexEntriesReadBackAsWrittenAndNothingElseReads)
{
    const std::string weird = "/tmp/a name\nwith a line break";
    long pid = 0;
    UnsavedAutosave e;
    ASSERT_TRUE(ParseAutosaveIndex(AutosaveIndexText(4321, true, weird), pid, e));
    EXPECT_EQ(pid, 4321);
    EXPECT_TRUE(e.named);
    EXPECT_EQ(e.document, weird);
    for (const std::string bad : {"", "TEV-AUTOSAVE 1\n", "TEV-AUTOSAVE 2\npid 1\nnamed 1\nfile x\n",
                                  "TEV-AUTOSAVE 1\npid 0\nnamed 1\nfile x\n", "TEV-AUTOSAVE 1\npid -5\nnamed 1\nfile x\n",
                                  "TEV-AUTOSAVE 1\npid 12\nnamed 2\nfile x\n", "TEV-AUTOSAVE 1\npid 12\nnamed 1\nfile x"}) {
        EXPECT_FALSE(ParseAutosaveIndex(bad, pid, e)) << bad;
    }
}

TEST_F(AutosaveTest, IntervalStaysWithinItsRange)
{
    // Worked values: 120 s gives 120000 ms, 0 and -5 give 2000 ms, and 601 gives 600000 ms.
    for (auto [seconds, ms] : {std::pair{120, 120000}, std::pair{0, 2000}, std::pair{-5, 2000}, std::pair{601, 600000}}) {
        gSettings.AutosaveSeconds = seconds;
        EXPECT_EQ(AutosaveIntervalMs(), ms) << seconds;
    }
}

}  // namespace
}  // namespace tev::test
