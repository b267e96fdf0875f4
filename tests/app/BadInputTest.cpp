// Bad input from outside, tried as a user meets it: damaged and foreign
// profiles, awkward files and folders to save to, files that cannot be
// loaded, and a command line or environment that names what is not there.
// Each case runs the program (the batch mode, or a run that writes the
// settings back at its end) in a child process as an ordinary user, so
// that permissions bite even when the tests run as root, and checks the
// message and what was left on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "settings/SettingsCodec.h"
#include "documents/Backup.h"
#include "app/Startup.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramReset.h"
#include "tests/support/TempFiles.h"
#include "tests/support/Unprivileged.h"

namespace tev::test {
namespace {

// One case's folders: home/ is TEV_HOME, work/ the current directory.
// Both belong to the user the program runs as.
struct World {
    // The case's temporary root. Members are destroyed after the destructor body runs, so ~World
    // opens up any read-only folders before this member's own destructor clears them away.
    TempDir dir;
    // Built from dir, which is declared before it and so initialised first; moving these members
    // above dir would read it before it is set.
    std::string home = dir / "home";
    std::string work = dir / "work";

    // The root is set to 0755 so the user the program runs as can pass through it to reach home
    // and work.
    World()
    {
        ::chmod(dir.path().c_str(), 0755);
        // The result of mkdir is not checked; a failure shows up in give, whose lchown then fails
        // on a path that is not there.
        for (const std::string& d : {home, work}) {
            ::mkdir(d.c_str(), 0755);
            give(d);
        }
    }
    ~World()
    {
        // Folders made read-only for a case must not stop the clean-up.
        std::error_code ec;
        // The error_code overloads of the iterator and of increment are used so that a failure
        // here cannot throw out of a destructor.
        for (auto it = std::filesystem::recursive_directory_iterator(dir.path(), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // is_directory follows symlinks, so links are skipped to avoid chmod changing whatever
            // a link points to.
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        }
    }
    // Hands a file or folder to the user the program runs as.
    static void give(const std::string& path, mode_t mode = 0)
    {
        // lchown rather than chown, so a symlink is handed over itself and its target is left
        // alone. EXPECT, not ASSERT, lets the case go on and report what followed.
        EXPECT_EQ(::lchown(path.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0) << path;
        // A mode of 0 means keep the current mode. Callers such as give(w.home, 0555) run after
        // the folder's contents are made, because the read-only mode would stop them being
        // written.
        if (mode) {
            EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
        }
    }
    // Writes first, then changes owner and mode, so even modes like 0200 or 0444 can be set on a
    // file the test has just filled.
    void file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
    {
        WriteFile(path, bytes);
        give(path, mode);
    }
    // The default mode is non-zero, so give's chmod always runs and sets the final mode.
    void folder(const std::string& path, mode_t mode = 0755)
    {
        ::mkdir(path.c_str(), 0755);
        give(path, mode);
    }
    // TEV.INI holding settings changed from the defaults by `change`.
    std::string profileText(const std::function<void(Settings&)>& change)
    {
        // Starts from default Settings, so the profile differs from the defaults only in what
        // `change` sets.
        Settings s;
        change(s);
        ProfileFile p;
        // The encoded settings go under the same two names that ReadsAsProfile looks up.
        p.set("YAX", "Settings", EncodeSettings(s));
        return p.serialise();
    }
    // Mode 0600 keeps the profile private to its owner.
    void profile(const std::function<void(Settings&)>& change) { file(home + "/TEV.INI", profileText(change), 0600); }
};

// Reads a file whatever its mode (the test itself may not be root).
std::string Contents(const std::string& path)
{
    // Adds the owner read bit only when stat works and the bit is missing; a 0200 file becomes
    // 0600, while a 0444 file is left as it is, so mode checks made after this still see 0444.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IRUSR)) ::chmod(path.c_str(), st.st_mode | S_IRUSR);
    return ReadFile(path);
}

// On failure a test failure is recorded and 0 is returned from the zeroed stat, so two missing
// files would compare equal.
ino_t Inode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// True only when the file reads without error and holds the settings entry; a file the program
// wrote back should always pass this.
bool ReadsAsProfile(const std::string& path, std::int32_t* tabSize = nullptr)
{
    ProfileFile p;
    if (p.read(path) != 0 || !p.find("YAX", "Settings")) return false;
    if (tabSize) {
        Settings s;
        // The return value of DecodeSettings is not checked; tabSize gets whatever value s holds
        // after decoding.
        DecodeSettings(*p.find("YAX", "Settings"), s);
        *tabSize = s.TabSize;
    }
    return true;
}

// Searching again from at + 1 counts overlapping matches: "aa" occurs 3 times in "aaaa". Cases use
// this to require each message exactly once.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // An empty `part` matches at every position, giving the text length plus one.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A successful run of this on a file holding "text" leaves "text+" in it, which is what the edit
// cases check.
const std::string kEdit = "CursorDocEnd \"+\" SaveText";
// The length is given explicitly because the bytes hold NULs; built from the literal alone, the
// string would stop at the first NUL.
const std::string kGarbage("\x7f" "ELF\x02\x01\x01\0\0\0garbage\xff", 18);

// One row of the table: how to prepare the world, what to run, and what stderr, exit status and
// disk must show afterwards.
struct Case {
    const char* what;
    bool needsOtherOwner;  // gives a file to root: only when the test may
    std::function<void(World&)> arrange;
    std::function<std::vector<std::string>(World&)> args;
    // The exit status the run must end with: 0 for a run that goes on, 1 when a load or save
    // fails, 2 for a bad command line or environment, as the cases below expect.
    int status;
    // An empty list means stderr must be empty; the entries are substrings, so a case can check
    // just part of a long message.
    std::function<std::vector<std::string>(World&)> messages;  // each said exactly once on stderr
    std::function<void(World&)> check;
    // Used as TEV_HOME in place of w.home, so a case can name a folder that is not there or is
    // relative.
    const char* tevHome = nullptr;  // instead of the world's home folder
    // Put into TEV_AVAILABLE_MEMORY only when set; the default null leaves the variable unset.
    const char* availableMemory = nullptr;  // bytes the program is told it can take
};

class BadInputTest : public ::testing::Test {
protected:
    // The program's state is reset both before and after, so no test starts from state left by
    // another.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

// All cases run in one test, one after another; SCOPED_TRACE adds each case's name to every
// failure it reports.
TEST_F(BadInputTest, EachCaseSaysWhyAndLeavesTheFilesIntact)
{
    using Args = std::vector<std::string>;
    const auto none = [](World&) { return Args{}; };
    // The run that edits and saves work/f, resolved against work because the child changes into
    // it.
    const auto editF = [](World&) { return Args{"--exec", kEdit, "f"}; };

    const std::vector<Case> cases = {
        // Profiles.
        {"profile with CR LF line ends and a byte-order mark", false,
         [](World& w) {
             std::string crlf;
             // Each LF becomes CR LF, so the whole profile has Windows line ends; the byte-order
             // mark goes in front on the next line.
             for (char c : w.profileText([](Settings& s) { s.TabSize = 3; })) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             w.file(w.home + "/TEV.INI", "\xEF\xBB\xBF" + crlf, 0600);
         },
         none, 0, [](World&) { return Args{}; },
         [](World& w) {
             std::int32_t tab = 0;
             EXPECT_TRUE(ReadsAsProfile(w.home + "/TEV.INI", &tab));
             EXPECT_EQ(tab, 3);
             // A profile that is read correctly must not be set aside as unreadable.
             EXPECT_FALSE(std::filesystem::exists(w.home + "/TEV.INI.unreadable"));
         }},
        {"profile of a newer format", false, [](World& w) { w.file(w.home + "/TEV.INI", "TEV-PROFILE 2\nYAX Settings 00\n", 0600); },
         none, 0,
         [](World& w) {
             // The full message is expected, including both paths and the promise that a new
             // profile is written at exit.
             return Args{w.home + "/TEV.INI cannot be read (it was written by a newer version of Tev). It has been kept as " +
                         w.home + "/TEV.INI.unreadable; this run starts without it and writes a new TEV.INI at exit."};
         },
         [](World& w) {
             EXPECT_EQ(Contents(w.home + "/TEV.INI.unreadable"), "TEV-PROFILE 2\nYAX Settings 00\n");
             // The new profile written at exit must itself read back correctly.
             EXPECT_TRUE(ReadsAsProfile(w.home + "/TEV.INI"));
         }},
        {"profile of binary garbage", false, [](World& w) { w.file(w.home + "/TEV.INI", kGarbage, 0600); }, none, 0,
         [](World& w) { return Args{w.home + "/TEV.INI cannot be read (it is not a Tev settings file). It has been kept as"}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.home + "/TEV.INI.unreadable"), kGarbage);
             EXPECT_TRUE(ReadsAsProfile(w.home + "/TEV.INI"));
         }},
        {"profile without read permission", false, [](World& w) { w.file(w.home + "/TEV.INI", "TEV-PROFILE 1\nYAX K 01\n", 0200); },
         none, 0,
         [](World& w) { return Args{w.home + "/TEV.INI cannot be read (Permission denied). It has been kept as " + w.home + "/TEV.INI.unreadable;"}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.home + "/TEV.INI.unreadable"), "TEV-PROFILE 1\nYAX K 01\n");
             EXPECT_TRUE(ReadsAsProfile(w.home + "/TEV.INI"));
         }},
        {"unreadable profile in a folder that cannot be written", false,
         [](World& w) {
             w.file(w.home + "/TEV.INI", kGarbage, 0600);
             // The folder turns read-only only after the profile is in it, so the program can
             // neither rename it nor write a new file beside it.
             w.give(w.home, 0555);
         },
         none, 0,
         [](World& w) {
             return Args{w.home + "/TEV.INI cannot be read (it is not a Tev settings file). It could not be set aside "
                                  "(Permission denied), so it is left as it is and the settings of this run are not saved in it."};
         },
         [](World& w) {
             EXPECT_EQ(Contents(w.home + "/TEV.INI"), kGarbage);
             // No copy, new profile or temporary file may be left behind.
             EXPECT_EQ(FileNames(w.home), Args{"TEV.INI"});
         }},
        {"settings folder that cannot be written at the end", false, [](World& w) { w.give(w.home, 0555); }, none, 0,
         [](World& w) { return Args{"tev: The settings could not be written to " + w.home + "/TEV.INI: Permission denied.\n"}; },
         [](World& w) { EXPECT_EQ(FileNames(w.home), Args{}); }},
        {"an earlier unreadable profile is never overwritten", false,
         [](World& w) {
             // An existing .unreadable copy forces the next free name; the garbage must go to
             // .unreadable-2, and "first" must stay.
             w.file(w.home + "/TEV.INI.unreadable", "first");
             w.file(w.home + "/TEV.INI", kGarbage, 0600);
         },
         none, 0, [](World& w) { return Args{"It has been kept as " + w.home + "/TEV.INI.unreadable-2;"}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.home + "/TEV.INI.unreadable"), "first");
             EXPECT_EQ(Contents(w.home + "/TEV.INI.unreadable-2"), kGarbage);
         }},
        {"local profile others may write is not written back", false,
         [](World& w) {
             // SaveLocalIni asks for the local profile to be written back, which the
             // group-writable mode 0664 of TevLocal.INI must prevent.
             w.profile([](Settings& s) { s.SaveLocalIni = 1; });
             w.file(w.work + "/TevLocal.INI", w.profileText([](Settings& s) { s.TabSize = 2; }), 0664);
         },
         none, 0, [](World& w) { return Args{"ignoring " + w.work + "/TevLocal.INI: others may write to it"}; },
         [](World& w) {
             // The local profile keeps its bytes, yet the run still writes the home profile.
             EXPECT_EQ(Contents(w.work + "/TevLocal.INI"), w.profileText([](Settings& s) { s.TabSize = 2; }));
             EXPECT_TRUE(ReadsAsProfile(w.home + "/TEV.INI"));
         }},

        // Key binding files (the user's copy in the settings folder comes
        // first). A bad one is reported with its file and line, and the
        // built-in bindings carry the run.
        {"key binding file with a byte-order mark", false,
         [](World& w) {
             // A byte-order mark before the first line must not spoil it; Ctrl-End still reaches
             // the end, so the edit works.
             w.file(w.home + "/STANDARD.KBD", "\xEF\xBB\xBF; a comment\nCursorDocEnd Ctrl-End\n");
             w.file(w.work + "/f", "text");
         },
         editF, 0, [](World&) { return Args{}; },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/f"), "text+"); }},
        {"key binding file with an error on its third line", false,
         [](World& w) {
             // The third line names a command that does not exist, so the message must start with
             // the file name and ":3: ".
             w.file(w.home + "/STANDARD.KBD", "; a comment\nCursorDocEnd Ctrl-End\nNoSuchCommand Ctrl-Q\n");
             w.file(w.work + "/f", "text");
         },
         editF, 0, [](World& w) { return Args{w.home + "/STANDARD.KBD:3: "}; },
         [](World& w) {
             // The built-in bindings still run the edit, and the bad binding file is left as it
             // was.
             EXPECT_EQ(Contents(w.work + "/f"), "text+");
             EXPECT_EQ(Contents(w.home + "/STANDARD.KBD"), "; a comment\nCursorDocEnd Ctrl-End\nNoSuchCommand Ctrl-Q\n");
         }},
        {"key binding file over the size limit", false,
         [](World& w) {
             // 5 << 20 is 5,242,880 bytes of comment characters, enough to go over the file size
             // limit.
             w.file(w.home + "/STANDARD.KBD", std::string(5 << 20, ';'));
             w.file(w.work + "/f", "text");
         },
         editF, 0, [](World& w) { return Args{w.home + "/STANDARD.KBD: the file is larger than the limit"}; },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/f"), "text+"); }},

        // Awkward save targets.
        {"hard-linked file", false,
         [](World& w) {
             w.file(w.work + "/f", "text");
             // f and g are now two names for one inode.
             ASSERT_EQ(::link((w.work + "/f").c_str(), (w.work + "/g").c_str()), 0);
         },
         editF, 0, [](World&) { return Args{}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/g"), "text+");
             // The same inode after the save shows it was written in place; a new file swapped in
             // would have broken the link.
             EXPECT_EQ(Inode(w.work + "/f"), Inode(w.work + "/g"));
             EXPECT_EQ(Contents(w.work + "/f.BAK"), "text");
         }},
        {"writable file in a read-only folder, backups elsewhere", false,
         [](World& w) {
             // [&] captures w so the lambda can use its paths; backups go outside the read-only
             // folder.
             w.profile([&](Settings& s) { s.BackupPath.assign(w.home + "/backups"); });
             w.folder(w.work + "/ro");
             w.file(w.work + "/ro/f", "text");
             // Made read-only after f is in it, so only f itself can be written.
             w.give(w.work + "/ro", 0555);
         },
         [](World&) { return Args{"--exec", kEdit, "ro/f"}; }, 0, [](World&) { return Args{}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/ro/f"), "text+");
             EXPECT_EQ(Contents(w.home + "/backups/" + EncodedBackupPath(w.work + "/ro/f") + ".BAK"), "text");
             // No backup, temporary or other file may appear in the read-only folder.
             EXPECT_EQ(FileNames(w.work + "/ro"), Args{"f"});
         }},
        {"writable file in a read-only folder, backup beside it", false,
         [](World& w) {
             w.folder(w.work + "/ro");
             w.file(w.work + "/ro/f", "text");
             w.give(w.work + "/ro", 0555);
         },
         [](World&) { return Args{"--exec", kEdit, "ro/f"}; }, 1,
         [](World& w) {
             // With the backup to be made beside the file in a read-only folder, the save is
             // refused and the status is 1.
             return Args{"tev: ro/f: could not be saved: The backup " + w.work + "/ro/f.BAK cannot be made: Access denied.\n"};
         },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/ro/f"), "text");
             EXPECT_EQ(FileNames(w.work + "/ro"), Args{"f"});
         }},
        {"read-only file in a read-only folder", false,
         [](World& w) {
             // With backups off, the only thing in the way is the file's own mode, so that is what
             // the message must name.
             w.profile([](Settings& s) { s.CreateBackup = 0; });
             w.folder(w.work + "/ro");
             w.file(w.work + "/ro/f", "text", 0444);
             w.give(w.work + "/ro", 0555);
         },
         [](World&) { return Args{"--exec", kEdit, "ro/f"}; }, 1,
         [](World& w) {
             return Args{"tev: ro/f: could not be saved: Access denied: the permission of " + w.work +
                         "/ro/f does not allow it to be written; it is unchanged.\n"};
         },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/ro/f"), "text"); }},
        {"write-protected file in a writable folder", false, [](World& w) { w.file(w.work + "/f", "text", 0444); }, editF, 1,
         [](World& w) {
             return Args{"tev: f: could not be saved: Access denied: the permission of " + w.work +
                         "/f does not allow it to be written; it is unchanged.\n"};
         },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/f"), "text");
             EXPECT_EQ(FileNames(w.work), Args{"f"});
             // The mode is read again to show that the failed save did not change it.
             struct stat st {};
             ASSERT_EQ(::stat((w.work + "/f").c_str(), &st), 0);
             // Masking with 07777 drops the file type bits from st_mode, keeping only permission
             // and special bits.
             EXPECT_EQ(st.st_mode & 07777, 0444u);
         }},
        {"write-protected file in a multi-file replace", false,
         [](World& w) {
             // doc is just the document the command runs in; the replacement works on the files of
             // folder t.
             w.file(w.work + "/doc", "");
             w.folder(w.work + "/t");
             w.file(w.work + "/t/locked.txt", "needle", 0444);
             w.file(w.work + "/t/open.txt", "needle");
         },
         [](World&) { return Args{"--exec", "MultiReplaceText(\"needle\" \"pin\" \"N\" \"t\" \"*.txt\" 0)", "doc"}; }, 1,
         [](World&) {
             // The message for the multi-file run names the file by its path relative to work.
             return Args{"tev: t/locked.txt: Access denied: the permission of t/locked.txt does not allow it to be written; it is "
                         "unchanged.\n"};
         },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/t/locked.txt"), "needle");
             EXPECT_EQ(Contents(w.work + "/t/open.txt"), "pin");
             // Only the file that was changed gets a backup, and nothing is left beside the locked
             // one.
             EXPECT_EQ(FileNames(w.work + "/t"), (Args{"locked.txt", "open.txt", "open.txt.BAK"}));
         }},
        {"another user's file with group write", true,
         [](World& w) {
             w.folder(w.work + "/shared");
             w.file(w.work + "/shared/f", "text");
             // Owner root and the user's group: the user can write only through the group bit, and
             // only root may make this change, hence needsOtherOwner.
             ASSERT_EQ(::chown((w.work + "/shared/f").c_str(), 0, UnprivilegedGid()), 0);
             ASSERT_EQ(::chmod((w.work + "/shared/f").c_str(), 0664), 0);
         },
         [](World&) { return Args{"--exec", kEdit, "shared/f"}; }, 0, [](World&) { return Args{}; },
         [](World& w) {
             struct stat st {};
             ASSERT_EQ(::stat((w.work + "/shared/f").c_str(), &st), 0);
             // Owner, group and mode must come through the save unchanged.
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_gid, UnprivilegedGid());
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(Contents(w.work + "/shared/f"), "text+");
             EXPECT_EQ(Contents(w.work + "/shared/f.BAK"), "text");
             EXPECT_EQ(FileNames(w.work + "/shared"), (Args{"f", "f.BAK"}));
         }},
        {"backup folder that is missing", false,
         [](World& w) {
             // Neither bak nor deep exists yet; both must be made on the first save.
             w.profile([&](Settings& s) { s.BackupPath.assign(w.home + "/bak/deep"); });
             w.file(w.work + "/f", "text");
         },
         editF, 0, [](World&) { return Args{}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/f"), "text+");
             EXPECT_EQ(Contents(w.home + "/bak/deep/" + EncodedBackupPath(w.work + "/f") + ".BAK"), "text");
             struct stat st {};
             ASSERT_EQ(::stat((w.home + "/bak/deep").c_str(), &st), 0);
             // The backup folders are made with mode 0700.
             EXPECT_EQ(st.st_mode & 07777, 0700u);
         }},
        {"backup path with a line break", false,
         [](World& w) {
             // A backup path holding a newline must be reported and ignored, so the backup goes
             // beside the file.
             w.profile([](Settings& s) { s.BackupPath.assign("bak\nup"); });
             w.file(w.work + "/f", "text");
         },
         editF, 0,
         [](World& w) { return Args{w.home + "/TEV.INI: the backup path \"bak\\x0Aup\" holds control characters; it is not used."}; },
         [](World& w) {
             EXPECT_EQ(Contents(w.work + "/f"), "text+");
             EXPECT_EQ(Contents(w.work + "/f.BAK"), "text");
             EXPECT_EQ(FileNames(w.work), (Args{"f", "f.BAK"}));
         }},
        {"backup folder that cannot be made", false,
         [](World& w) {
             // a-file is an ordinary file, so no folder can be made beneath it.
             w.file(w.home + "/a-file", "");
             w.profile([&](Settings& s) { s.BackupPath.assign(w.home + "/a-file/bak"); });
             w.file(w.work + "/f", "text");
         },
         editF, 1,
         [](World& w) { return Args{"tev: f: could not be saved: The backup folder " + w.home + "/a-file/bak cannot be made: Path not found.\n"}; },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/f"), "text"); }},

        // Files that cannot be loaded.
        {"file without read permission", false, [](World& w) { w.file(w.work + "/f", "secret", 0200); }, editF, 1,
         [](World&) { return Args{"tev: f: cannot be loaded: Access denied\n"}; },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/f"), "secret"); }},
        {"FIFO", false,
         [](World& w) {
             ASSERT_EQ(::mkfifo((w.work + "/f").c_str(), 0600), 0);
             // Handed over with its mode left at 0600; no other file may appear in work.
             w.give(w.work + "/f");
         },
         editF, 1, [](World&) { return Args{"tev: f: cannot be loaded: Not a regular file\n"}; },
         [](World& w) { EXPECT_EQ(FileNames(w.work), Args{"f"}); }},
        {"file larger than the memory there is", false,
         [](World& w) {
             w.file(w.work + "/f", "");
             // The file grows to 1 << 31 = 2,147,483,648 bytes, and the run reports that it cannot
             // be loaded.
             ASSERT_EQ(::truncate((w.work + "/f").c_str(), off_t{1} << 31), 0);
         },
         editF, 1,
         [](World&) {
             // The 1.0 GB comes from the TEV_AVAILABLE_MEMORY value of 1000000000 bytes set for
             // this case.
             return Args{"tev: f: cannot be loaded: File too large: holding it takes 2.2 GB of memory, and 1.0 GB are available\n"};
         },
         [](World& w) { EXPECT_EQ(std::filesystem::file_size(w.work + "/f"), std::uintmax_t{1} << 31); }, nullptr,
         "1000000000"},

        // The command line and the environment.
        {"-D with a folder that is not there", false, [](World& w) { w.file(w.work + "/f", "text"); },
         [](World&) { return Args{"-D", "missing", "f"}; }, 2,
         [](World&) { return Args{"tev: option '-D': missing: No such file or directory\n"}; },
         [](World& w) { EXPECT_EQ(FileNames(w.home), Args{}); }},
        {"relative TEV_HOME", false, [](World&) {}, none, 2,
         [](World&) { return Args{"tev: TEV_HOME must be an absolute path, not 'rel/home'\n"}; },
         [](World& w) { EXPECT_EQ(FileNames(w.work), Args{}); }, "rel/home"},
        {"-I with an absolute path", false, [](World&) {},
         [](World& w) { return Args{"-I", w.work + "/my.ini"}; }, 0, [](World&) { return Args{}; },
         [](World& w) {
             // -I makes the run read and write this profile, so home must get no TEV.INI.
             EXPECT_TRUE(ReadsAsProfile(w.work + "/my.ini"));
             EXPECT_FALSE(std::filesystem::exists(w.home + "/TEV.INI"));
         }},
        {"autosave path that cannot be used", false,
         [](World& w) {
             // The autosave path lies beneath an ordinary file, so it cannot be made; the run
             // still ends with status 0.
             w.file(w.home + "/a-file", "");
             w.profile([&](Settings& s) { s.AutosavePath.assign(w.home + "/a-file/state"); });
             w.file(w.work + "/f", "text");
         },
         [](World&) { return Args{"f"}; }, 0,
         [](World& w) {
             return Args{"No autosave file can be made in " + w.home + "/a-file/state (the autosave path of the settings): Path not found."};
         },
         [](World& w) { EXPECT_EQ(Contents(w.work + "/f"), "text"); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that need another owner are skipped when owners cannot be changed, and the skip is
        // printed.
        if (c.needsOtherOwner && !CanChangeOwners()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": needs root to give a file to another user\n";
            continue;
        }
        // A fresh World for each case, removed at the end of the loop body, so no files carry
        // over.
        World w;
        c.arrange(w);
        // Arguments are built before the child runs, since they may use the world's paths.
        const std::vector<std::string> args = c.args(w);
        const std::string tevHome = c.tevHome ? c.tevHome : w.home;
        // The lambda runs in the child: it sets the environment, removes DISPLAY and changes into
        // work. 99 marks a failed chdir. Only stderr is passed back, through `text`.
        const ChildResult r = RunInChild(true, [&](std::string& text) {
            ::setenv("TEV_HOME", tevHome.c_str(), 1);
            if (c.availableMemory) ::setenv("TEV_AVAILABLE_MEMORY", c.availableMemory, 1);
            ::unsetenv("DISPLAY");
            if (::chdir(w.work.c_str()) != 0) return 99;
            std::ostringstream out, err;
            const int code = RunProgram(args, out, err);
            text = err.str();
            return code;
        });
        // On a wrong status the child's stderr is shown too.
        EXPECT_EQ(r.status, c.status) << r.text;
        for (const std::string& m : c.messages(w)) EXPECT_EQ(Count(r.text, m), 1u) << "missing: " << m << "\nsaid: " << r.text;
        // messages is called again here; each call builds a fresh list, so an empty one requires
        // stderr to be empty.
        if (c.messages(w).empty()) {
            EXPECT_EQ(r.text, "");
        }
        // The disk checks run in this process once the child has finished.
        c.check(w);
    }
}

}  // namespace
}  // namespace tev::test
