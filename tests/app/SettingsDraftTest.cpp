// The settings notebook's "OK" over the page values, without windows:
// every page's fields reach the settings, clamped; only what the notebook
// changed is written back; texts that do not fit their fields are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "settings/SettingsCodec.h"
#include "app/SettingsDraft.h"
#include "settings/SettingsStore.h"
#include "commands/CommandCatalogue.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"

namespace tev::test {
namespace {

// Runs the notebook's OK step directly against the global settings and profile, with no window
// involved.
class SettingsDraftTest : public ::testing::Test {
protected:
    // gSettings and gProfile are globals, so they are reset both before and after each test.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // opened is what the pages showed when the notebook opened and edited is what they hold at OK;
    // ApplyNotebook compares the two against the live records.
    NotebookOutcome ok(const NotebookValues& opened, const NotebookValues& edited)
    {
        return ApplyNotebook(opened, edited, limits, gSettings, gProfile);
    }
    // Serialises the whole profile, so comparing two results catches a change in any field at all.
    static std::string everything() { return BuildProfile().serialise(); }

    // The display case below shows a width of 500 clamped to 200, the first of these limits.
    NotebookLimits limits{200, 90};
};

TEST_F(SettingsDraftTest, UnchangedPagesChangeNothing)
{
    // Values that differ from the defaults (the default tab size is 8) show that an unchanged OK
    // keeps them instead of resetting them.
    gSettings.TabSize = 4;
    gProfile.colors.TextBackground = 3;
    const std::string before = everything();
    const NotebookValues v = ReadNotebookValues(gSettings, gProfile);
    const NotebookOutcome out = ok(v, v);
    EXPECT_EQ(out.fault, "");
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(out.applied.keyBindingFileChanged);
    EXPECT_FALSE(out.applied.toolbarChanged);
}

// edit is applied to a copy of the opened values; check reads the live records afterwards.
struct FieldCase {
    const char* name;
    std::function<void(NotebookValues&)> edit;
    std::function<void()> check;  // on the live records after "OK"
};

TEST_F(SettingsDraftTest, EveryPageFieldReachesTheSettingsClamped)
{
    // Out-of-range values show the clamps: tab size 40 becomes 16 and 0 becomes 2, indent steps 99
    // becomes 20, right margin 20000 becomes 10000, autosave 1 becomes 2. The two separator fields
    // get a fixed tail appended after the typed text, while the characters that require a space do
    // not. Dropping one syntax bind leaves six, so the default list holds seven.
    const FieldCase cases[] = {
        {"options", [](NotebookValues& v) { v.settings.CreateBackup = 0; v.settings.EndOfLine = 1; v.settings.PersistentBlocks = 7; },
         [] { EXPECT_EQ(gSettings.CreateBackup, 0); EXPECT_EQ(gSettings.EndOfLine, 1); EXPECT_EQ(gSettings.PersistentBlocks, 1); }},
        {"tab size", [](NotebookValues& v) { v.settings.TabSize = 3; }, [] { EXPECT_EQ(gSettings.TabSize, 3); }},
        {"tab size high", [](NotebookValues& v) { v.settings.TabSize = 40; }, [] { EXPECT_EQ(gSettings.TabSize, 16); }},
        {"tab size low", [](NotebookValues& v) { v.settings.TabSize = 0; }, [] { EXPECT_EQ(gSettings.TabSize, 2); }},
        {"indent steps", [](NotebookValues& v) { v.settings.IndentSteps = 99; }, [] { EXPECT_EQ(gSettings.IndentSteps, 20); }},
        {"word separators", [](NotebookValues& v) { v.wordSeparators = " .,"; },
         [] { EXPECT_EQ(gProfile.WordSeparators.str(), " .,\t\t\r\n\xFA"); }},
        {"right margin", [](NotebookValues& v) { v.settings.RightMargin = 20000; }, [] { EXPECT_EQ(gSettings.RightMargin, 10000); }},
        {"word-wrap separators", [](NotebookValues& v) { v.wordWrapSeparators = " -"; },
         [] { EXPECT_EQ(gProfile.WordWrapSeparators.str(), " -\t\t\r\n\xFA"); }},
        {"chars req space", [](NotebookValues& v) { v.charsReqSpace = ".!"; }, [] { EXPECT_EQ(gProfile.CharsReqSpace.str(), ".!"); }},
        {"loading", [](NotebookValues& v) { v.settings.MultipleInstances = 1; v.settings.NoDuplicateFiles = 0; },
         [] { EXPECT_EQ(gSettings.MultipleInstances, 1); EXPECT_EQ(gSettings.NoDuplicateFiles, 0); }},
        {"display", [](NotebookValues& v) { v.settings.ShowTabs = 1; v.settings.WindowWidth = 500; v.settings.WindowHeight = 1; },
         [] { EXPECT_EQ(gSettings.ShowTabs, 1); EXPECT_EQ(gSettings.WindowWidth, 200); EXPECT_EQ(gSettings.WindowHeight, 2); }},
        {"font", [](NotebookValues& v) { v.settings.FontName = "DejaVu Sans Mono"; v.settings.FontSize = 12; },
         [] { EXPECT_EQ(gSettings.FontName.str(), "DejaVu Sans Mono"); EXPECT_EQ(gSettings.FontSize, 12); }},
        {"code page", [](NotebookValues& v) { v.codePage = "Latin 2(852)"; }, [] { EXPECT_EQ(gSettings.CodePage, 852); }},
        {"colours", [](NotebookValues& v) { v.colors.BlockBackground = 4; v.colors.RightMargin = 9; },
         [] { EXPECT_EQ(gProfile.colors.BlockBackground, 4); EXPECT_EQ(gProfile.colors.RightMargin, 9); }},
        {"syntax binds", [](NotebookValues& v) { v.extensionBinds.pop_back(); },
         [] { EXPECT_EQ(gProfile.extensionBinds.size(), 6u); }},
        {"toolbar", [](NotebookValues& v) { v.toolbar = {cmd::SaveText, kToolbarSpacer}; v.settings.DisplayToolbar = 0; },
         [] { EXPECT_EQ(gProfile.toolbar, (std::vector<std::int32_t>{cmd::SaveText, kToolbarSpacer})); EXPECT_EQ(gSettings.DisplayToolbar, 0); }},
        {"paths", [](NotebookValues& v) { v.settings.BackupPath = "/tmp/b"; v.settings.BackupExtBak = 0; },
         [] { EXPECT_EQ(gSettings.BackupPath.str(), "/tmp/b"); EXPECT_EQ(gSettings.BackupExtBak, 0); }},
        {"mouse", [](NotebookValues& v) { v.mouseFunctions[5].Button = 3; v.mouseFunctions[5].Modifiers = 0x1000; },
         [] { EXPECT_EQ(gProfile.mouseFunctions[5].Button, 3); EXPECT_EQ(gProfile.mouseFunctions[5].Modifiers, 0x1000); }},
        {"cursor", [](NotebookValues& v) { v.settings.InsertCursorWidth = 0; v.settings.OverwriteCursorStyle = 3; },
         [] { EXPECT_EQ(gSettings.InsertCursorWidth, 1); EXPECT_EQ(gSettings.OverwriteCursorStyle, 3); }},
        {"misc", [](NotebookValues& v) { v.settings.AutosaveSeconds = 1; v.settings.UndoBufferSize = 5000000; v.settings.MsgBoxOnNotFound = 1; },
         [] { EXPECT_EQ(gSettings.AutosaveSeconds, 2); EXPECT_EQ(gSettings.UndoBufferSize, kMaxUndoBufferSize); EXPECT_EQ(gSettings.MsgBoxOnNotFound, 1); }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the defaults, so no case depends on what an earlier one stored.
        ResetProgramState();
        const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
        NotebookValues edited = opened;
        c.edit(edited);
        const NotebookOutcome out = ok(opened, edited);
        ASSERT_EQ(out.fault, "");
        c.check();
        // What the notebook shows next time is what it stored.
        const NotebookValues again = ReadNotebookValues(gSettings, gProfile);
        const std::string stored = everything();
        EXPECT_EQ(ok(again, again).fault, "");
        EXPECT_EQ(everything(), stored);
    }
}

// OK merges per field: a field the page left alone keeps whatever the live record holds now, even
// if a command changed it while the notebook was open.
TEST_F(SettingsDraftTest, ASettingACommandChangedMeanwhileSurvivesUnlessThePageChangedIt)
{
    const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
    NotebookValues edited = opened;
    edited.settings.TabSize = 4;
    // While the notebook is open, commands toggle column blocks and word wrap.
    gSettings.ColumnBlocks = 1;
    gSettings.WordWrap = 1;
    // Changed meanwhile and untouched by the page, so the live 0 must survive OK.
    gSettings.InsertMode = 0;
    edited.settings.WordWrap = 1;  // the page agrees with one of them
    ASSERT_EQ(ok(opened, edited).fault, "");
    EXPECT_EQ(gSettings.TabSize, 4);
    EXPECT_EQ(gSettings.ColumnBlocks, 1);
    EXPECT_EQ(gSettings.WordWrap, 1);
    EXPECT_EQ(gSettings.InsertMode, 0);

    // A field both changed: the page's value wins.
    const NotebookValues opened2 = ReadNotebookValues(gSettings, gProfile);
    NotebookValues edited2 = opened2;
    edited2.settings.ColumnBlocks = 0;
    gSettings.ColumnBlocks = 1;
    ASSERT_EQ(ok(opened2, edited2).fault, "");
    EXPECT_EQ(gSettings.ColumnBlocks, 0);
}

struct FaultCase {
    const char* name;
    std::function<void(NotebookValues&)> edit;
    const char* fault;  // "" when accepted
};

TEST_F(SettingsDraftTest, TextsThatDoNotFitAreRefusedAndNothingIsWritten)
{
    // A pair on either side of the 34-character limit: 34 is accepted and 35 is refused.
    const std::string s34(34, ';');
    const std::string s35(35, ';');
    // Limits: both separator fields take 34 characters and the characters that require a space
    // take 39. A code page text is refused when no number can be taken from it, or when the number
    // is too large.
    const FaultCase cases[] = {
        {"word separators fit", [&](NotebookValues& v) { v.wordSeparators = s34; }, ""},
        {"word separators too long", [&](NotebookValues& v) { v.wordSeparators = s35; },
         "The word separators take at most 34 characters."},
        {"word-wrap separators fit", [&](NotebookValues& v) { v.wordWrapSeparators = s34; }, ""},
        {"word-wrap separators too long", [&](NotebookValues& v) { v.wordWrapSeparators = std::string(200, ' '); },
         "The word-wrap separators take at most 34 characters."},
        {"chars req space too long", [](NotebookValues& v) { v.charsReqSpace = std::string(40, '.'); },
         "The characters that require a space take at most 39 characters."},
        {"code page not a number", [](NotebookValues& v) { v.codePage = "Latin"; },
         "The code page \"Latin\" is not a code page number."},
        {"code page ) before (", [](NotebookValues& v) { v.codePage = "x)850("; },
         "The code page \"x)850(\" is not a code page number."},
        {"code page too large", [](NotebookValues& v) { v.codePage = "(99999)"; },
         "The code page \"(99999)\" is not a code page number."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
        NotebookValues edited = opened;
        // A tab-size change rides along with every text, so an accepted case shows the other
        // fields applied and a refused case shows that nothing, the tab size included, was
        // written.
        edited.settings.TabSize = 5;
        c.edit(edited);
        const std::string before = everything();
        const NotebookOutcome out = ok(opened, edited);
        EXPECT_EQ(out.fault, c.fault);
        // *c.fault is non-zero only for a non-empty expected message, which marks a refused case.
        if (*c.fault) EXPECT_EQ(everything(), before);
        else EXPECT_EQ(gSettings.TabSize, 5);
        // The stored field always keeps its NUL.
        EXPECT_LE(gProfile.WordSeparators.str().size(), 39u);
    }
}

TEST_F(SettingsDraftTest, CodePageFieldIsParsedSafely)
{
    // The number inside parentheses is taken when there is one. A lone bracket and surrounding
    // spaces are tolerated. An empty result, zero, a negative number and eight digits give
    // nullopt.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"Latin 2(852)", 852}, {"437", 437},      {"IBM PC(437)", 437}, {" 850 ", 850},  {"(863", 863},
        {"863)", 863},         {"a)b(860", 860},   {")(", std::nullopt}, {"", std::nullopt}, {"(0)", std::nullopt},
        {"(-1)", std::nullopt}, {"12345678", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseCodePageField(text), want) << text;
    // A known page is shown with a name before its number in parentheses; any other page is shown
    // as bare digits.
    EXPECT_EQ(CodePageFieldText(850), "Latin 1(850)");
    EXPECT_EQ(CodePageFieldText(1252), "1252");
}

TEST_F(SettingsDraftTest, DefaultExtensionIsFoundAppendedOrPushesTheOldestOut)
{
    struct Case {
        const char* typed;
        int extensionsBefore;
        int wantIndex;
        int wantExtensions;
    };
    // Worked cases: ".CPP" is found at index 1 among the six defaults. ".cpp" is not found, since
    // matching is case-sensitive, so it is appended at 6 and the count becomes 7. An empty text
    // selects the empty entry 0. With a full list of 30, the new name lands at 29 and the count
    // stays 30.
    const Case cases[] = {
        {".CPP", 6, 1, 6},
        {".cpp", 6, 6, 7},  // case counts
        {".RS", 6, 6, 7},
        {"", 6, 0, 6},
        {".NEW", 30, 29, 30},
        {".ABCDEFGHIJKLMNOPQRSTU", 6, 6, 7},  // cut to 18 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetProgramState();
        // Fills entries 6 up to extensionsBefore - 1 with made-up names, so the list reaches the
        // length the case needs.
        for (int i = 6; i < c.extensionsBefore; ++i) gProfile.ExtensionNames[static_cast<std::size_t>(i)] = (".E" + std::to_string(i)).c_str();
        gProfile.Extensions = static_cast<std::int16_t>(c.extensionsBefore);
        gSettings.DefaultExtension = 2;
        const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
        NotebookValues edited = opened;
        edited.defaultExtension = c.typed;
        ASSERT_EQ(ok(opened, edited).fault, "");
        EXPECT_EQ(gSettings.DefaultExtension, c.wantIndex);
        EXPECT_EQ(gProfile.Extensions, c.wantExtensions);
        // The stored name is cut to 18 characters, so it is compared with the typed text cut the
        // same way.
        EXPECT_EQ(gProfile.ExtensionNames[static_cast<std::size_t>(c.wantIndex)].str(), std::string(c.typed).substr(0, 18));
    }
    // The full list dropped entry 1 and kept entry 0 empty.
    EXPECT_EQ(gProfile.ExtensionNames[0].str(), "");
}

TEST_F(SettingsDraftTest, KeyBindingFileReloadsOnlyWhenTheNameChangesBeyondCase)
{
    const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
    NotebookValues edited = opened;
    edited.settings.KeyBindingFile = "standard.kbd";
    EXPECT_FALSE(ok(opened, edited).applied.keyBindingFileChanged);
    // A name that differs only in case counts as unchanged, and the stored spelling is kept as it
    // was.
    EXPECT_EQ(gSettings.KeyBindingFile.str(), "STANDARD.KBD");
    edited.settings.KeyBindingFile = "OTHER.KBD";
    // The same opened values are reused, so the page now differs from them in more than case and a
    // reload is reported.
    EXPECT_TRUE(ok(opened, edited).applied.keyBindingFileChanged);
    EXPECT_EQ(gSettings.KeyBindingFile.str(), "OTHER.KBD");
}

TEST_F(SettingsDraftTest, SyntaxSwitchedOnAndToolbarShownAreReported)
{
    gSettings.SyntaxHighlighting = 0;
    const NotebookValues opened = ReadNotebookValues(gSettings, gProfile);
    NotebookValues edited = opened;
    edited.settings.SyntaxHighlighting = 1;
    edited.settings.DisplayToolbar = 0;
    const NotebookApplied a = ok(opened, edited).applied;
    EXPECT_TRUE(a.syntaxSwitchedOn);
    EXPECT_TRUE(a.displayToolbarChanged);
}

// AddExtensionBind returns nullopt on success and a message otherwise. RemoveExtensionBind returns
// the index to select next, or -1 for an index outside the list or for a list left empty.
TEST_F(SettingsDraftTest, SyntaxPageLimitsItsListAndIgnoresRemoveWithoutSelection)
{
    std::vector<ExtensionBind> binds;
    EXPECT_EQ(AddExtensionBind(binds, std::string(20, 'x'), "C.SYN"), "An extension takes at most 19 characters.");
    EXPECT_EQ(AddExtensionBind(binds, "", "C.SYN"), "Type the extension to add first.");
    for (int i = 0; i < kMaxExtensionBinds; ++i) ASSERT_EQ(AddExtensionBind(binds, ".E" + std::to_string(i), "C.SYN"), std::nullopt);
    EXPECT_EQ(AddExtensionBind(binds, ".X", "C.SYN"), "The list holds at most 30 extensions; remove one first.");
    EXPECT_EQ(binds.size(), 30u);

    EXPECT_EQ(RemoveExtensionBind(binds, -1), -1);
    EXPECT_EQ(RemoveExtensionBind(binds, 30), -1);
    EXPECT_EQ(binds.size(), 30u);
    EXPECT_EQ(RemoveExtensionBind(binds, 3), 3);  // the next one moves up
    EXPECT_EQ(binds[3].extension.str(), ".E4");
    // After the earlier removal, 29 entries remain, so 28 is the last one and the selection moves
    // back to 27.
    EXPECT_EQ(RemoveExtensionBind(binds, 28), 27);  // the last: the previous one
    binds.resize(1);
    EXPECT_EQ(RemoveExtensionBind(binds, 0), -1);
    EXPECT_TRUE(binds.empty());
}

TEST_F(SettingsDraftTest, ToolbarPageNamesRoundTripAndSpacesStayAvailable)
{
    const std::vector<std::string> names = ToolbarEntryNames(gProfile.toolbar);
    ASSERT_EQ(names.size(), gProfile.toolbar.size());
    EXPECT_EQ(names[0], "NewFile");
    EXPECT_EQ(names[4], "(Space)");
    EXPECT_EQ(ToolbarFromNames(names), gProfile.toolbar);

    // The available list is sorted. It offers "(Space)" even though the toolbar uses it, leaves
    // out commands already on the toolbar such as SaveText, and leaves out commands with no
    // picture.
    const std::vector<std::string> avail = AvailableToolbarNames(gProfile.toolbar);
    EXPECT_TRUE(std::ranges::is_sorted(avail));
    EXPECT_NE(std::ranges::find(avail, "(Space)"), avail.end());
    EXPECT_EQ(std::ranges::find(avail, "SaveText"), avail.end());
    EXPECT_NE(std::ranges::find(avail, "BracketMatch"), avail.end());
    EXPECT_EQ(std::ranges::find(avail, "CursorDown"), avail.end());  // no picture

    // An unknown name is dropped, while repeated spacers are all kept in order.
    EXPECT_EQ(ToolbarFromNames({"(Space)", "(Space)", "Nonsense", "Undo"}),
              (std::vector<std::int32_t>{kToolbarSpacer, kToolbarSpacer, cmd::Undo}));
}

TEST_F(SettingsDraftTest, MouseFunctionLeftShownTakesItsClickFromTheOthers)
{
    // Works on a copy of the profile's array, so the function is shown to change only the array it
    // is given.
    auto f = gProfile.mouseFunctions;
    // "Mark line" edited to what "Mark word" has: "Mark word" loses it.
    f[1].Modifiers = 0;
    // With no modifiers, entry 1 now matches entry 0's click; the entry named as shown, 1, keeps
    // it, and entry 0 has Button and Click cleared to 0.
    UnassignDuplicateMouseFunctions(f, 1);
    EXPECT_EQ(f[1].Button, 1);
    EXPECT_EQ(f[0].Button, 0);
    EXPECT_EQ(f[0].Click, 0);
    EXPECT_EQ(f[2].Button, 1);
}

}  // namespace
}  // namespace tev::test
