// Saving documents: the text byte for byte, backups, Save As, and every
// failure leaving the old file and the modified mark alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Geometry.h"
#include "text/TextStore.h"
#include "documents/Backup.h"
#include "documents/Documents.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/FileIo.h"
#include "tests/documents/DocumentsTestSupport.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/Unprivileged.h"

namespace tev::test {
namespace {

// Fixture for the save tests. Its helper opens slot 0 under a name, waits for the load, then
// replaces the text and marks it modified, so each save has changed text to write and the modified
// mark can be checked afterwards.
class SavingTest : public DocumentsTest {
protected:
    // An open, loaded document in slot 0 holding `text`, named `name`.
    std::pair<DocumentRecord*, EditBuffer*> document(const std::string& name, const std::string& text)
    {
        OpenDocumentWindow(NewDocumentRecord(0, -1), name, false);
        waitForLoad(0);
        EditBuffer* b = BufferAt(0);
        LoadText(*b, text);
        MarkModified(*b);
        return {DocumentAt(0), b};
    }
};

std::string Sample(std::size_t n)
{
    std::string s;
    // Printable characters from ' ' onward cycle every 90 bytes, and every 61st byte is '\n'. For
    // n = 61 that gives 60 characters and one line end.
    for (std::size_t i = 0; i < n; ++i) s += i % 61 == 60 ? '\n' : char(' ' + i % 90);
    return s;
}

TEST_F(SavingTest, WritesTheTextByteForByteAndClearsTheModifiedMark)
{
    gSettings.CreateBackup = 0;
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{10000}, std::size_t{123457}}) {
        SCOPED_TRACE(n);
        // Giving the length 6 keeps the embedded NUL, so "\r\n\0end" is appended whole. The saved
        // file must hold it unchanged, with no line-end conversion.
        const std::string text = Sample(n) + std::string("\r\n\0end", 6);
        auto [r, b] = document(home / "out.txt", text);
        ASSERT_EQ(SaveDocument(*r, *b, r->fileName, false), 1);
        EXPECT_EQ(ReadFile(home / "out.txt"), text);
        EXPECT_EQ(b->modified, 0);
        DestroyDocument(0);
    }
    // An empty document must still create its file, with size 0.
    auto [r, b] = document(home / "empty.txt", "");
    ASSERT_EQ(SaveDocument(*r, *b, r->fileName, false), 1);
    struct stat st {};
    ASSERT_EQ(::stat((home / "empty.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(SavingTest, AutosaveLeavesTheModifiedMarkAndMakesNoBackup)
{
    auto [r, b] = document(home / "doc.txt", "autosaved text");
    ASSERT_FALSE(r->autosaveName.empty());
    // An autosave writes the text to the autosave name with mode 0600 and keeps the modified mark
    // set. Nothing else appears in the home folder: neither the document's own file nor a backup.
    ASSERT_EQ(SaveDocument(*r, *b, r->autosaveName, true), 1);
    EXPECT_EQ(ReadFile(r->autosaveName), "autosaved text");
    EXPECT_EQ(b->modified, 1);
    struct stat st {};
    ASSERT_EQ(::stat(r->autosaveName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(FileNames(home.path()), (std::vector<std::string>{"autosave"}));
}

TEST_F(SavingTest, FailedSaveKeepsTheOldFileAndTheModifiedMark)
{
    gSettings.CreateBackup = 0;
    const std::string name = home / "doc.txt";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> restore;
        std::string text;
    };
    // The current file size limit is kept so the first case can lower it and restore it.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the file size limit fail with EFBIG instead of ending
    // the process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Each case installs a fault before the save and removes it right after. The write, fsync and
    // close faults replace the calls behind fileIo() and are undone by ResetFileIo. The close
    // fault closes the real descriptor before reporting EIO, so no descriptor stays open.
    const std::vector<Case> cases = {
        {"file size limit",
         [&] {
             rlimit small = saved;
             // 50000 bytes is below the 200000-byte text each case writes.
             small.rlim_cur = 50000;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }, FileErrorText(EFBIG)},
        {"disk full",
         [] { fileIo().writev = [](int, const iovec*, int) -> ssize_t { errno = ENOSPC; return -1; }; },
         [] { ResetFileIo(); }, "Disk full"},
        {"fsync fails",
         [] { fileIo().fsync = [](int) { errno = EIO; return -1; }; },
         [] { ResetFileIo(); }, "Input/output error"},
        {"close fails",
         [] { fileIo().close = [](int fd) { ::close(fd); errno = EIO; return -1; }; },
         [] { ResetFileIo(); }, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a file holding "old text", which the failed save must leave as it
        // was.
        WriteFile(name, "old text");
        auto [r, b] = document(name, Sample(200000));
        shell_.messages.clear();
        c.arrange();
        const int result = SaveDocument(*r, *b, name, false);
        // Restoring right after the save keeps the fault away from the file reads in the checks
        // that follow.
        c.restore();
        // Every failure returns 0, keeps the modified mark, shows one "File save error:" message
        // with the error's text, and leaves the old file.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(b->modified, 1);
        EXPECT_EQ(ReadFile(name), "old text");
        ASSERT_EQ(shell_.messages.size(), 1u);
        EXPECT_EQ(shell_.messages[0].title, "File save error:");
        EXPECT_EQ(shell_.messages[0].text, c.text);
        DestroyDocument(0);
    }
    std::signal(SIGXFSZ, oldSignal);
}

TEST_F(SavingTest, AWriteProtectedFileIsRefusedAndAnotherNameOffered)
{
    // The folder lets the user make files: only the file's own permission
    // forbids the save (a rename would pass it by).
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    // The folder and the file belong to the unprivileged user, so only the file's own 0444 mode
    // stands in the way of the save.
    const std::string folder = home / "w";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
    const std::string name = folder + "/ro.txt";
    WriteFile(name, "old");
    ASSERT_EQ(::chown(name.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    auto [r, b] = document(name, "new");
    // The save runs through RunInChild, with the two pointers init-captured as copies. Its result
    // is folded as saved * 10 + modified, so 1 means not saved and still modified, and the
    // questions asked come back as title|text lines.
    const ChildResult child = RunInChild(true, [&, r = r, b = b](std::string& text) {
        // The queued No declines the offer of another name.
        shell_.answers.push_back(Answer::No);  // no other name
        const int saved = SaveDocument(*r, *b, name, false);
        for (const auto& q : shell_.questions) text += q.title + "|" + q.text + "\n";
        return saved * 10 + b->modified;
    });
    EXPECT_EQ(child.status, 1) << child.text;  // not saved, still modified
    EXPECT_EQ(child.text, "File save error:|Access denied: the permission of " + name +
                              " does not allow it to be written; it is unchanged. Save it under another name?\n");
    EXPECT_EQ(ReadFile(name), "old");
    // The folder still holds only the file: neither a backup nor a temporary copy was made.
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"ro.txt"});  // no backup made for nothing
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(SavingTest, AFileChangedOnDiskIsNotOverwrittenUnasked)
{
    const std::string name = home / "shared.txt";
    WriteFile(name, "as loaded");
    auto [r, b] = document(name, "mine");
    WriteFile(name, "theirs, written meanwhile");

    // A window asks; No keeps their text.
    shell_.answers = {Answer::No, Answer::Yes};
    // The first save asks, and the queued No keeps the other program's text. The second save asks
    // again and Yes overwrites. The third finds the file as it last wrote it and asks nothing, so
    // the question count stays at 2.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 0);
    EXPECT_EQ(ReadFile(name), "theirs, written meanwhile");
    EXPECT_EQ(b->modified, 1);
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_EQ(shell_.questions[0].title, "File changed on disk");
    EXPECT_EQ(shell_.questions[0].text,
              name + " was changed on disk since it was loaded or last saved. Overwrite it with this text?");
    // Yes overwrites; the next save has nothing to ask.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 1);
    EXPECT_EQ(ReadFile(name), "mine");
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 1);
    EXPECT_EQ(shell_.questions.size(), 2u);

    // Without a window (the batch mode) the save is refused and says why.
    r->hasWindow = 0;
    // Without a window the question cannot be asked, so the save is refused and the reason is left
    // in fileError.
    WriteFile(name, "theirs again");
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 0);
    EXPECT_EQ(r->fileError, name + " was changed on disk since it was loaded or last saved; it was not overwritten.");
    EXPECT_EQ(ReadFile(name), "theirs again");

    // A file deleted meanwhile is written anew without a question.
    ASSERT_EQ(::unlink(name.c_str()), 0);
    // A file deleted meanwhile is written again, with no question added.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 1) << r->fileError;
    EXPECT_EQ(ReadFile(name), "mine");
    EXPECT_EQ(shell_.questions.size(), 2u);
}

TEST_F(SavingTest, TheFileWatchHearsOfEachChangeOnce)
{
    const std::string name = home / "watched.txt";
    WriteFile(name, "one");
    auto [r, b] = document(name, "one");
    // Each change is reported once: the first call after a change returns it, the next returns
    // None. A save made by the document itself is not reported.
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::None);
    WriteFile(name, "two, longer");
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::Changed);
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::None);
    ASSERT_EQ(::unlink(name.c_str()), 0);
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::Deleted);
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::None);
    // Our own save is no news.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 1);
    EXPECT_EQ(TakeDiskNews(*r), DiskNews::None);
}

TEST_F(SavingTest, AReloadKeepsTheCursorAndTheLinesShown)
{
    const std::string name = home / "long.txt";
    std::string text;
    for (int i = 1; i <= 99; ++i) text += "line " + std::to_string(i) + "\n";
    WriteFile(name, text);
    OpenDocumentWindow(NewDocumentRecord(0, -1), name, false);
    waitForLoad(0);
    EditBuffer* b = BufferAt(0);
    {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        b->view.rows = 10;
        GotoLine(*b, 50, false);
        b->cursor.column = 3;
        b->view.topLine = 45;
        b->view.topPos = PositionOfLine(*b, 45);
    }
    WriteFile(name, text + "line 100\n");  // another program adds a line
    // The disk change must be noticed before the reload.
    ASSERT_EQ(TakeDiskNews(*DocumentAt(0)), DiskNews::Changed);
    ReloadKeepingPlace(0);
    waitForLoad(0);
    EXPECT_EQ(TextOf(*b), text + "line 100\n");
    EXPECT_TRUE(windows_.has("loaded 0 50 3"));
    EXPECT_EQ(b->view.topLine, 45);
    EXPECT_EQ(b->view.topPos, PositionOfLine(*b, 45));
    EXPECT_EQ(b->modified, 0);
}

TEST_F(SavingTest, ErrorsWithoutAShortTextHaveTheSystemsText)
{
    // Errors without a short text of their own use strerror. ENOENT has a short text, and an
    // unknown number appears inside its text.
    EXPECT_EQ(FileErrorText(EAGAIN), std::strerror(EAGAIN));  // never "Unknown error: 0011"
    EXPECT_EQ(FileErrorText(ECONNRESET), std::strerror(ECONNRESET));
    EXPECT_EQ(FileErrorText(ENOENT), "File not found");
    EXPECT_NE(FileErrorText(99999).find("99999"), std::string::npos);
}

TEST_F(SavingTest, SavingOverAFolderIsRefused)
{
    gSettings.CreateBackup = 0;
    ASSERT_EQ(::mkdir((home / "folder").c_str(), 0700), 0);
    auto [r, b] = document(home / "x.txt", "text");
    // A folder as the target fails with "Is a directory", keeps the modified mark, and writes
    // nothing into the folder.
    EXPECT_EQ(SaveDocument(*r, *b, home / "folder", false), 0);
    EXPECT_EQ(b->modified, 1);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_EQ(shell_.messages[0].text, "Is a directory");
    EXPECT_EQ(FileNames(home / "folder"), std::vector<std::string>{});
}

TEST_F(SavingTest, ReadOnlyModeWritesNothing)
{
    auto [r, b] = document(home / "doc.txt", "text");
    // In read-only mode both a normal save and an autosave return 0, and none of the text reaches
    // the document's file.
    gProgram.ReadOnlyMode = 1;
    EXPECT_EQ(SaveDocument(*r, *b, r->fileName, false), 0);
    EXPECT_EQ(SaveDocument(*r, *b, r->autosaveName, true), 0);
    EXPECT_EQ(ReadFile(home / "doc.txt"), "");
    EXPECT_EQ(b->modified, 1);
}

TEST_F(SavingTest, SaveFollowsLinksAndKeepsTheMode)
{
    gSettings.CreateBackup = 0;
    WriteFile(home / "real.txt", "old");
    ::chmod((home / "real.txt").c_str(), 0640);
    ::symlink("real.txt", (home / "link.txt").c_str());
    auto [r, b] = document(home / "link.txt", "new");
    // Saving through a symbolic link leaves the link in place and writes the text into its target,
    // which keeps its mode 0640.
    ASSERT_EQ(SaveDocument(*r, *b, r->fileName, false), 1);
    struct stat st {};
    ASSERT_EQ(::lstat((home / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat((home / "real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(home / "real.txt"), "new");
}

TEST_F(SavingTest, BackupNamesKeepTheWholeNameAndNeverMeet)
{
    struct Case {
        const char* backupPath;
        int extBak;
        const char* file;
        const char* backup;
    };
    // Beside the file, ".BAK" is added to the whole name whatever BackupExtBak says. In a backup
    // folder the whole path becomes one file name, with "%" encoded as "%25" and "/" as "%2F", and
    // ".BAK" follows only when BackupExtBak is set. So "/a%/b" and "/a/%b" give different names,
    // and a trailing "/" on the folder changes nothing.
    const Case cases[] = {
        {"", 1, "/src/top.c", "/src/top.c.BAK"},
        {"", 1, "/src/top.h", "/src/top.h.BAK"},
        {"", 0, "/src/MAIN.CPP", "/src/MAIN.CPP.BAK"},  // beside the file .BAK is always added
        {"", 1, "/src/Makefile", "/src/Makefile.BAK"},
        {"", 1, "/home/u/.profile", "/home/u/.profile.BAK"},
        {"", 1, "/x/archive.tar.gz", "/x/archive.tar.gz.BAK"},
        // A flat backup folder: the whole path, "%" and "/" encoded.
        {"/bak", 0, "/d1/x.c", "/bak/%2Fd1%2Fx.c"},
        {"/bak/", 1, "/d2/x.c", "/bak/%2Fd2%2Fx.c.BAK"},
        {"/bak", 1, "/a%/b", "/bak/%2Fa%25%2Fb.BAK"},
        {"/bak", 1, "/a/%b", "/bak/%2Fa%2F%25b.BAK"},
    };
    // Every name from the table must be new, so no two files share a backup.
    std::set<std::string> names;
    for (const Case& c : cases) {
        gSettings.BackupPath.assign(c.backupPath);
        gSettings.BackupExtBak = c.extBak;
        EXPECT_EQ(BackupName(c.file), c.backup) << c.file << " with '" << c.backupPath << "' " << c.extBak;
        EXPECT_TRUE(names.insert(BackupName(c.file)).second) << c.file;
    }
    // Paths too long for one file name still give names of their own.
    gSettings.BackupPath.assign("/bak");
    // Two folder names of 150 characters make the encoded path longer than the 255 bytes one file
    // name may hold. The shortened names must still differ and end with the encoded base name and
    // ".BAK".
    const std::string deep = "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    const std::string one = BaseName(BackupName(deep + "/x.c"));
    const std::string other = BaseName(BackupName(deep + "x/x.c"));
    EXPECT_LE(one.size(), 255u);
    EXPECT_NE(one, other);
    EXPECT_TRUE(one.ends_with("%2Fx.c.BAK"));
}

TEST_F(SavingTest, BackupHoldsThePreviousTextWithItsMode)
{
    const std::string name = home / "main.cpp";
    WriteFile(name, "version 1");
    ::chmod(name.c_str(), 0751);
    auto [r, b] = document(name, "version 2");
    ASSERT_EQ(SaveDocument(*r, *b, name, false), 1);
    // The backup holds the text the file had before the save, with its mode 0751.
    EXPECT_EQ(ReadFile(home / "main.cpp.BAK"), "version 1");
    EXPECT_EQ(ReadFile(name), "version 2");
    struct stat st {};
    ::stat((home / "main.cpp.BAK").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0751u);

    // Replacing an existing backup.
    LoadText(*b, "version 3");
    // A second save replaces the existing backup with the text written by the first save.
    ASSERT_EQ(SaveDocument(*r, *b, name, false), 1);
    EXPECT_EQ(ReadFile(home / "main.cpp.BAK"), "version 2");

    // A new file has nothing to keep; with backups off nothing is copied.
    auto fresh = home / "fresh.txt";
    DestroyDocument(0);
    auto [r2, b2] = document(fresh, "first");
    // A file that did not exist before has nothing to back up. With CreateBackup at 0 no backup is
    // made either, and no message appears.
    ASSERT_EQ(SaveDocument(*r2, *b2, fresh, false), 1);
    EXPECT_FALSE(std::filesystem::exists(home / "fresh.txt.BAK"));
    gSettings.CreateBackup = 0;
    ASSERT_EQ(SaveDocument(*r2, *b2, fresh, false), 1);
    EXPECT_FALSE(std::filesystem::exists(home / "fresh.txt.BAK"));
    EXPECT_TRUE(shell_.messages.empty());
}

TEST_F(SavingTest, FailedBackupAsksInAWindowAndStopsTheSaveWithoutOne)
{
    const std::string name = home / "main.cpp";
    WriteFile(name, "version 1");
    // A folder with the backup's name keeps the backup from being made.
    ASSERT_EQ(::mkdir((home / "main.cpp.BAK").c_str(), 0700), 0);  // in the backup's way
    auto [r, b] = document(name, "version 2");

    // "No": nothing is written.
    shell_.answers = {Answer::No};
    // The question offers to save without a backup. No returns 0 and leaves the file, the modified
    // mark and the folder as they were, with no message shown.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 0);
    EXPECT_EQ(ReadFile(name), "version 1");
    EXPECT_EQ(b->modified, 1);
    EXPECT_TRUE(shell_.messages.empty());
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_EQ(shell_.questions[0].title, "Couldn't create backup:");
    EXPECT_EQ(shell_.questions[0].text, "The backup " + (home / "main.cpp.BAK") + " cannot be made: Is a directory. Save " +
                                            name + " without a backup?");
    EXPECT_TRUE(std::filesystem::is_directory(home / "main.cpp.BAK"));

    // "Yes": saved without one.
    shell_.answers = {Answer::Yes};
    // Yes saves without a backup and leaves the folder in its way untouched.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 1);
    EXPECT_EQ(ReadFile(name), "version 2");
    EXPECT_EQ(b->modified, 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / "main.cpp.BAK"));

    // Without a window nobody is asked: the save fails and says why.
    r->hasWindow = 0;
    shell_.questions.clear();
    LoadText(*b, "version 3");
    // Without a window nothing is asked and nothing shown: the save returns 0, and fileError holds
    // the reason.
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 0);
    EXPECT_TRUE(shell_.questions.empty());
    EXPECT_TRUE(shell_.messages.empty());
    EXPECT_EQ(ReadFile(name), "version 2");
    EXPECT_EQ(r->fileError, "The backup " + (home / "main.cpp.BAK") + " cannot be made: Is a directory.");
    r->hasWindow = 1;
}

TEST_F(SavingTest, MissingBackupFolderIsMadePrivateAndOneThatCannotBeMadeIsNamed)
{
    const std::string name = home / "main.cpp";
    WriteFile(name, "version 1");
    WriteFile(home / "plain-file", "");
    auto [r, b] = document(name, "version 2");
    // Without a window the errors land in fileError, which the failing assertion prints.
    r->hasWindow = 0;
    // With BackupExtBak at 0 the backup's name is just EncodedBackupPath(name).
    gSettings.BackupExtBak = 0;

    gSettings.BackupPath.assign(home / "backups/of/today");
    // The three missing folders of the backup path are made, each with mode 0700.
    ASSERT_EQ(SaveDocument(*r, *b, name, false), 1) << r->fileError;
    EXPECT_EQ(ReadFile(home / "backups/of/today/" + EncodedBackupPath(name)), "version 1");
    for (const char* folder : {"backups", "backups/of", "backups/of/today"}) {
        struct stat st {};
        ASSERT_EQ(::stat((home / folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }

    // A plain file in the middle of the backup path keeps the folder from being made. The save
    // returns 0, fileError names the folder, and the document's file keeps version 2.
    gSettings.BackupPath.assign(home / "plain-file/backups");
    LoadText(*b, "version 3");
    EXPECT_EQ(SaveDocument(*r, *b, name, false), 0);
    EXPECT_EQ(r->fileError, "The backup folder " + (home / "plain-file/backups") + " cannot be made: Path not found.");
    EXPECT_EQ(ReadFile(name), "version 2");
    r->hasWindow = 1;
}

TEST_F(SavingTest, HardLinkedFileIsWrittenInPlaceAndEveryNameSeesTheText)
{
    // Runs once with backups on and once with them off.
    for (const int backup : {1, 0}) {
        SCOPED_TRACE(backup ? "with a backup" : "without a backup");
        gSettings.CreateBackup = backup;
        const std::string name = home / "doc.txt";
        // The second name is removed first, because link fails when that name already exists.
        std::filesystem::remove(home / "other-name.txt");
        // The old text is longer than the new one, so an in-place write must also cut the file
        // down to the new length.
        WriteFile(name, "old text that is longer than the new one");
        ASSERT_EQ(::link(name.c_str(), (home / "other-name.txt").c_str()), 0);
        struct stat before {};
        ASSERT_EQ(::stat(name.c_str(), &before), 0);
        auto [r, b] = document(name, "new text");
        ASSERT_EQ(SaveDocument(*r, *b, name, false), 1) << r->fileError;
        struct stat after {};
        ASSERT_EQ(::stat(name.c_str(), &after), 0);
        // The same inode and two links show the file was written in place, not replaced, so the
        // other name reads the new text too.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(ReadFile(home / "other-name.txt"), "new text");
        if (backup) {
            EXPECT_EQ(ReadFile(home / "doc.txt.BAK"), "old text that is longer than the new one");
        }
        // No temporary copy is left behind.
        // (The backup of the first round stays.)
        EXPECT_EQ(FileNames(home.path()), (std::vector<std::string>{"autosave", "doc.txt", "doc.txt.BAK", "other-name.txt"}));
        DestroyDocument(0);
    }
}

TEST_F(SavingTest, UnnamedOrIncompleteDocumentsGoThroughSaveAs)
{
    gSettings.CreateBackup = 0;
    WriteFile(home / "partial.txt", "the whole file");
    auto [r, b] = document(home / "partial.txt", "only a part");
    // A partly loaded text must not be saved over its file, so a plain save goes through Save As.
    // With no file name queued the dialog is cancelled, the file keeps its whole text, and the
    // modified mark stays.
    r->loadIncomplete = 1;
    // Cancelled: nothing written anywhere.
    EXPECT_EQ(SaveDocument(*r, *b, r->fileName, false), 0);
    EXPECT_EQ(windows_.count("askFileName 0 Save file as"), 1);
    EXPECT_EQ(ReadFile(home / "partial.txt"), "the whole file");
    EXPECT_EQ(b->modified, 1);

    // The file exists: "No" asks again, "Yes" overwrites.
    windows_.fileNames = {home / "partial.txt", home / "partial.txt"};
    shell_.answers = {Answer::No, Answer::Yes};
    EXPECT_EQ(SaveDocument(*r, *b, r->fileName, false), 1);
    ASSERT_EQ(shell_.questions.size(), 2u);
    EXPECT_EQ(shell_.questions[0].title, "File exists");
    EXPECT_EQ(shell_.questions[0].text, "File " + (home / "partial.txt") + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(ReadFile(home / "partial.txt"), "only a part");
    EXPECT_EQ(r->loadIncomplete, 0);
    EXPECT_EQ(b->modified, 0);

    // An unnamed document gets the name chosen, with the default extension.
    gSettings.DefaultExtension = 4;
    r->named = 0;
    MarkModified(*b);
    windows_.fileNames = {home / "chosen"};
    EXPECT_EQ(SaveDocument(*r, *b, r->fileName, false), 1);
    EXPECT_EQ(r->named, 1);
    EXPECT_EQ(r->fileName, home / "chosen.TXT");
    EXPECT_EQ(ReadFile(home / "chosen.TXT"), "only a part");
    EXPECT_TRUE(windows_.has("setTitle 0 Tev - " + (home / "chosen.TXT")));

    // Cancel at the overwrite question abandons Save As.
    windows_.fileNames = {home / "chosen.TXT"};
    // Cancel at the overwrite question makes SaveDocumentAs return 0.
    shell_.answers = {Answer::Cancel};
    EXPECT_EQ(SaveDocumentAs(0), 0);
}

}  // namespace
}  // namespace tev::test
