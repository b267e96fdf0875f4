// The profile file format and the settings store: every record survives a
// save and a load, damaged profiles load with sane values, and a local
// profile is trusted only when it is the user's own.
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"
#include "settings/SettingsSnapshot.h"
#include "settings/SettingsStore.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramReset.h"
#include "tests/support/TempFiles.h"

namespace tev::test {
namespace {

// Three records are set, and two are refused: a key with a space and an empty section name. The
// exact text is then checked: a header line, then one "section key hex" line per record in the
// order they were set. An empty value leaves a trailing space. Reading that text back with junk
// appended shows what the reader drops: odd-length or non-hex values and lines without a value. It
// also shows that a repeated key keeps the later value and that section names compare
// case-sensitively.
TEST(ProfileFile, TextFormatRoundTripsAndSkipsWhatItCannotRead)
{
    ProfileFile p;
    ASSERT_TRUE(p.set("YAX", "Revision", Bytes{0x21, 0x04, 0, 0}));
    ASSERT_TRUE(p.set("YAX", "Empty", Bytes{}));
    // The explicit length of 5 keeps the embedded NUL as part of the value; a bare literal would
    // end at it.
    ASSERT_TRUE(p.set("Other", "Key", std::string_view("a\nb\0c", 5)));
    EXPECT_FALSE(p.set("YAX", "has space", Bytes{1}));
    EXPECT_FALSE(p.set("", "k", Bytes{1}));
    const std::string text = p.serialise();
    // Each byte is written as two lowercase hex digits, so 'a','\n','b',0,'c' becomes 610a620063.
    EXPECT_EQ(text, "TEV-PROFILE 1\nYAX Revision 21040000\nYAX Empty \nOther Key 610a620063\n");

    ProfileFile q;
    q.parse(text + "# comment\n\nYAX Bad 123\nYAX Bad zz\nno-value-line\nYAX Revision 2204\n");
    ASSERT_NE(q.find("YAX", "Revision"), nullptr);
    EXPECT_EQ(*q.find("YAX", "Revision"), (Bytes{0x22, 0x04}));  // the later line wins
    EXPECT_EQ(*q.find("Other", "Key"), (Bytes{'a', '\n', 'b', 0, 'c'}));
    EXPECT_TRUE(q.find("YAX", "Empty")->empty());
    EXPECT_EQ(q.find("YAX", "Bad"), nullptr);
    EXPECT_EQ(q.find("yax", "Revision"), nullptr);

    // Without the header line the reader keeps nothing, not even a well-formed record.
    ProfileFile noHeader;
    noHeader.parse("YAX Revision 21040000\n");
    EXPECT_EQ(noHeader.size(), 0u);
}

// Fuzzes the reader with 2000 random texts, half of them behind a valid header. They are drawn
// from names, hex and non-hex letters, comment and whitespace characters and two odd bytes.
// Whatever the reader keeps must serialise to text that reads back to the same records, so a
// second round gives identical output.
TEST(ProfileFile, RandomTextNeverBreaksTheReader)
{
    // The fixed seed makes every run produce the same texts, so a failure repeats.
    std::mt19937 rng(3);
    const std::string alphabet = "YAX Settings 0123456789abcdefABCDEFgz#\n \t\x01\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string text = round % 2 ? "TEV-PROFILE 1\n" : "";
        const int n = std::uniform_int_distribution<int>(0, 300)(rng);
        for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
        ProfileFile p;
        p.parse(text);
        ProfileFile again;
        again.parse(p.serialise());
        ASSERT_EQ(again.serialise(), p.serialise());
    }
}

// The toolbar's commands as this test's own catalogue has them: the ids of
// the editor's commands.
bool testToolbarCommand(std::int32_t id)
{
    // Ids 0 through 136 inclusive pass. Every LoadSettings call below is given this predicate
    // through kToolbarTest.
    return id >= 0 && id <= 136;
}
constexpr ToolbarIdTest kToolbarTest = testToolbarCommand;

// Every test starts from the defaults with its own TEV_HOME and autosave
// folder; everything is put back afterwards.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Globals are reset first so a previous test's values cannot leak in. Then TEV_HOME, the
    // program folder and the autosave folder are pointed inside this test's own TempDir. The cwd
    // and config folders are created so the global and local profile paths have a folder to be
    // written into.
    void SetUp() override
    {
        ResetProgramState();
        ::setenv("TEV_HOME", (home / "home").c_str(), 1);
        gProgram.ProgramDir = home / "home/";
        gSettings.AutosavePath.assign(home / "autosave");
        global = home / "config/TEV.INI";
        local = home / "cwd/TevLocal.INI";
        ASSERT_EQ(EnsureDirectory(home / "cwd"), 0);
        ASSERT_EQ(EnsureDirectory(home / "config"), 0);
    }

    // Changes every record away from its default.
    static void ChangeEverything()
    {
        gSettings.TabSize = 4;
        gSettings.FontName = "DejaVu Sans Mono";
        gSettings.AutosaveSeconds = 30;
        gSettings.CodePage = 1252;
        gSettings.FrameDrawStyle = 3;
        gSettings.BackupPath = "/var/backups";
        gSettings.DefaultExtension = 2;
        gProfile.Extensions = 4;
        gProfile.ExtensionNames[3] = ".RS";
        gProfile.MemoText = "memo\nwith two lines";
        gProfile.FileList[0] = "/home/u/a.c";
        gProfile.FileList[1] = "/home/u/b.c";
        gProfile.colors.TextForeground = 14;
        gProfile.extensionBinds.push_back({".PY", "PYTHON.SYN"});
        // The 0xFA byte checks that bytes above 0x7F survive encoding and decoding.
        gProfile.WordSeparators.assign(std::string("'\" .,") + static_cast<char>(0xFA));
        gProfile.windowPos = WindowPos{0, 600, 800, 10, 20};
        gProfile.WordWrapSeparators.assign(" -");
        gProfile.CharsReqSpace.assign(",.");
        gProfile.print.PrintPageLength = 66;
        gProfile.print.PrintPort = "/dev/usb/lp0";
        gProfile.print.PrinterInit = "\x1b@";
        gProfile.print.Header = "&f";
        gProfile.print.Footer = "";
        gProfile.toolbar = {100, kToolbarSpacer, 56};
        gProfile.findAndReplace.WholeWords = 1;
        gProfile.findAndReplace.Direction = 2;
        gProfile.findAndReplace.FindHistory = {"alpha", "beta", "gamma", "delta"};
        gProfile.findAndReplace.ReplaceHistory = {"one"};
        gProfile.multiFind.FileMasks = "*.cpp";
        gProfile.multiFind.Subdirectories = 1;
        gProfile.mouseFunctions[5].Button = 3;
    }

    // Globals are reset again and TEV_HOME is removed, so code running after this test does not
    // see this test's temporary home.
    void TearDown() override
    {
        ResetProgramState();
        ::unsetenv("TEV_HOME");
    }

    // A fresh temporary folder for each test; global and local are the two profile paths inside it
    // that SetUp fills in.
    TempDir home;
    std::string global;
    std::string local;
};

// A save must write exactly what BuildProfile serialises, with owner-only permissions. Loading
// that file over the built-in defaults must rebuild the same text, and the result must also be
// visible through PublishedSettings.
TEST_F(SettingsStoreTest, EveryRecordSurvivesSaveAndLoadByteForByte)
{
    ChangeEverything();
    const std::string before = BuildProfile().serialise();
    ASSERT_EQ(SaveSettings(global, ""), 0);
    struct stat st {};
    ASSERT_EQ(::stat(global.c_str(), &st), 0);
    // The mask keeps the permission bits including setuid, setgid and sticky; 0600 means only the
    // owner may read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(global), before);

    // Going back to the defaults first means an equal result can only have come from the file.
    SetBuiltInDefaults();
    const SettingsLoad load = LoadSettings(global, "", kToolbarTest);
    EXPECT_TRUE(load.globalRead);
    EXPECT_EQ(BuildProfile().serialise(), before);
    EXPECT_EQ(gProfile.findAndReplace.FindHistory[3], "delta");
    EXPECT_EQ(gProfile.MemoText, "memo\nwith two lines");
    EXPECT_EQ(PublishedSettings()->profile.MemoText, "memo\nwith two lines") << "the load is published for the workers";
    EXPECT_EQ(PublishedSettings()->settings.TabSize, 4);
}

TEST_F(SettingsStoreTest, KeysAreWrittenInTheirOrderAndHistoriesStopAtTheFirstEmptyEntry)
{
    // The fifth entry is empty, so only Find0 to Find3 are expected and "f" is never written.
    gProfile.findAndReplace.FindHistory = {"a", "b", "c", "d", "", "f"};
    ProfileFile p = BuildProfile();
    std::vector<std::string> keys;
    const std::string text = p.serialise();
    // The first line feed skips the header. Each later line's key lies between its first and
    // second space. Every line ends in a line feed, so after the last one at equals the text size
    // and the loop stops.
    for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
        const std::size_t s1 = text.find(' ', at);
        keys.push_back(text.substr(s1 + 1, text.find(' ', s1 + 1) - s1 - 1));
    }
    const std::vector<std::string> expected = {
        "Settings", "Extensions", "ExtensionNames", "MemoSize", "MemoText", "FileList", "Colors", "Revision",
        "ExtensionBinds", "ExtensionBind", "Separators", "WindowPos", "wwDelimitors", "SpaceReq", "PrintSetting",
        "PrinterInit", "Header", "Footer", "ToolBarButtons", "ToolBar", "FindAndReplace", "Find0", "Find1", "Find2",
        "Find3", "MultiFind", "MouseFunctions"};
    EXPECT_EQ(keys, expected);
    // These exact sizes pin the encoded layout of the fixed-size records.
    EXPECT_EQ(p.find("YAX", "Settings")->size(), 940u);
    EXPECT_EQ(p.find("YAX", "FindAndReplace")->size(), 119u);
    EXPECT_EQ(p.find("YAX", "MultiFind")->size(), 524u);
    EXPECT_EQ(p.find("YAX", "MouseFunctions")->size(), 312u);
    // The stored Header is one byte longer than the default header text.
    EXPECT_EQ(p.find("YAX", "Header")->size(), std::string("&n&l&l").size() + 1);
    EXPECT_EQ(DecodeInt32(*p.find("YAX", "Revision"), 0), 1057);
}

// Runs 300 rounds over a full, changed profile. In each round every listed record is either
// truncated, overwritten with random bytes, or resized to a random length under 5000. Records not
// in the list are simply absent. After each load the clamps the loader must keep are asserted, and
// the state must still build a full-size Settings record.
TEST_F(SettingsStoreTest, DamagedProfilesLoadWithSaneValues)
{
    ChangeEverything();
    const ProfileFile good = BuildProfile();
    std::mt19937 rng(11);
    const char* keys[] = {"Settings", "Extensions", "ExtensionNames", "MemoSize", "MemoText", "FileList", "Colors",
                          "ExtensionBinds", "ExtensionBind", "Separators", "WindowPos", "PrintSetting", "Header",
                          "ToolBarButtons", "ToolBar", "FindAndReplace", "Find0", "MultiFind", "MouseFunctions"};
    for (int round = 0; round < 300; ++round) {
        ProfileFile damaged;
        for (const char* key : keys) {
            Bytes v = *good.find("YAX", key);
            switch (rng() % 3) {
            // The modulus of size + 1 allows any length from empty to the full record.
            case 0: v.resize(rng() % (v.size() + 1)); break;  // truncated
            case 1:
                for (auto& c : v) c = static_cast<unsigned char>(rng());  // garbage
                break;
            // Growing pads with zero bytes and shrinking cuts the record, so this can be longer or
            // shorter than the true size.
            default: v.resize(rng() % 5000); break;  // a wrong length
            }
            damaged.set("YAX", key, v);
        }
        ASSERT_EQ(damaged.write(global), 0);
        SetBuiltInDefaults();
        LoadSettings(global, "", kToolbarTest);
        ASSERT_GE(gSettings.TabSize, 2);
        ASSERT_LE(gSettings.TabSize, 16);
        ASSERT_GE(gSettings.AutosaveSeconds, 2);
        ASSERT_LE(gSettings.AutosaveSeconds, 600);
        ASSERT_GE(gProfile.Extensions, 0);
        ASSERT_LE(gProfile.Extensions, kExtensionNameCount);
        ASSERT_GE(gSettings.DefaultExtension, 0);
        // With zero extensions the upper bound is 1, so DefaultExtension must then be 0.
        ASSERT_LT(gSettings.DefaultExtension, std::max<int>(gProfile.Extensions, 1));
        ASSERT_LE(gProfile.extensionBinds.size(), static_cast<std::size_t>(kMaxExtensionBinds));
        ASSERT_LE(gProfile.toolbar.size(), static_cast<std::size_t>(kMaxToolbarButtons));
        // The separators must stay within 39 bytes and always keep both quote characters.
        ASSERT_LE(gProfile.WordSeparators.str().size(), 39u);
        ASSERT_NE(gProfile.WordSeparators.str().find('"'), std::string::npos);
        ASSERT_NE(gProfile.WordSeparators.str().find('\''), std::string::npos);
        for (const auto& f : gProfile.FileList) ASSERT_LT(f.str().size(), 260u);
        // And it can be written again.
        ASSERT_EQ(BuildProfile().find("YAX", "Settings")->size(), 940u);
    }
    // A file that is not a profile at all must leave the defaults in place; 8 is the tab size
    // after SetBuiltInDefaults, as the untrusted-local cases also expect.
    WriteFile(global, std::string("\x00\x01garbage\xff", 11));
    SetBuiltInDefaults();
    LoadSettings(global, "", kToolbarTest);
    EXPECT_EQ(gSettings.TabSize, 8);
}

// A stored separator list without quote characters comes back with both quotes in front. The
// stored trailing NUL is not part of the result, and 0xFA follows the comma.
TEST_F(SettingsStoreTest, SeparatorsWithoutQuotesGetThemInFront)
{
    ProfileFile p;
    p.set("YAX", "Separators", std::string_view(" .,\0", 4));
    ASSERT_EQ(p.write(global), 0);
    LoadSettings(global, "", kToolbarTest);
    EXPECT_EQ(gProfile.WordSeparators.str(), std::string("'\" .,") + static_cast<char>(0xFA));
}

// The ExtensionBinds count of 1000 is cut to kMaxExtensionBinds, and the list gets that many
// entries even though only five records follow. A record list without its count record is ignored,
// so the toolbar stays at 22 entries and Find0 stays empty.
TEST_F(SettingsStoreTest, CountsDecideHowMuchOfARecordListIsRead)
{
    ProfileFile p;
    p.set("YAX", "ExtensionBinds", EncodeInt32(1000));
    p.set("YAX", "ExtensionBind", Bytes(5 * kExtensionBindBytes, 'x'));
    p.set("YAX", "ToolBar", EncodeToolbar({56, 57}));  // without ToolBarButtons: ignored
    p.set("YAX", "Find0", EncodeText("lonely"));       // without FindAndReplace: ignored
    // A MemoSize of 4 takes only the first four of the eight stored bytes.
    p.set("YAX", "MemoSize", EncodeInt32(4));
    p.set("YAX", "MemoText", std::string_view("abcdefgh"));
    ASSERT_EQ(p.write(global), 0);
    LoadSettings(global, "", kToolbarTest);
    EXPECT_EQ(gProfile.extensionBinds.size(), static_cast<std::size_t>(kMaxExtensionBinds));
    EXPECT_EQ(gProfile.extensionBinds[0].extension.str(), std::string(19, 'x'));
    EXPECT_EQ(gProfile.toolbar.size(), 22u);
    EXPECT_EQ(gProfile.findAndReplace.FindHistory[0], "");
    EXPECT_EQ(gProfile.MemoText, "abcd");

    // A memo size beyond what the memo holds is cut to that.
    p.set("YAX", "MemoSize", EncodeInt32(2000000000));
    // The huge count is cut to kMemoLimit even though the stored text is 50 bytes longer.
    p.set("YAX", "MemoText", std::string_view(std::string(kMemoLimit + 50, 'm')));
    ASSERT_EQ(p.write(global), 0);
    LoadSettings(global, "", kToolbarTest);
    EXPECT_EQ(gProfile.MemoText.size(), static_cast<std::size_t>(kMemoLimit));
}

// The local profile holds only a Settings record. That whole record replaces the global one, so
// IndentSteps falls back to the Settings{} default of 1 rather than the global 5. The local record
// carries SaveLocalIni 0, so the first save leaves the local file alone. After SaveLocalIni is set
// to 1, both files get the same content, including Extensions, which only the global profile held.
TEST_F(SettingsStoreTest, LocalProfileOverridesKeyByKeyAndIsWrittenOnlyWhenAsked)
{
    gSettings.TabSize = 3;
    gSettings.IndentSteps = 5;
    ASSERT_EQ(SaveSettings(global, ""), 0);
    ProfileFile lp;
    Settings localSettings;
    localSettings.TabSize = 12;
    localSettings.SaveLocalIni = 0;
    lp.set("YAX", "Settings", EncodeSettings(localSettings));
    ASSERT_EQ(lp.write(local), 0);

    SetBuiltInDefaults();
    const SettingsLoad load = LoadSettings(global, local, kToolbarTest);
    EXPECT_TRUE(load.localRead);
    EXPECT_EQ(gSettings.TabSize, 12);
    EXPECT_EQ(gSettings.IndentSteps, 1);  // the whole record came from the local profile
    gProfile.Extensions = 2;              // a key only the global profile holds
    const std::string localBefore = ReadFile(local);
    ASSERT_EQ(SaveSettings(global, local), 0);
    EXPECT_EQ(ReadFile(local), localBefore);
    gSettings.SaveLocalIni = 1;
    ASSERT_EQ(SaveSettings(global, local), 0);
    EXPECT_EQ(ReadFile(local), ReadFile(global));
}

// An empty global path means only the local profile is read. Its tab size and page length are
// taken, but the autosave path, backup path, key binding file and print port keep their values
// from before the load.
TEST_F(SettingsStoreTest, LocalProfileNeverSetsPathSettings)
{
    gSettings.AutosavePath = "/home/u/.local/state/tev";
    gSettings.KeyBindingFile = "STANDARD.KBD";
    ProfileFile lp;
    Settings evil;
    evil.AutosavePath = "/tmp/shared";
    evil.BackupPath = "/tmp/shared";
    evil.KeyBindingFile = "../../tmp/evil.KBD";
    evil.TabSize = 5;
    PrintSettings print;
    print.PrintPort = "/home/u/.bashrc";
    print.PrintPageLength = 50;
    lp.set("YAX", "Settings", EncodeSettings(evil));
    lp.set("YAX", "PrintSetting", EncodePrintSetting(print));
    ASSERT_EQ(lp.write(local), 0);
    LoadSettings("", local, kToolbarTest);
    EXPECT_EQ(gSettings.TabSize, 5);
    EXPECT_EQ(gProfile.print.PrintPageLength, 50);
    EXPECT_EQ(gSettings.AutosavePath.str(), "/home/u/.local/state/tev");
    EXPECT_EQ(gSettings.BackupPath.str(), "");
    EXPECT_EQ(gSettings.KeyBindingFile.str(), "STANDARD.KBD");
    EXPECT_EQ(gProfile.print.PrintPort.str(), "LPT1");
}

// Each refused path keeps its value from before the load. The other fields of the same record
// still load. load.refused gets one message per path, in the order shown, naming the file and
// writing each control byte as \x with two uppercase hex digits.
TEST_F(SettingsStoreTest, PathSettingsWithControlBytesAreRefusedAndNamed)
{
    gSettings.BackupPath = "/b";
    gSettings.AutosavePath = "/a";
    gProfile.multiFind.SearchPath = "/s";
    ProfileFile p;
    Settings bad;
    bad.BackupPath = "bak\nup";
    bad.AutosavePath = "\x1b[31m";
    bad.KeyBindingFile = "KEYS\r.KBD";
    bad.TabSize = 3;  // the rest of the record still counts
    MultiFind m;
    m.SearchPath = "src\tdir";
    p.set("YAX", "Settings", EncodeSettings(bad));
    p.set("YAX", "MultiFind", EncodeMultiFind(m));
    ASSERT_EQ(p.write(global), 0);
    const SettingsLoad load = LoadSettings(global, "", kToolbarTest);
    EXPECT_EQ(gSettings.TabSize, 3);
    EXPECT_EQ(gSettings.BackupPath.str(), "/b");
    EXPECT_EQ(gSettings.AutosavePath.str(), "/a");
    EXPECT_EQ(gSettings.KeyBindingFile.str(), "STANDARD.KBD");
    EXPECT_EQ(gProfile.multiFind.SearchPath.str(), "/s");
    EXPECT_EQ(load.refused, (std::vector<std::string>{
                                global + ": the backup path \"bak\\x0Aup\" holds control characters; it is not used.",
                                global + ": the autosave path \"\\x1B[31m\" holds control characters; it is not used.",
                                global + ": the key binding file \"KEYS\\x0D.KBD\" holds control characters; it is not used.",
                                global + ": the search path \"src\\x09dir\" holds control characters; it is not used.",
                            }));
}

// Each case writes the trusted profile, then changes it to be group- or other-writable, owned by
// another user, or a folder. The load must then skip it, say why in localIgnored, and keep the
// default tab size.
TEST_F(SettingsStoreTest, LocalProfileThatIsNotTheUsersOwnIsIgnored)
{
    ProfileFile lp;
    Settings s;
    s.TabSize = 2;
    lp.set("YAX", "Settings", EncodeSettings(s));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"writable by others", [&] { ::chmod(local.c_str(), 0646); }},
        {"writable by the group", [&] { ::chmod(local.c_str(), 0620); }},
        {"owned by another user", [&] { ASSERT_EQ(::chown(local.c_str(), ::geteuid() + 1000, ::getegid()), 0); }},
        {"a folder", [&] { ::unlink(local.c_str()); ::mkdir(local.c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is needed because the previous case may have left a folder at this path.
        std::filesystem::remove_all(local);
        ASSERT_EQ(lp.write(local), 0);
        c.arrange();
        SetBuiltInDefaults();
        const SettingsLoad load = LoadSettings("", local, kToolbarTest);
        EXPECT_FALSE(load.localRead);
        EXPECT_FALSE(load.localIgnored.empty());
        EXPECT_EQ(gSettings.TabSize, 8);
    }
    // The same profile, written without changes, is read. This shows the earlier cases failed only
    // because of what arrange did.
    std::filesystem::remove_all(local);
    ASSERT_EQ(lp.write(local), 0);
    SetBuiltInDefaults();
    EXPECT_TRUE(LoadSettings("", local, kToolbarTest).localRead);
    EXPECT_EQ(gSettings.TabSize, 2);
}

// In each case one profile is made unreadable or untrusted. SaveSettings must then return the
// given code and leave that file byte for byte as it was, while the other profile is still written
// with a Settings record.
TEST_F(SettingsStoreTest, ProfilesThatCouldNotBeReadOrWereNotTrustedAreNeverWritten)
{
    gSettings.TabSize = 6;
    gSettings.SaveLocalIni = 1;
    ProfileFile trusted;
    trusted.set("YAX", "Settings", EncodeSettings(Settings{}));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const std::string* untouched;  // the profile that must keep its bytes
        int code;
        bool needsRoot = false;        // gives the file to another user
    };
    const std::vector<Case> cases = {
        {"global of a newer format", [&] { WriteFile(global, "TEV-PROFILE 2\nYAX X 00\n"); }, &global, kErrNewerProfile},
        {"global of garbage", [&] { WriteFile(global, std::string("\x00\x01garbage\xff", 11)); }, &global, kErrNotAProfile},
        {"local of garbage", [&] { WriteFile(local, "PK\x03\x04 zip"); }, &local, kErrNotAProfile},
        {"local writable by the group",
         [&] {
             ASSERT_EQ(trusted.write(local), 0);
             ::chmod(local.c_str(), 0660);
         },
         &local, EPERM},
        {"local owned by another user",
         [&] {
             ASSERT_EQ(trusted.write(local), 0);
             ASSERT_EQ(::chown(local.c_str(), ::geteuid() + 1000, ::getegid()), 0);
         },
         &local, EPERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a file to another user needs root, so that case is skipped for any other user.
        if (c.needsRoot && ::geteuid() != 0) continue;
        // Both files are removed first so each case starts from nothing; remove simply returns
        // false for a file that does not exist.
        std::filesystem::remove(global);
        std::filesystem::remove(local);
        c.arrange();
        const std::string before = ReadFile(*c.untouched);
        EXPECT_EQ(SaveSettings(global, local), c.code);
        EXPECT_EQ(ReadFile(*c.untouched), before);
        // The other one is written as usual.
        const std::string& other = c.untouched == &global ? local : global;
        ProfileFile written;
        EXPECT_EQ(written.read(other), 0);
        ASSERT_NE(written.find("YAX", "Settings"), nullptr);
    }
}

TEST_F(SettingsStoreTest, UnreadableProfilesAreSetAsideWhenTheRunWritesThemAndReportedOnce)
{
    const std::string garbage = "TEV-PROFILE 7\nfrom the future\n";
    WriteFile(global, garbage);
    WriteFile(global + ".unreadable", "an earlier one");
    WriteFile(local, "no profile at all");
    ::chmod(local.c_str(), 0600);

    SettingsLoad load = LoadSettings(global, local, kToolbarTest);
    EXPECT_FALSE(load.globalRead);
    EXPECT_FALSE(load.localRead);
    EXPECT_EQ(load.globalUnreadable, "it was written by a newer version of Tev");
    EXPECT_EQ(load.localUnreadable, "it is not a Tev settings file");
    EXPECT_TRUE(load.localIgnored.empty());

    // A run that writes nothing back only tells.
    std::vector<std::string> messages = HandleUnreadableProfiles(load, global, local, false);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], global + " cannot be read (it was written by a newer version of Tev). "
                                    "This run uses the settings without it and leaves the file as it is.");
    EXPECT_EQ(ReadFile(global), garbage);

    // A run that writes back sets aside the global profile, and the local
    // one only when it is written too.
    messages = HandleUnreadableProfiles(load, global, local, true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], global + " cannot be read (it was written by a newer version of Tev). It has been kept as " +
                               global + ".unreadable-2; this run starts without it and writes a new TEV.INI at exit.");
    EXPECT_EQ(messages[1], local + " cannot be read (it is not a Tev settings file). "
                                   "This run uses the settings without it and leaves the file as it is.");
    EXPECT_EQ(ReadFile(global + ".unreadable-2"), garbage);
    EXPECT_EQ(ReadFile(global + ".unreadable"), "an earlier one");
    EXPECT_EQ(ReadFile(local), "no profile at all");

    // With SaveLocalIni on and no global path, only the local profile is handled, and it is kept
    // under the plain .unreadable suffix.
    gSettings.SaveLocalIni = 1;
    messages = HandleUnreadableProfiles(load, "", local, true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("It has been kept as " + local + ".unreadable;"), std::string::npos) << messages[0];

    // Now the new profiles replace nothing.
    EXPECT_EQ(SaveSettings(global, local), 0);
    EXPECT_TRUE(LoadSettings(global, local, kToolbarTest).globalRead);
    EXPECT_EQ(ReadFile(global + ".unreadable-2"), garbage);
    EXPECT_EQ(ReadFile(local + ".unreadable"), "no profile at all");

    // A profile without an unreadable one has nothing to tell.
    EXPECT_TRUE(HandleUnreadableProfiles(LoadSettings(global, local, kToolbarTest), global, local, true).empty());
}

// Building from the defaults stores an empty autosave path. On loading, a stored path equal to
// StateDir() becomes empty, while any other path, or an empty one, is kept as it is.
TEST_F(SettingsStoreTest, AutosavePathIsStoredOnlyWhenTheUserChoseOne)
{
    SetBuiltInDefaults();
    Settings written;
    DecodeSettings(*BuildProfile().find("YAX", "Settings"), written);
    EXPECT_EQ(written.AutosavePath.str(), "");
    // What earlier versions stored: the default folder of that run.
    struct Case {
        std::string stored;
        std::string loaded;
    };
    const Case cases[] = {
        {StateDir(), ""},
        {"/srv/autosave", "/srv/autosave"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Settings s;
        s.AutosavePath.assign(c.stored);
        ProfileFile p;
        p.set("YAX", "Settings", EncodeSettings(s));
        ASSERT_EQ(p.write(global), 0);
        SetBuiltInDefaults();
        LoadSettings(global, "", kToolbarTest);
        EXPECT_EQ(gSettings.AutosavePath.str(), c.loaded) << c.stored;
    }
}

}  // namespace
}  // namespace tev::test
