/*
 * Tests the key binding parser, the built-in table and the key lookup that follows sequences
 * across calls. ParseKeyBindings fills a KeyBindingSet started from CatalogueOnly and returns an
 * optional error carrying a message and a line; ParseMacroBody parses a batch body with a set's
 * names. InstallKeyBindings, LoadKeyBindings and ResetKeyBindings change the set in force, which
 * LookupKey, PeekKey, MenuKeyText and MacroStartIndex read. Lookup keeps a pending sequence as
 * global state, so SetUp and TearDown reset the bindings, leaving the built-in sequences that the
 * lookup tests rely on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "text/Types.h"
#include "commands/CommandArgs.h"
#include "keys/KeyBindings.h"
#include "tests/support/RecordingShell.h"

#ifndef TEV_SOURCE_DIR
#error "TEV_SOURCE_DIR must name the source tree"
#endif

namespace tev {
namespace {

// Short name for the virtual-key event flag, used by the tests of unbound keys.
constexpr unsigned kVirtual = kEventVirtualKey;

class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetKeyBindings(true); }
    void TearDown() override { ResetKeyBindings(true); }

    // The error goes out only through the optional pointer; the set is returned whatever the
    // result.
    static KeyBindingSet parse(const std::string& text, std::optional<KeyBindingError>* error = nullptr)
    {
        KeyBindingSet set = KeyBindingSet::CatalogueOnly();
        auto err = ParseKeyBindings(text, set);
        if (error) *error = err;
        return set;
    }
    // Gives "" when the text parses, so a test can compare the whole message in one check.
    static std::string errorOf(const std::string& text)
    {
        std::optional<KeyBindingError> err;
        parse(text, &err);
        return err ? err->message : "";
    }
    // A Ctrl+letter as the window delivers it: the letter with Ctrl.
    static LookupResult ctrl(char letter) { return LookupKey(kEventChar | kEventCtrl, static_cast<char16_t>(letter), 0); }
    // A character key with no modifier, as it arrives when typed.
    static LookupResult plain(char c) { return LookupKey(kEventChar, static_cast<char16_t>(c), 0); }
};

TEST_F(KeyBindingsTest, KeyCodesOfTheTable)
{
    KeyBinding b;
    // Each spec is parsed alone into keys[0]; "a" and "A" give the same code while "Shift-a"
    // differs, and "ctrl-home" shows key names match in any case.
    for (auto [keys, code] : {std::pair{"UpArrow", 0x8016}, {"Ctrl-K", 0x104B}, {"Shift-Delete", 0xC01B},
                              {"a", 0x41}, {"A", 0x41}, {"Shift-a", 0x4041}, {"ctrl-home", 0x9014}, {"F12", 0x802B}}) {
        ASSERT_FALSE(ParseKeySpec(keys, b)) << keys;
        EXPECT_EQ(b.keys[0], code) << keys;
    }
}

// The shipped STANDARD.KBD from the source tree must give the same 105 bindings as the built-in
// table, in the same order, with equal key counts and keys, so a change to either must be made to
// both.
TEST_F(KeyBindingsTest, BuiltInTableAndShippedFileAgree)
{
    const KeyBindingSet builtIn = KeyBindingSet::BuiltIn();
    ASSERT_EQ(builtIn.bindings.size(), 105u);
    std::ifstream in(std::string(TEV_SOURCE_DIR) + "/data/STANDARD.KBD", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    std::optional<KeyBindingError> err;
    const KeyBindingSet file = parse(text, &err);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(file.bindings.size(), builtIn.bindings.size());
    for (std::size_t i = 0; i < file.bindings.size(); ++i) {
        const KeyBinding& a = file.bindings[i];
        const KeyBinding& b = builtIn.bindings[i];
        // The file can only name ClearBlock; the table uses its unnamed twin once.
        const CommandId expected = b.command == cmd::ClearBlockAlias ? cmd::ClearBlock : b.command;
        EXPECT_EQ(a.command, expected) << i;
        EXPECT_EQ(a.keyCount, b.keyCount) << i;
        EXPECT_EQ(a.keys, b.keys) << i;
    }
}

TEST_F(KeyBindingsTest, MenuTextsShowTheFirstBinding)
{
    // A menu shows a command's first binding, with modifiers joined by "+" and the keys of a
    // sequence by "-", as in "Ctrl+K-B".
    for (auto [command, text] : {std::pair{cmd::SaveText, "F2"}, {cmd::RepeatFind, "Ctrl+L"}, {cmd::FindText, "Ctrl+Q-F"},
                                 {cmd::Redo, "Alt+Shift+BackSpace"}, {cmd::Undo, "Alt+BackSpace"},
                                 {cmd::BeginBlock, "Ctrl+K-B"}, {cmd::FormatParagraphsInBlock, "Ctrl+B"},
                                 {cmd::SetMarker1, "Ctrl+K"}}) {
        EXPECT_EQ(MenuKeyText(command).value_or("<none>"), text) << command;
    }
    // SaveMacro has no binding, so no text is shown for it.
    EXPECT_FALSE(MenuKeyText(cmd::SaveMacro));
    for (const MenuKeyRow& row : MenuKeyRows()) {
        // Rows without a command are expected to show ESC.
        if (!row.command) {
            EXPECT_EQ(MenuKeyTextForRow(row).value_or(""), "ESC");
        }
    }
}

TEST_F(KeyBindingsTest, ParseErrorsGiveTheirMessages)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The MACRO keyword is matched only in capitals, so "macro" is taken as an unknown command; a
    // trailing blank before the ';' stays in the key name; a fourth key fails, since a binding
    // holds at most three; in the two-macro case B is still unknown while A is parsed.
    for (const Case& c : {
             Case{"CursorUp UpArrow ; comment\n", "Key \"UpArrow \" not recognized."},
             Case{"macro X\n", "Command \"macro\" not recognized."},
             Case{"Frobnicate F2\n", "Command \"Frobnicate\" not recognized."},
             Case{"CursorUp(1) UpArrow\n", "Argument not allowed for command \"CursorUp\""},
             Case{"ConvertCodepage(850 437) F4\n", "Argument not allowed for command \"ConvertCodepage\""},
             Case{"JumpToLine(12 Ctrl-J\n", "Closing paranthesis missing in command \"JumpToLine\""},
             Case{"CursorUp Ctrl-Hyper\n", "Key \"Hyper\" not recognized."},
             Case{"CursorUp Ctrl-A+B+C+D\n", "Key \"D\" not recognized."},
             // A macro is known only after its END: it cannot call itself.
             Case{"MACRO X X END\n", "Command \"X\" not recognized."},
             Case{"MACRO A B END\nMACRO B A END\n", "Command \"B\" not recognized."},
         }) {
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
    }
}

// A binding file cut off after "MACRO" must not leave a macro without a
// name: it would match the empty word read at a parenthesis, and a body
// with a ")" would add steps forever without reading on.
TEST_F(KeyBindingsTest, AMacroNeedsANameAndAStepAlwaysReadsOn)
{
    // A MACRO at the end of the file, a name put off by a comment, and a parenthesis where the
    // name should be all give the same error.
    for (const char* text : {"CursorDown DownArrow\nMACRO", "MACRO ; the name comes later\n", "MACRO (CursorDown) END\n"})
        ASSERT_EQ(errorOf(text), "Name missing after MACRO.") << text;

    // However the names came about, an empty one is never looked up.
    KeyBindingSet names = KeyBindingSet::CatalogueOnly();
    // A hand-made set with an empty name mapped to the first macro id, whose steps are CursorDown
    // and an empty end step; each body below reads an empty word at a parenthesis and must report
    // it as unknown, never match this entry.
    names.names.push_back({"", cmd::FirstBindingMacro});
    names.macroSteps = {CommandMacroStep{cmd::CursorDown, {}}, CommandMacroStep{}};
    for (const char* body : {")", "CursorDown )", "(", "\"x\"("}) {
        std::vector<CommandMacroStep> steps;
        const std::optional<KeyBindingError> err = ParseMacroBody(body, names, steps);
        ASSERT_TRUE(err) << body;
        EXPECT_EQ(err->message, "Command \"\" not recognized.") << body;
    }
}

// A key binding file cuts a quoted text at 198 bytes and reads the rest as
// further tokens; a macro body (the batch mode's) takes a text whole,
// as a typed string or as an argument.
TEST_F(KeyBindingsTest, AMacroBodyTakesQuotedTextsOfAnyLength)
{
    // 5000 bytes, far beyond the 198 bytes at which a binding file cuts a quoted text.
    const std::string text(5000, 'q');
    const KeyBindingSet names = KeyBindingSet::CatalogueOnly();
    const std::pair<std::string, CommandId> cases[] = {{"\"" + text + "\" CursorLeft", cmd::InsertString},
                                                       {"InsertDate(\"" + text + "\") CursorLeft", cmd::InsertDate}};
    for (const auto& [body, command] : cases) {
        std::vector<CommandMacroStep> steps;
        // Only the first 20 characters go into a failure message, to keep the output short.
        ASSERT_FALSE(ParseMacroBody(body, names, steps)) << body.substr(0, 20);
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].command, command);
        // The first item of the step's arguments, read as text, must be all 5000 bytes.
        ArgReader reader(steps[0].args);
        EXPECT_EQ(reader.text(), text);
        EXPECT_EQ(steps[1].command, cmd::CursorLeft);
    }
    // In a binding file the same macro fails: the expected message names a command made of the
    // first 200 of the q bytes.
    EXPECT_EQ(errorOf("MACRO m \"" + text + "\" END\n"), "Command \"" + text.substr(0, 200) + "\" not recognized.");
}

TEST_F(KeyBindingsTest, ParseErrorLeavesExactlyTheBuiltInsAndSaysSo)
{
    const std::string path = ::testing::TempDir() + "/bad.kbd";
    std::ofstream(path) << "CursorUp F5\nBogus F6\n";
    test::RecordingShell sh;
    test::ScopedShell scoped(sh);
    LoadKeyBindings(path);
    ASSERT_EQ(sh.messages.size(), 1u);
    EXPECT_EQ(sh.messages[0].title, "Error");
    EXPECT_EQ(sh.messages[0].text,
              path + ":2: Command \"Bogus\" not recognized. The built-in key bindings are used instead.");
    EXPECT_EQ(KeyBindings().bindings.size(), 105u);
    EXPECT_EQ(KeyBindings().bindings[1].keys[0], 0x8016);  // CursorUp stays on UpArrow

    // A message without a full stop of its own gets one before the next sentence.
    std::ofstream(path) << "\nJumpToLine(12\n";
    LoadKeyBindings(path);
    ASSERT_EQ(sh.messages.size(), 2u);
    EXPECT_EQ(sh.messages[1].text, path + ":2: Closing paranthesis missing in command \"JumpToLine\". The built-in key "
                                          "bindings are used instead.");
}

TEST_F(KeyBindingsTest, ErrorsNameTheLineWhereTheirStatementStarts)
{
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"first line", "Bogus F5\n", 1},
        {"after comments and blank lines", "; keys\r\n\r\nCursorUp UpArrow\n; more\nBogus F5\n", 5},
        {"a step of a macro", "MACRO M\n  CursorDown\n  \"text\"\n  Bogus\nEND\n", 4},
        {"a quoted text spanning lines", "MACRO M \"a\nb\nc\" Bogus END\n", 3},
        {"arguments that run on", "JumpToLine(12\n\nCursorUp F5\n", 1},
        {"keys on the line after their command", "CursorUp\n\nCtrl-Hyper\n", 3},
        {"after a byte-order mark", "\xEF\xBB\xBF" "CursorUp UpArrow\nBogus F5\n", 2},
    };
    for (const Case& c : cases) {
        std::optional<KeyBindingError> err;
        parse(c.text, &err);
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(err->line, c.line) << c.name << ": " << err->message;
    }
}

TEST_F(KeyBindingsTest, AByteOrderMarkAtTheStartIsSkipped)
{
    std::optional<KeyBindingError> err;
    // With the mark skipped, the first word is read as CursorUp and one binding results.
    const KeyBindingSet s = parse("\xEF\xBB\xBF" "CursorUp F5\n", &err);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(s.bindings.size(), 1u);
    EXPECT_EQ(s.bindings[0].command, cmd::CursorUp);
    // Only at the start: elsewhere the bytes are part of a word.
    EXPECT_EQ(errorOf("CursorUp F5\n\xEF\xBB\xBF" "CursorDown F6\n"), "Command \"\xEF\xBB\xBF" "CursorDown\" not recognized.");
}

TEST_F(KeyBindingsTest, NamesMatchInAnyCaseAndTheLastDefinitionWins)
{
    std::optional<KeyBindingError> err;
    // The last definition of a name wins: twice is 500, TWICE takes 502, and bindings and lookups
    // in any case give 502. Outer's first step is 502, so a name in a body is resolved when it is
    // parsed, to the definition seen so far.
    const KeyBindingSet s = parse(
        "MACRO twice CursorDown END\n"  // steps 0-1: 500
        "MACRO TWICE CursorUp END\n"    // steps 2-3: 502
        "MACRO Outer Twice END\n"       // steps 4-5: 504, calls 502
        "tWiCe F5\ncursorUP F6\nOUTER F7\n",
        &err);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(s.bindings.size(), 3u);
    EXPECT_EQ(s.bindings[0].command, 502);
    EXPECT_EQ(s.bindings[1].command, cmd::CursorUp);
    EXPECT_EQ(s.bindings[2].command, 504);
    EXPECT_EQ(s.macroSteps[4].command, 502);
    EXPECT_EQ(s.findCommand("TWICE"), 502);
    // A batch body looks names up the same way.
    std::vector<CommandMacroStep> steps;
    // ParseMacroBody looks names up in the set s, macros included, with the same case rule.
    ASSERT_FALSE(ParseMacroBody("twice CURSORDOWN outer", s, steps));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].command, 502);
    EXPECT_EQ(steps[1].command, cmd::CursorDown);
    EXPECT_EQ(steps[2].command, 504);
}

TEST_F(KeyBindingsTest, AFileOverTheSizeLimitIsNamedAndGivesTheBuiltIns)
{
    const std::string path = ::testing::TempDir() + "/big.kbd";
    const std::string binding = "CursorUp F5\n";
    // Padding of blanks: the file at the limit is read, one byte more is not.
    std::ofstream(path, std::ios::binary) << binding << std::string(kMaxKeyBindingFileSize - binding.size(), ' ');
    test::RecordingShell sh;
    test::ScopedShell scoped(sh);
    LoadKeyBindings(path);
    EXPECT_TRUE(sh.messages.empty());
    ASSERT_EQ(KeyBindings().bindings.size(), 1u);

    // Appending one blank makes the file a byte over the limit; the load is refused, the shell
    // gets the error naming the limit, and the 105 built-ins come back.
    std::ofstream(path, std::ios::binary | std::ios::app) << ' ';
    LoadKeyBindings(path);
    ASSERT_EQ(sh.messages.size(), 1u);
    EXPECT_EQ(sh.messages[0].title, "Error");
    EXPECT_EQ(sh.messages[0].text, path + ": the file is larger than the limit of 4 MiB (4194304 bytes) for key binding "
                                          "files. The built-in key bindings are used instead.");
    EXPECT_EQ(KeyBindings().bindings.size(), 105u);
}

TEST_F(KeyBindingsTest, MissingOrUnreadableFileGivesBuiltInsSilently)
{
    test::RecordingShell sh;
    test::ScopedShell scoped(sh);
    // A path that does not exist and a directory both give the built-ins with no message; the
    // catalogue-only set installed first shows that the load replaced it.
    for (const std::string& path : {::testing::TempDir() + "/no-such.kbd", ::testing::TempDir()}) {
        InstallKeyBindings(KeyBindingSet::CatalogueOnly());
        LoadKeyBindings(path);
        EXPECT_EQ(KeyBindings().bindings.size(), 105u) << path;
    }
    EXPECT_TRUE(sh.messages.empty());
}

TEST_F(KeyBindingsTest, ArgumentsAreStoredAsItems)
{
    std::optional<KeyBindingError> err;
    // Arguments are separated by a comma or a blank, and the bare word bare is stored by its
    // characters just as the quoted "a b" is.
    const KeyBindingSet s = parse("JumpToLine(12) Ctrl-J\nFindText(\"a b\", \"i\") F4\nLoadFile(bare) F5\n", &err);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(s.bindings.size(), 3u);
    EXPECT_EQ(s.bindings[0].args, (std::vector<unsigned char>{4, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(s.bindings[1].args, (std::vector<unsigned char>{4, 0, 0, 0, 'a', ' ', 'b', 0, 2, 0, 0, 0, 'i', 0}));
    EXPECT_EQ(s.bindings[2].args, (std::vector<unsigned char>{5, 0, 0, 0, 'b', 'a', 'r', 'e', 0}));
}

// A number that fits 32 bits keeps its 4-byte item; a line or position
// beyond takes 8 bytes; a run of digits of any length saturates instead of
// overflowing; below zero stays within 32 bits, as before.
TEST_F(KeyBindingsTest, NumbersBeyondThirtyTwoBitsTakeEightBytes)
{
    struct Case {
        const char* text;
        std::int64_t value;
        std::size_t itemBytes;
    };
    // 2147483647 still fits 4 bytes; 3000000000 needs 8; a huge run of digits saturates to
    // kMaxTextLength; a huge negative clamps to INT32_MIN and stays at 4 bytes. The argument bytes
    // are 4 plus the item's value bytes, and atEnd shows there is one item only.
    const Case cases[] = {
        {"JumpToLine(2147483647) Ctrl-J\n", 2147483647, 4},
        {"JumpToLine(3000000000) Ctrl-J\n", 3000000000, 8},
        {"JumpToPos(999999999999999999999999999999999999) Ctrl-J\n", kMaxTextLength, 8},
        {"JumpToPos(-99999999999999999999) Ctrl-J\n", INT32_MIN, 4},
    };
    for (const Case& c : cases) {
        std::optional<KeyBindingError> err;
        const KeyBindingSet s = parse(c.text, &err);
        ASSERT_FALSE(err) << c.text << err->message;
        ASSERT_EQ(s.bindings.size(), 1u) << c.text;
        EXPECT_EQ(s.bindings[0].args.size(), 4 + c.itemBytes) << c.text;
        ArgReader r(s.bindings[0].args);
        EXPECT_EQ(r.number(), c.value) << c.text;
        EXPECT_TRUE(r.atEnd()) << c.text;
    }
}

TEST_F(KeyBindingsTest, MacrosGetIdsFromTheirFirstStepAndEndAtEof)
{
    std::optional<KeyBindingError> err;
    // Steps: First is CursorDown, "x" and its end (0-2, id 500); the long macro is First,
    // ConvertCodepage and its end (3-5, id 503); Open is CursorUp and its end (6-7, id 506), 8
    // steps in all. The binding names only the first 29 characters of the long name and still
    // binds 503.
    const KeyBindingSet s = parse(
        "MACRO First CursorDown \"x\" END\n"
        "MACRO ThisNameIsFortyCharactersLongForTheTests First ConvertCodepage(850 437) END\n"
        "ThisNameIsFortyCharactersLong Alt-F1\n"
        "MACRO Open CursorUp",
        &err);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(s.macroSteps.size(), 8u);
    EXPECT_EQ(s.findCommand("first"), 500);
    EXPECT_EQ(s.findCommand("ThisNameIsFortyCharactersLong"), 503);
    EXPECT_EQ(s.macroSteps[1].command, cmd::InsertString);
    EXPECT_EQ(s.macroSteps[3].command, 500);
    EXPECT_EQ(s.macroSteps[4].args, (std::vector<unsigned char>{2, 0, 0, 0, 0x52, 0x03, 2, 0, 0, 0, 0xB5, 0x01}));
    ASSERT_EQ(s.bindings.size(), 1u);
    EXPECT_EQ(s.bindings[0].command, 503);
    // The unterminated last macro is closed at the end of the file.
    EXPECT_EQ(s.findCommand("Open"), 506);
    // A macro's end step has command -1; Open gets one even though its END never comes.
    EXPECT_EQ(s.macroSteps.back().command, -1);
}

TEST_F(KeyBindingsTest, CommandWithoutKeysAtEndOfFileBindsNothing)
{
    std::optional<KeyBindingError> err;
    // A command name with no key at the end of the file is no error and adds no binding.
    const KeyBindingSet s = parse("CursorUp UpArrow\nCursorDown", &err);
    EXPECT_FALSE(err);
    EXPECT_EQ(s.bindings.size(), 1u);
}

TEST_F(KeyBindingsTest, MacroNamedLikeACommandReplacesItForLaterLines)
{
    // The binding before the MACRO keeps the command CursorUp; after it, the same name resolves to
    // macro 500.
    const KeyBindingSet s = parse("CursorUp F5\nMACRO CursorUp CursorDown END\nCursorUp F6\n");
    ASSERT_EQ(s.bindings.size(), 2u);
    EXPECT_EQ(s.bindings[0].command, cmd::CursorUp);
    EXPECT_EQ(s.bindings[1].command, 500);
}

TEST_F(KeyBindingsTest, SequencesIgnoreCtrlAfterTheFirstKey)
{
    // The built-in Ctrl-K starts a sequence: the lookup returns pending with one key matched; a
    // plain b completes BeginBlock and clears pendingBinding, and so does Ctrl-B, since Ctrl is
    // ignored after the first key.
    EXPECT_EQ(ctrl('K').command, kKeySequencePending);
    EXPECT_EQ(KeyLookup().keysMatched, 1);
    EXPECT_EQ(plain('b').command, cmd::BeginBlock);
    EXPECT_EQ(KeyLookup().pendingBinding, -1);
    ctrl('K');
    EXPECT_EQ(ctrl('B').command, cmd::BeginBlock);
}

TEST_F(KeyBindingsTest, FailedSequenceEndsAndTheKeyIsNotRetried)
{
    // Ctrl-Q starts a sequence that no following x continues, so x comes back as a typed character
    // and the state is cleared; the next Ctrl-L is looked up from the start.
    ctrl('Q');
    const LookupResult r = plain('x');
    EXPECT_EQ(r.command, cmd::TypedCharacter);
    EXPECT_EQ(r.character, u'x');
    EXPECT_EQ(KeyLookup().pendingBinding, -1);
    // Ctrl-L alone is RepeatFind, not part of the failed sequence.
    EXPECT_EQ(ctrl('L').command, cmd::RepeatFind);
}

TEST_F(KeyBindingsTest, ResultsForUnboundKeys)
{
    // An unbound virtual key gives kNoCommandVirtual. A keypad event that carries both flags is
    // taken as the typed character '8', not as the vk::Up binding.
    EXPECT_EQ(LookupKey(kVirtual, 0, 0x2A).command, kNoCommandVirtual);     // F11, unbound
    EXPECT_EQ(plain('z').command, cmd::TypedCharacter);                              // typed
    EXPECT_EQ(LookupKey(kVirtual, 0, vk::Up).command, cmd::CursorUp);
    // Keypad with Num Lock: the digit, typed.
    const LookupResult r = LookupKey(kVirtual | kEventChar, u'8', vk::Up);
    EXPECT_EQ(r.command, cmd::TypedCharacter);
    EXPECT_EQ(r.code, '8');
}

TEST_F(KeyBindingsTest, PeekLeavesTheStateAlone)
{
    // PeekKey returns what LookupKey would, without changing pendingBinding or keysMatched,
    // whether or not a sequence is pending.
    const LookupResult peeked = PeekKey(kEventChar | kEventCtrl, u'K', 0);
    EXPECT_EQ(peeked.command, kKeySequencePending);
    EXPECT_EQ(KeyLookup().pendingBinding, -1);
    ctrl('K');
    const KeyLookupState before = KeyLookup();
    EXPECT_EQ(PeekKey(kEventChar | kEventCtrl, u'B', 0).command, cmd::BeginBlock);
    EXPECT_EQ(KeyLookup().pendingBinding, before.pendingBinding);
    EXPECT_EQ(KeyLookup().keysMatched, before.keysMatched);
}

TEST_F(KeyBindingsTest, ReloadResetsAPendingSequence)
{
    ctrl('K');
    ASSERT_NE(KeyLookup().pendingBinding, -1);
    // Installing a set clears the pending Ctrl-K, so the next Ctrl-K is looked up in the new set,
    // where it is the single key for CursorUp.
    InstallKeyBindings(parse("CursorUp Ctrl-K\n"));
    EXPECT_EQ(KeyLookup().pendingBinding, -1);
    EXPECT_EQ(ctrl('K').command, cmd::CursorUp);
}

TEST_F(KeyBindingsTest, BindingWithArgumentsNamesItself)
{
    // The binding with arguments is reported as binding 0, while the one without gives -1.
    InstallKeyBindings(parse("JumpToLine(7) Ctrl-J\nCursorUp Ctrl-U\n"));
    EXPECT_EQ(ctrl('J').binding, 0);
    EXPECT_EQ(ctrl('U').binding, -1);
}

TEST_F(KeyBindingsTest, MacroIdsMustNameTheStartOfAMacroInForce)
{
    InstallKeyBindings(parse("MACRO A CursorUp CursorDown END\nMACRO B CursorLeft END\n"));
    // A macro's start id gives the index of its first step; ids in the middle of a macro or past
    // the end give nothing; ResetKeyBindings drops the macros and raises KeyBindingsGeneration.
    EXPECT_EQ(MacroStartIndex(500), 0);
    EXPECT_EQ(MacroStartIndex(503), 3);
    EXPECT_FALSE(MacroStartIndex(501));  // mid-macro
    EXPECT_FALSE(MacroStartIndex(520));  // past the end
    const std::uint64_t before = KeyBindingsGeneration();
    ResetKeyBindings(true);
    EXPECT_FALSE(MacroStartIndex(503));
    EXPECT_GT(KeyBindingsGeneration(), before);
}

// Random bytes and mutated binding files never crash the parser and always
// leave a set whose bindings hold one to three keys.
TEST_F(KeyBindingsTest, ParserSurvivesRandomInput)
{
    // The fixed seed makes every run see the same inputs. Each round applies up to 8 edits to one
    // of three seeds: erasing 1 to 5 bytes, or inserting a character from the alphabet or any
    // byte. Parse errors are ignored; only a crash or a key count outside 1 to 3 fails the test.
    std::mt19937 rng(99);
    const std::string seeds[] = {"MACRO M \"t\" CursorDown(3) END\nM Ctrl-K+Ctrl-B\n", "FindText(\"x\" \"y\") F2\n",
                                 "ReplaceText(\"a\",\"b\",\"c\") Alt-Shift-F12+x+y\n"};
    // The pick below uses sizeof alphabet - 1, so the string's terminating zero is never inserted.
    const char alphabet[] = "MACROEND()\"+-;:, \t\r\nCtrlShiftAlt-FindTextKxyz0123456789";
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[static_cast<std::size_t>(round) % 3];
        const int edits = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
            // at may equal text.size(), where insert appends; erase is tried only at an existing
            // byte.
            if (rng() % 3 == 0 && at < text.size()) text.erase(at, 1 + rng() % 5);
            else if (rng() % 2) text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
            else text.insert(at, 1, static_cast<char>(rng() % 256));
        }
        KeyBindingSet s = KeyBindingSet::CatalogueOnly();
        ParseKeyBindings(text, s);
        for (const KeyBinding& b : s.bindings) ASSERT_TRUE(b.keyCount >= 1 && b.keyCount <= 3) << text;
        std::vector<CommandMacroStep> steps;
        // The same mutated text is also parsed as a batch body, using the names of the set just
        // parsed.
        ParseMacroBody(text, s, steps);
    }
}

}  // namespace
}  // namespace tev
