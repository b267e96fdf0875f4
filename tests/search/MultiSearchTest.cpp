// Finding and replacing across files and documents: the folder walk
// (masks, hidden names, links, special files, errors, size), reading files
// that change under the read, and runs over documents and files with their
// list, their saves, their backups and a full disk.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "documents/Backup.h"
#include "platform/FileIo.h"
#include "platform/ProgramReset.h"
#include "search/FileWalker.h"
#include "search/MultiSearch.h"
#include "settings/Settings.h"
#include "tests/support/RandomSteps.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

using namespace test;

// Each test starts and ends with ResetProgramState, so settings a test changes, such as
// gSettings.CreateBackup or BackupPath, do not carry into the next test.
class MultiSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        // The read hook and the file I/O overrides are cleared here as well as inside the tests,
        // because a failed ASSERT returns early and HitsArriveWhileTheFileIsStillBeingRead never
        // clears its hook at all.
        SetReadWholeFileHook(nullptr);
        ResetFileIo();
        ResetProgramState();
    }
    // A fresh temporary folder for each test; dir / "name" yields a path that the expectations
    // compare directly with strings.
    TempDir dir;

    // Runs WalkFiles and returns each reported file relative to root, in the order the walk
    // reported them. For example, root "/tmp/x" and file "/tmp/x/a/1.c" give "a/1.c". Error paths
    // are cut the same way and go into *errors when it is given.
    std::vector<std::string> walk(const std::string& root, const std::string& masks, bool sub,
                                  std::vector<std::string>* errors = nullptr)
    {
        std::vector<std::string> out;
        WalkCallbacks cb;
        cb.file = [&](const WalkedFile& f) {
            // Cutting root.size() + 1 characters assumes the path is root followed by exactly one
            // separator, so root must be passed without a trailing slash.
            out.push_back(f.path.substr(root.size() + 1));
            return true;
        };
        cb.error = [&](const std::string& p, int) {
            if (errors) errors->push_back(p.substr(root.size() + 1));
        };
        WalkFiles(root, SplitMasks(masks), sub, cb);
        return out;
    }
};

// A RunControl that never asks the run to stop and ignores progress. ask runs the question at once
// and returns the value the question passes to its callback, or -1 if it never calls it.
class Control : public RunControl {
public:
    bool stopRequested() const override { return false; }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)> question) override
    {
        int answer = -1;
        question([&answer](int a) { answer = a; });
        return answer;
    }
};

// Builds a run with default search options, the separators space, tab and newline, and tab size 8.
// That tab size sets the reported columns: in "\tx needle" the tab reaches column 9, x sits at 9,
// the space at 10, and needle at 11.
MultiRun runOf(SearchOperation op, const std::string& find, const std::string& path, const std::string& masks,
               bool sub, const std::string& replacement = "")
{
    MultiRun r;
    r.operation = op;
    r.pattern = PreparePattern(find, SearchOptions{}, SeparatorClass(" \t\n"));
    r.replacement = replacement;
    r.path = path;
    r.masks = masks;
    r.subfolders = sub;
    r.tabSize = 8;
    return r;
}

// Flattens every entry, from the first, into the text lines the list would show, so a test can
// compare whole output.
std::vector<std::string> linesOf(const FoundList& list)
{
    std::vector<std::string> lines;
    for (const FoundEntry& e : list.entriesFrom(0)) AppendFoundLines(e, lines);
    return lines;
}

TEST_F(MultiSearchTest, MasksSplitOnSemicolonAndCommaAndMatchExactly)
{
    // Empty pieces such as the one between ",," are dropped, and the space after ";" is trimmed.
    EXPECT_EQ(SplitMasks("*.c; *.h,,Makefile"), (std::vector<std::string>{"*.c", "*.h", "Makefile"}));
    const std::vector<std::string> m = SplitMasks("*.c;*.H");
    EXPECT_TRUE(MatchesMask(m, "a.c"));
    // Matching is case-sensitive in both directions: "*.c" rejects "a.C", and "*.H" rejects "a.h".
    EXPECT_FALSE(MatchesMask(m, "a.C"));
    EXPECT_FALSE(MatchesMask(m, "a.h"));
    EXPECT_FALSE(MatchesMask(m, ".x.c"));  // a leading dot only when spelled
    // A mask that itself starts with a dot is needed to name a hidden file.
    EXPECT_TRUE(MatchesMask(SplitMasks(".*"), ".x.c"));
}

TEST_F(MultiSearchTest, WalkListsEachFolderByMaskThenNameOnceThenItsSubfolders)
{
    std::filesystem::create_directories(dir / "b/deep");
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / ".git");
    for (const char* f : {"z.c", "m.h", "x.txt", "a/1.c", "b/2.h", "b/deep/3.c", ".git/4.c", ".hidden.c"})
        WriteFile(dir / f, "x");
    // The FIFO matches "*.c" but is expected in none of the walks below, so only regular files are
    // reported and the walk never blocks opening it.
    ASSERT_EQ(::mkfifo((dir / "fifo.c").c_str(), 0600), 0);
    // A file comes once, under the first mask that names it.
    EXPECT_EQ(walk(dir.path(), "*.c;*.h;*.c", false), (std::vector<std::string>{"z.c", "m.h"}));
    // Swapping the masks swaps the output, because each folder is listed mask by mask.
    EXPECT_EQ(walk(dir.path(), "*.h;*.c", false), (std::vector<std::string>{"m.h", "z.c"}));
    // With subfolders, the root's own files come first. Subfolders then follow in name order, a
    // before b, and b's files come before b/deep. The hidden .git is not entered here.
    EXPECT_EQ(walk(dir.path(), "*.c;*.h", true),
              (std::vector<std::string>{"z.c", "m.h", "a/1.c", "b/2.h", "b/deep/3.c"}));
    EXPECT_EQ(walk(dir.path(), "*.h;*.c", true),
              (std::vector<std::string>{"m.h", "z.c", "a/1.c", "b/2.h", "b/deep/3.c"}));
    // The masks' order wins over the names' within each folder.
    WriteFile(dir / "b/a.c", "x");
    WriteFile(dir / "b/b.h", "x");
    // Inside b, both .h files come before a.c even though a.c sorts first by name. Within one mask
    // the names are sorted, so 2.h comes before b.h.
    EXPECT_EQ(walk(dir.path() + "/b", "*.h;*.c", false), (std::vector<std::string>{"2.h", "b.h", "a.c"}));
    // Removed again so the tree matches what the later expectations list.
    std::filesystem::remove(dir / "b/a.c");
    std::filesystem::remove(dir / "b/b.h");
    // Only .hidden.c is listed: .git is entered, but 4.c does not start with a dot.
    EXPECT_EQ(walk(dir.path(), ".*", true), (std::vector<std::string>{".hidden.c"}));
    // With a dot mask present, .git is walked and its 4.c matches "*.c". In the root, mask order
    // puts .hidden.c before z.c. Subfolders follow in the order .git, a, b. There is no b/2.h
    // because no mask names .h, and fifo.c is still absent.
    EXPECT_EQ(walk(dir.path(), ".*;*.c", true),
              (std::vector<std::string>{".hidden.c", "z.c", ".git/4.c", "a/1.c", "b/deep/3.c"}));
}

TEST_F(MultiSearchTest, WalkEndsInSymlinkLoopsAndReportsBrokenEntries)
{
    std::filesystem::create_directories(dir / "a/b");
    WriteFile(dir / "a/b/f.c", "x");
    // up points back at a, which makes an endless chain a/b/up/b/up/...; side is a second route
    // into a/b.
    std::filesystem::create_directory_symlink(dir / "a", dir / "a/b/up");
    std::filesystem::create_directory_symlink(dir / "a/b", dir / "a/side");
    // A link to itself cannot be resolved; the walk must report it as an error rather than skip it
    // silently or stop.
    std::filesystem::create_symlink(dir / "loop.c", dir / "loop.c");  // cannot be resolved
    std::vector<std::string> errors;
    // f.c is reachable as a/b/f.c, a/side/f.c and a/b/up/b/f.c, yet it is listed once, so each
    // real folder is expected to be visited only once.
    EXPECT_EQ(walk(dir.path(), "*.c", true, &errors), (std::vector<std::string>{"a/b/f.c"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"loop.c"}));
}

TEST_F(MultiSearchTest, EmptyPathIsTheCurrentFolder)
{
    WriteFile(dir / "here.c", "needle\n");
    // The working folder is saved so it can be restored. It is restored before the EXPECT below,
    // so a failure there does not leave the process inside the temporary folder.
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    auto list = std::make_shared<FoundList>();
    MultiSearch s(runOf(SearchOperation::Find, "needle", "", "*.c", false), list);
    Control c;
    RunAcrossDocuments(s, {}, c);
    ASSERT_EQ(::chdir(old), 0);
    // The file header is the name as found relative to "", framed by 80 stars above and 80 dashes
    // below, followed by one line per hit.
    EXPECT_EQ(linesOf(*list), (std::vector<std::string>{std::string(80, '*'), "here.c", std::string(80, '-'),
                                                        "(1, 1): needle"}));
}

TEST_F(MultiSearchTest, WalkOfTenThousandFiles)
{
    for (int d = 0; d < 10; ++d) {
        std::filesystem::create_directories(dir / ("d" + std::to_string(d)));
        // Ten folders of 1000 files each give the 10000 counted below.
        for (int i = 0; i < 1000; ++i) WriteFile(dir / ("d" + std::to_string(d) + "/f" + std::to_string(i) + ".c"), "x");
    }
    EXPECT_EQ(walk(dir.path(), "*.c", true).size(), 10000u);
}

TEST_F(MultiSearchTest, FilesThatShrinkOrVanishDuringTheRead)
{
    WriteFile(dir / "f.c", std::string(100000, 'a'));
    std::string bytes;
    // The hook runs during the read with the path and the bytes read so far. Shrinking the file to
    // 10 bytes mid-read is reported as kErrChangedWhileRead, and no partial bytes are returned.
    SetReadWholeFileHook([&](const std::string& p, std::size_t) { ::truncate(p.c_str(), 10); });
    EXPECT_EQ(ReadWholeFile(dir / "f.c", bytes), kErrChangedWhileRead);
    EXPECT_TRUE(bytes.empty());
    // Once the file is unlinked, truncate by path has nothing to act on, so the descriptor already
    // open still reads all 100000 bytes.
    SetReadWholeFileHook([&](const std::string& p, std::size_t) { ::unlink(p.c_str()); ::truncate(p.c_str(), 0); });
    WriteFile(dir / "g.c", std::string(100000, 'a'));
    EXPECT_EQ(ReadWholeFile(dir / "g.c", bytes), 0);  // unlinked: the open file is still whole
    EXPECT_EQ(bytes.size(), 100000u);
    SetReadWholeFileHook(nullptr);
    // A missing file yields the plain errno value.
    EXPECT_EQ(ReadWholeFile(dir / "gone.c", bytes), ENOENT);
    // A folder is refused with kErrNotRegularFile instead of being read.
    EXPECT_EQ(ReadWholeFile(dir.path(), bytes), kErrNotRegularFile);
}

TEST_F(MultiSearchTest, FindListsHitsWithLineColumnAndTextAndErrorsInOrder)
{
    // The second line holds a tab and ends in CRLF. Its shown text turns the tab into one space
    // and drops the \r, while the column still counts the tab as 8 wide.
    WriteFile(dir / "a.c", "one needle\n\tx needle\r\nnone\n");
    // A self-link, so reading bad.c fails and yields an Error line.
    std::filesystem::create_symlink(dir / "bad.c", dir / "bad.c");
    // A file with no hits adds no lines at all, not even a header.
    WriteFile(dir / "c.c", "no hit\n");
    WriteFile(dir / "d.c", "needle" + std::string(300, 'y'));
    auto list = std::make_shared<FoundList>();
    MultiSearch s(runOf(SearchOperation::Find, "needle", dir.path(), "*.c", false), list);
    Control c;
    RunAcrossDocuments(s, {}, c);
    const std::string stars(80, '*');
    const std::string dashes(80, '-');
    const std::vector<std::string> lines = linesOf(*list);
    // The ten lines are: stars, a.c, dashes, two hits, then the bad.c error as one line with no
    // header, then stars, d.c, dashes and one hit.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[1], dir / "a.c");
    EXPECT_EQ(lines[3], "(1, 5): one needle");
    EXPECT_EQ(lines[4], "(2, 11):  x needle");
    EXPECT_EQ(lines[5].rfind("Error: " + (dir / "bad.c") + ": ", 0), 0u);
    EXPECT_EQ(lines[7], dir / "d.c");
    // d.c's single 306-character line is cut to kFoundLineLimit characters.
    EXPECT_EQ(lines[9].size(), kFoundLineLimit);
    // Three hits in all; the error line is not counted.
    EXPECT_EQ(s.count(), 3);
}

TEST_F(MultiSearchTest, AnExpressionThatMatchesNothingEverywhereEnds)
{
    auto list = std::make_shared<FoundList>();
    MultiRun run = runOf(SearchOperation::Find, "a*", dir.path(), "*.c", false);
    // "a*" as an expression can match the empty string at every position, so the run must still
    // move forward and end.
    run.pattern = PreparePattern("a*", SearchOptions{true, false, true, false}, SeparatorClass(" "));
    MultiSearch s(run, list);
    Control c;
    s.searchBytes("f", "xaa\n\tb", c);
    std::vector<std::string> hits;
    // Only hits are kept; header and separator entries are filtered out.
    for (const FoundEntry& e : list->entriesFrom(0))
        if (e.kind == FoundEntry::Kind::Hit) hits.push_back(FoundHitLine(e));
    // As a repeated find moves: an empty match where the last one ended is
    // passed over.
    EXPECT_EQ(hits, (std::vector<std::string>{"(1, 1): xaa", "(1, 2): xaa", "(2, 1):  b", "(2, 9):  b"}));
}

// Builds a document holding text. The journal is reset after the insert, so the insert itself
// cannot be undone and a later Undo only reverts what the test does afterwards.
std::shared_ptr<EditBuffer> documentWith(const std::string& text)
{
    auto b = std::make_shared<EditBuffer>();
    ResetBuffer(*b, 1);
    InsertText(*b, 0, text.data(), static_cast<std::int32_t>(text.size()), 1);
    ResetJournal(*b);
    return b;
}

TEST_F(MultiSearchTest, ReplaceAcrossThreeDocumentsAndFourFiles)
{
    gSettings.CreateBackup = 1;
    gSettings.BackupExtBak = 1;
    // Each file holds "x old <name>\n", so every file has exactly one hit.
    for (const char* f : {"a.c", "a.h", "b.c", "open.c"}) WriteFile(dir / f, std::string("x old ") + f + "\n");
    WriteFile(dir / "none.c", "nothing\n");
    auto d1 = documentWith("old d1 old");
    auto d2 = documentWith("no match");
    auto d3 = documentWith("old d3");
    auto shown = documentWith("old open.c in the document\n");  // open, not selected
    auto list = std::make_shared<FoundList>();
    // "*.c" is given twice; a file named by two masks must still be replaced only once.
    MultiSearch s(runOf(SearchOperation::Replace, "old", dir.path(), "*.c;*.h;*.c", false, "new"), list);
    Control c;
    const std::vector<RunDocument> documents{RunDocument{d1.get(), "d1", true, -1, {}}, RunDocument{d2.get(), "d2", true, -1, {}},
                                             RunDocument{d3.get(), "d3", true, -1, {}},
                                             RunDocument{shown.get(), dir / "open.c", false, -1, {}}};
    RunAcrossDocuments(s, documents, c);
    EXPECT_EQ(TextOf(*d1), "new d1 new");
    EXPECT_EQ(TextOf(*d3), "new d3");
    // open.c's change goes to its open document, not to the copy on disk.
    EXPECT_EQ(TextOf(*shown), "new open.c in the document\n");
    EXPECT_EQ(ReadFile(dir / "open.c"), "x old open.c\n");  // not changed behind the document
    EXPECT_EQ(ReadFile(dir / "a.c"), "x new a.c\n");
    EXPECT_EQ(ReadFile(dir / "a.h"), "x new a.h\n");
    EXPECT_EQ(ReadFile(dir / "b.c"), "x new b.c\n");
    // A file without hits is not rewritten and gets no backup.
    EXPECT_EQ(ReadFile(dir / "none.c"), "nothing\n");
    // a.c and a.h each keep a backup of their own.
    EXPECT_EQ(ReadFile(dir / "a.c.BAK"), "x old a.c\n");
    EXPECT_EQ(ReadFile(dir / "a.h.BAK"), "x old a.h\n");
    EXPECT_EQ(ReadFile(dir / "b.c.BAK"), "x old b.c\n");
    // Seven replacements: two in d1, one in d3, one in the open document, and one each in a.c, a.h
    // and b.c; d2 has none.
    EXPECT_EQ(s.count(), 7);
    // Files are listed in walk order, *.c by name and then *.h. open.c is absent because its
    // change went to the document.
    EXPECT_EQ(s.changedFiles(), (std::vector<std::string>{dir / "a.c", dir / "b.c", dir / "a.h"}));
    // Each document's replacements undo in one step.
    for (const auto& d : {d1, d3, shown}) {
        // The document's lock is held while undoing.
        std::lock_guard<std::recursive_mutex> g(d->lock);
        Undo(*d);
    }
    EXPECT_EQ(TextOf(*d1), "old d1 old");
    EXPECT_EQ(TextOf(*d3), "old d3");
    EXPECT_EQ(TextOf(*shown), "old open.c in the document\n");
}

// What one replace run over `root` wrote, with backups in `backupPath`.
std::vector<std::string> replaceInTree(const std::string& root, const std::string& masks, const std::string& backupPath)
{
    gSettings.CreateBackup = 1;
    gSettings.BackupExtBak = 1;
    // BackupPath may be empty, as in ReplaceChangesAFileOnceWhateverNamesLeadToIt.
    gSettings.BackupPath.assign(backupPath);
    auto list = std::make_shared<FoundList>();
    MultiSearch s(runOf(SearchOperation::Replace, "needle", root, masks, true, "needle!"), list);
    Control c;
    RunAcrossDocuments(s, {}, c);
    // Any error entry fails the test and prints its file and message.
    for (const FoundEntry& e : list->entriesFrom(0)) EXPECT_NE(e.kind, FoundEntry::Kind::Error) << e.file << ": " << e.text;
    return s.changedFiles();
}

TEST_F(MultiSearchTest, ReplaceChangesAFileOnceWhateverNamesLeadToIt)
{
    ::mkdir((dir / "s1").c_str(), 0755);
    ::mkdir((dir / "s2").c_str(), 0755);
    WriteFile(dir / "s1/b.txt", "needle");
    // A relative link, so the walk meets s1/b.txt under two names.
    ASSERT_EQ(::symlink("../s1/b.txt", (dir / "s2/link.txt").c_str()), 0);
    // One changed file means the real file behind both names was rewritten once.
    EXPECT_EQ(replaceInTree(dir.path(), "*.txt", "").size(), 1u);
    // "needle!" and not "needle!!": the second name did not replace again.
    EXPECT_EQ(ReadFile(dir / "s1/b.txt"), "needle!");
}

TEST_F(MultiSearchTest, ReplaceLeavesTheBackupAndAutosaveFoldersAlone)
{
    ::mkdir((dir / "src").c_str(), 0755);
    WriteFile(dir / "src/a.c", "needle");
    // Both folders lie inside the tree walked, after src/ in name order.
    const std::string backups = dir / "src/zbak";
    ::mkdir(backups.c_str(), 0700);  // left by an earlier run
    gSettings.AutosavePath.assign(dir / "src/zsave");
    ::mkdir((dir / "src/zsave").c_str(), 0700);
    WriteFile(dir / "src/zsave/1234ABCD.ASV", "needle");
    // Walking all of src with "*" would also reach the backup written for a.c and the autosave
    // file. Only a.c changes, so the backup and autosave folders are not searched.
    EXPECT_EQ(replaceInTree(dir / "src", "*", backups), (std::vector<std::string>{dir / "src/a.c"}));
    EXPECT_EQ(ReadFile(dir / "src/a.c"), "needle!");
    // The backup folder holds exactly one file, named from a.c's encoded full path plus ".BAK".
    EXPECT_EQ(FileNames(backups), (std::vector<std::string>{EncodedBackupPath(dir / "src/a.c") + ".BAK"}));
    EXPECT_EQ(ReadFile(backups + "/" + EncodedBackupPath(dir / "src/a.c") + ".BAK"), "needle");
    // The autosave file still holds "needle" even though it matches the mask.
    EXPECT_EQ(ReadFile(dir / "src/zsave/1234ABCD.ASV"), "needle");
}

TEST_F(MultiSearchTest, FullDiskDuringReplaceTruncatesNothingAndListsTheError)
{
    gSettings.CreateBackup = 0;
    WriteFile(dir / "a.c", "old a\n");
    WriteFile(dir / "b.c", "old b\n");
    // Every writev fails with ENOSPC, so no save can complete.
    fileIo().writev = [](int, const iovec*, int) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    auto list = std::make_shared<FoundList>();
    MultiSearch s(runOf(SearchOperation::Replace, "old", dir.path(), "*.c", false, "new"), list);
    Control c;
    RunAcrossDocuments(s, {}, c);
    ResetFileIo();
    // A failed save leaves each file with its old content; neither file is truncated or half
    // written.
    EXPECT_EQ(ReadFile(dir / "a.c"), "old a\n");
    EXPECT_EQ(ReadFile(dir / "b.c"), "old b\n");
    // Replacements that could not be saved are not counted, and their files are not listed as
    // changed.
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.changedFiles().empty());
    const std::vector<FoundEntry> entries = list->entriesFrom(0);
    // The failure on a.c does not end the run: an entry for b.c follows a.c's error.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, FoundEntry::Kind::Error);
    EXPECT_EQ(entries[1].file, dir / "b.c");
}

TEST_F(MultiSearchTest, PromptsInFilesAnswerAllAndSkipRestPerFile)
{
    gSettings.CreateBackup = 0;
    WriteFile(dir / "a.c", "x x x\n");
    WriteFile(dir / "b.c", "x x x\n");
    WriteFile(dir / "c.c", "x x x\n");
    // Answers are used one per prompt, in order. a.c: replace, then skip the rest, so the second
    // prompt already shows "y x x". b.c: skip, then all, which replaces the second and third hits
    // without asking. c.c: replace, then cancel.
    std::vector<int> answers{kPromptReplace, kPromptSkipRest, kPromptSkip, kPromptAll, kPromptReplace, kPromptCancel};
    std::vector<std::string> asked;
    // Records "name hit" for each prompt, then answers with the next queued value.
    SetFilePromptHandler([&](const std::string& file, const FoundEntry& hit, std::function<void(int)> answer) {
        asked.push_back(file.substr(dir.path().size() + 1) + " " + FoundHitLine(hit));
        const int a = answers.front();
        answers.erase(answers.begin());
        answer(a);
    });
    auto list = std::make_shared<FoundList>();
    MultiRun run = runOf(SearchOperation::Replace, "x", dir.path(), "*.c", false, "y");
    run.prompt = true;
    MultiSearch s(run, list);
    Control c;
    RunAcrossDocuments(s, {}, c);
    SetFilePromptHandler(nullptr);
    // Six prompts in all: "all" in b.c stops the asking for its third hit, and cancel in c.c ends
    // the run.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.c (1, 1): x x x", "a.c (1, 3): y x x", "b.c (1, 1): x x x",
                                               "b.c (1, 3): x x x", "c.c (1, 1): x x x", "c.c (1, 3): y x x"}));
    EXPECT_EQ(ReadFile(dir / "a.c"), "y x x\n");  // the rest skipped, what was replaced saved
    EXPECT_EQ(ReadFile(dir / "b.c"), "x y y\n");  // all after the first
    EXPECT_EQ(ReadFile(dir / "c.c"), "x x x\n");  // cancelled: the file stays as it was
    // Three replacements: one in a.c and two in b.c. c.c's replacement is dropped with the
    // cancelled file.
    EXPECT_EQ(s.count(), 3);
    EXPECT_TRUE(s.stopped());
}

}  // namespace
}  // namespace tev

namespace tev {
namespace {

using namespace test;

// Records what a run sends, and how much of the file had been read when
// each hit arrived.
class RecordingSink : public FoundSink {
public:
    // One string per hit or error: the last file name, the hit line, and "@" with the line's start
    // offset.
    std::vector<std::string> lines;
    std::vector<std::size_t> readAtHit;
    // Points at a counter that a read hook updates; when set, each hit also records how far the
    // read had got.
    const std::size_t* readSoFar = nullptr;
    std::string lastFile;
    // Keeps the name so the hits that follow can be prefixed with it.
    void file(const std::string& name, std::int32_t, bool) override { lastFile = name; }
    void hit(std::int32_t line, std::int32_t column, std::int64_t lineStart, const std::string& text) override
    {
        FoundEntry e;
        e.line = line;
        e.column = column;
        e.text = text;
        lines.push_back(lastFile + " " + FoundHitLine(e) + " @" + std::to_string(lineStart));
        if (readSoFar) readAtHit.push_back(*readSoFar);
    }
    void error(const std::string& name, const std::string& message) override { lines.push_back("error " + name + ": " + message); }
};

// A run with no path or masks, for calling searchBytes or searchFile directly. The third option is
// the regex flag.
MultiRun findRun(const std::string& text, bool regex)
{
    MultiRun run;
    run.operation = SearchOperation::Find;
    run.pattern = PreparePattern(text, SearchOptions{true, false, regex, false}, SeparatorClass(" \t"));
    return run;
}

// A file searched in windows of any size lists what the whole file would:
// the same hits, lines, columns, line offsets and texts, whatever the
// windows cut (lines longer than a window, line ends kept whole, matches
// of a regular expression that run on past a window).
TEST_F(MultiSearchTest, AFileSearchedInWindowsListsWhatTheWholeFileWould)
{
    // The second element "1" marks a regular expression. The patterns cover a match across a
    // newline, anchors, a class that can match empty or span lines, and a tab.
    const char* const patterns[][2] = {{"ab", "0"}, {"b a", "0"}, {"b\na", "0"}, {"a[ab]*b", "1"}, {"^x", "1"}, {"x$", "1"},
                                       {"[^x]*", "1"}, {"\tb", "0"}};
    // A fixed seed keeps every failure repeatable.
    std::mt19937 rng(11);
    // a, b and the newline appear twice, so they are drawn more often.
    const std::string alphabet = "aabbx \t\r\n\n";
    Control c;
    for (int step = 0; step < RandomSteps(200); ++step) {
        std::string text;
        const int length = static_cast<int>(rng() % 600);
        for (int i = 0; i < length; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
        // 300 a's and then b make a line longer than the largest window of 64 bytes.
        if (rng() % 4 == 0) text.append(300, 'a').push_back('b');  // a line longer than the windows
        WriteFile(dir / "f.c", text);
        const auto& p = patterns[rng() % (sizeof patterns / sizeof patterns[0])];
        const MultiRun run = findRun(p[0], p[1][0] == '1');
        auto whole = std::make_shared<RecordingSink>();
        // Searching the whole text in memory gives the reference output.
        MultiSearch(run, whole).searchBytes(dir / "f.c", text, c);
        // Window sizes range from 1 to 64 bytes.
        const std::size_t window = 1 + rng() % 64;
        auto windows = std::make_shared<RecordingSink>();
        MultiSearch(run, windows).searchFile(dir / "f.c", c, window);
        ASSERT_EQ(windows->lines, whole->lines) << "pattern " << p[0] << ", window " << window << ", text:\n" << text;
    }
}

// Hits are handed on as the file is read, not after it: memory stays at
// about a window whatever the size of the file or the number of hits.
TEST_F(MultiSearchTest, HitsArriveWhileTheFileIsStillBeingRead)
{
    std::string text;
    // 20000 lines, each with one needle at column 3.
    for (int i = 0; i < 20000; ++i) text += "a needle in line " + std::to_string(i) + "\n";
    WriteFile(dir / "big.c", text);
    std::size_t read = 0;
    // The hook reports the bytes read so far, which the sink samples at each hit.
    SetReadWholeFileHook([&](const std::string&, std::size_t done) { read = done; });
    auto sink = std::make_shared<RecordingSink>();
    sink->readSoFar = &read;
    Control c;
    MultiSearch(findRun("needle", false), sink).searchFile(dir / "big.c", c, 4096);
    ASSERT_EQ(sink->lines.size(), 20000u);
    const std::string lastLine = "a needle in line 19999\n";
    std::string expected = dir / "big.c";
    // The last line starts at text.size() minus that line's length.
    expected += " (20000, 3): a needle in line 19999 @" + std::to_string(text.size() - lastLine.size());
    EXPECT_EQ(sink->lines[19999], expected);
    // The first hit arrives before three 4096-byte windows have been read.
    EXPECT_LT(sink->readAtHit.front(), 3 * 4096u);
    // The middle hit arrives when little more than half the file has been read.
    EXPECT_LT(sink->readAtHit[10000], text.size() / 2 + 3 * 4096u);
}

// The list keeps a hit as numbers and reads its line when it is shown:
// from the file on disk, or from the document through the reader the
// window installs; a document without a slot keeps its texts.
TEST_F(MultiSearchTest, TheListReadsAHitsLineWhenItIsShown)
{
    WriteFile(dir / "a.c", "x\n\tneedle one\n");
    auto list = std::make_shared<FoundList>();
    MultiSearch s(findRun("needle", false), list);
    Control c;
    s.searchFile(dir / "a.c", c);
    // Two entries: the file header and one hit.
    ASSERT_EQ(list->size(), 2u);
    // The tab expands to column 9.
    EXPECT_EQ(FoundHitLine(list->at(1)), "(2, 9):  needle one");
    EXPECT_EQ(list->at(1).lineStart, 2);
    // brief keeps only the numbers; no text is stored with the hit.
    EXPECT_EQ(list->brief(1).text, "");
    WriteFile(dir / "a.c", "x\nchanged on disk\n");
    // at() reads the line again from disk, so the file's new second line is returned.
    EXPECT_EQ(list->at(1).text, "changed on disk");

    const std::shared_ptr<EditBuffer> b = documentWith("needle in a document\n");
    // Slot 7 has a reader only once one is installed; slot -1 has none at all.
    s.searchDocument(*b, "doc", c, 7);
    s.searchDocument(*b, "no slot", c, -1);
    // Each search adds a header and a hit, so the list grows from 2 to 6 entries.
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ(list->at(3).text, "");  // no reader: nothing to show
    // The reader receives the slot, line and line-start offset and can build any text from them.
    list->setDocumentReader([](std::int32_t slot, std::int32_t line, std::int64_t at) -> std::optional<std::string> {
        return "slot " + std::to_string(slot) + " line " + std::to_string(line) + " at " + std::to_string(at);
    });
    EXPECT_EQ(list->at(3).text, "slot 7 line 1 at 0");
    // The hit from slot -1 still has its own text.
    EXPECT_EQ(list->at(5).text, "needle in a document");
}

// With two searchers, every file's hits still come whole and in the walk's
// order, small files searched ahead and large ones in their turn.
TEST_F(MultiSearchTest, FilesOfEverySizeAreListedInTheWalksOrder)
{
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        // Names run f100 to f159, so name order matches creation order.
        const std::string name = "f" + std::to_string(100 + i) + ".c";
        std::string text;
        // Files 7, 27 and 47 have 120000 lines each, over 1 MiB; the rest have 1 to 178 lines.
        const int lines = i % 20 == 7 ? 120000 : 1 + i * 3;  // a few of over 1 MiB
        for (int l = 0; l < lines; ++l) text += l % 3 ? "nothing here\n" : "needle " + std::to_string(l) + "\n";
        WriteFile(dir / name, text);
    }
    auto whole = std::make_shared<RecordingSink>();
    {
        MultiSearch one(findRun("needle", false), whole);
        Control c;
        // One file at a time in walk order gives the reference output.
        for (const std::string& f : walk(dir.path(), "*.c", false)) one.searchBytes(dir / f, ReadFile(dir / f), c);
    }
    // Three rounds, so that an order that only sometimes goes wrong between the two searchers is
    // more likely to show.
    for (int round = 0; round < 3; ++round) {
        auto sink = std::make_shared<RecordingSink>();
        MultiSearch s(runOf(SearchOperation::Find, "needle", dir.path(), "*.c", false), sink);
        Control c;
        RunAcrossDocuments(s, {}, c);
        ASSERT_EQ(sink->lines, whole->lines);
        EXPECT_EQ(s.count(), static_cast<std::int64_t>(whole->lines.size()));
    }
}

}  // namespace
}  // namespace tev
