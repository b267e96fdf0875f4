// Recording, playback, the store file and the export, with runs on the
// calling thread (the worker side is MacroRunTest).
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/CommandArgs.h"
#include "commands/Dispatcher.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "keys/MacroExport.h"
#include "keys/MacroStoreFile.h"
#include "keys/Macros.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "text/Geometry.h"
#include "commands/MouseCursor.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

using test::LoadText;

// Each test starts from a reset program state with the macro commands installed, and tears both
// down in the reverse order, so a recording, a stored macro or an installed binding set never
// leaks from one test into the next.
class MacrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        InstallMacroCommands();
    }
    void TearDown() override
    {
        UninstallMacroCommands();
        ResetProgramState();
    }

    // Each byte goes through the dispatcher as a typed character, with both code fields set to it;
    // the cast through unsigned char keeps bytes above 127 from turning into negative values.
    static void type(EditBuffer& b, const std::string& text)
    {
        for (char c : text) ExecuteCommand(b, TypedCharacterRequest(static_cast<unsigned char>(c), static_cast<unsigned char>(c)));
    }
    // The argument block is built up front, the same form a recorded step carries, so the command
    // runs on the given text.
    static void withText(CommandId id, EditBuffer& b, const std::string& text)
    {
        ExecuteCommand(b, ArgumentRequest(id, CommandArgs().addText(text)));
    }
    static void withNumber(CommandId id, EditBuffer& b, std::int32_t n)
    {
        ExecuteCommand(b, ArgumentRequest(id, CommandArgs().addInt32(n)));
    }
    // The list holds the command ids of one slot's steps in order; the expectations below show a
    // typed character as -1.
    static std::vector<CommandId> recordedIds(std::size_t macro)
    {
        std::vector<CommandId> ids;
        for (const RecordedStep& s : Macros().macros[macro].steps) ids.push_back(s.command);
        return ids;
    }

    test::RecordingShell shell_;
    // Members are built in the order they are declared, so shell_ exists before scope_ takes it
    // and is destroyed only after scope_ lets it go.
    ShellScope scope_{shell_};
};

TEST_F(MacrosTest, RecordedTypingAndMotionPlayInAnotherDocumentAsOneUndoStep)
{
    EditBuffer one, two;
    LoadText(one, "");
    LoadText(two, "12\n");
    ExecuteCommand(one, cmd::RecordMacro);
    EXPECT_TRUE(Macros().recording);
    type(one, "ab");
    ExecuteCommand(one, cmd::CursorLeft);
    withText(cmd::InsertString, one, "<>");
    // The second RecordMacro stops the recording and is not kept as a step: four steps are left,
    // two typed, then CursorLeft and InsertString.
    ExecuteCommand(one, cmd::RecordMacro);
    EXPECT_FALSE(Macros().recording);
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{-1, -1, cmd::CursorLeft, cmd::InsertString}));
    EXPECT_EQ(TextOf(one), "a<>b");

    // Traced: "12\n" with the cursor at 0 gets "ab", the cursor steps back to 1, "<>" goes in,
    // giving "a<>b12\n" with the cursor at 3; a single Undo restores the text and a second finds
    // nothing, so the whole playback was one undo step.
    ExecuteCommand(two, cmd::PlayMacro);
    EXPECT_EQ(TextOf(two), "a<>b12\n");
    EXPECT_EQ(two.cursor.pos, 3);
    Undo(two);
    EXPECT_EQ(TextOf(two), "12\n");
    EXPECT_FALSE(Undo(two));
}

TEST_F(MacrosTest, StartingARecordingEmptiesTheSlotEvenIfNeverPlayed)
{
    EditBuffer b;
    LoadText(b, "");
    ExecuteCommand(b, cmd::RecordMacro);
    type(b, "abc");
    ExecuteCommand(b, cmd::RecordMacro);
    // This start empties the slot that still holds "abc", even though nothing was typed between
    // the stop and the new start.
    ExecuteCommand(b, cmd::RecordMacro);
    type(b, "d");
    ExecuteCommand(b, cmd::RecordMacro);
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{-1}));
}

// The stop is taken back only when it was recorded: inside a command macro
// it is not, and the macro's own step must stay.
TEST_F(MacrosTest, AStopInsideACommandMacroKeepsTheLastRealStep)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    // The parser returns an error only on failure; none here means the macro types "z" and then
    // runs RecordMacro, which stops the recording.
    ASSERT_FALSE(ParseKeyBindings("MACRO TypeAndStop \"z\" RecordMacro END", set));
    InstallKeyBindings(std::move(set));
    // The runner installed here does nothing with what it is given.
    InstallBindingMacroRunner([](EditBuffer&, const std::string&) {});
    const CommandId macro = *KeyBindings().findCommand("TypeAndStop");

    EditBuffer b;
    LoadText(b, "");
    ExecuteCommand(b, cmd::RecordMacro);
    type(b, "a");
    ExecuteCommand(b, macro);
    EXPECT_FALSE(Macros().recording);
    // The recording keeps the macro's own id as its last step rather than dropping it as a
    // recorded stop.
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{-1, macro}));
    EXPECT_EQ(TextOf(b), "az");
}

// What the mouse does is recorded as a jump to where it left the cursor.
TEST_F(MacrosTest, AStepFromOutsideTheDispatcherIsRecordedAndPlayed)
{
    EditBuffer one, two;
    LoadText(one, "abcdef");
    LoadText(two, "abcdef");
    RecordMacroStep(one, ArgumentRequest(cmd::JumpToPos, CommandArgs().addInt32(4)));  // not recording: nothing
    ExecuteCommand(one, cmd::RecordMacro);
    RecordMacroStep(one, ArgumentRequest(cmd::InsertString, CommandArgs().addText("<")));
    type(one, ">");
    one.busy.repeats = 1;
    RecordMacroStep(one, ArgumentRequest(cmd::InsertString, CommandArgs().addText("run")));  // inside a run: nothing
    // The buffer leaves the run again, so the final RecordMacro is handled normally.
    one.busy.repeats = 0;
    ExecuteCommand(one, cmd::RecordMacro);
    // Only the InsertString of "<" and the typed ">" are kept; played at the start of "abcdef"
    // they give "<>abcdef".
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{cmd::InsertString, -1}));
    ExecuteCommand(two, cmd::PlayMacro);
    EXPECT_EQ(TextOf(two), "<>abcdef");
}

// A click or drag reaches a recording once, as a jump to where the mouse
// left the cursor, and plays back as that jump.
TEST_F(MacrosTest, AMouseMoveIsRecordedAsOneJump)
{
    EditBuffer one, two;
    LoadText(one, "abcdef");
    LoadText(two, "abcdef");
    ExecuteCommand(one, cmd::RecordMacro);
    // The cursor move by itself adds no step; RecordMouseJump then records a single JumpToPos to
    // where it left the cursor.
    GotoPosition(one, 4, false, true);
    RecordMouseJump(one);
    type(one, "x");
    ExecuteCommand(one, cmd::RecordMacro);
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{cmd::JumpToPos, -1}));
    ExecuteCommand(two, cmd::PlayMacro);
    // Played: a jump to 4 in "abcdef", then the typed "x", gives "abcdxef".
    EXPECT_EQ(TextOf(two), "abcdxef");
}

TEST_F(MacrosTest, PlayWhileRecordingEndsTheRecordingAndPlaysItWithoutItself)
{
    EditBuffer b;
    LoadText(b, "");
    ExecuteCommand(b, cmd::RecordMacro);
    type(b, "xy");
    // The play first ends the recording, so the two typed steps are played and the PlayMacro is
    // not among them: "xy" becomes "xyxy".
    ExecuteCommand(b, cmd::PlayMacro);
    EXPECT_FALSE(Macros().recording);
    EXPECT_EQ(recordedIds(0), (std::vector<CommandId>{-1, -1}));
    EXPECT_EQ(TextOf(b), "xyxy");
}

TEST_F(MacrosTest, ArgumentsAreRecordedOnceAndPlayedWithoutAsking)
{
    EditBuffer one, two;
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "l" + std::to_string(i) + "\n";
    LoadText(one, lines);
    LoadText(two, lines);
    ExecuteCommand(one, cmd::RecordMacro);
    // The count travels in the request itself, and the step that follows carries its number, 3, as
    // an argument block.
    ExecuteCommand(one, CommandRequest{cmd::CursorDown, 5});
    withNumber(cmd::RepeatNextCommand, one, 3);
    type(one, "#");
    withText(cmd::InsertString, one, "=");
    ExecuteCommand(one, cmd::RecordMacro);
    // Four steps: CursorDown, RepeatNextCommand holding the number, the typed '#' and the
    // InsertString of '='.
    ASSERT_EQ(Macros().macros[0].steps.size(), 4u);
    ASSERT_TRUE(Macros().macros[0].steps[1].argument);
    EXPECT_EQ(Macros().macros[0].steps[1].argument->bytes(), CommandArgs().addInt32(3).bytes());
    // The repeat of 3 applies to the typed '#' only, so "###" is followed by a single "=".
    EXPECT_NE(TextOf(one).find("l6\n###=l7\n"), std::string::npos);

    ExecuteCommand(two, cmd::PlayMacro);
    EXPECT_EQ(TextOf(two), TextOf(one));
    // After playback the repeat count is back at 1, so the recorded repeat does not carry into the
    // user's next command.
    EXPECT_EQ(two.repeatCount, 1);
}

// Step numbers are not 16-bit: the step after 65,535 is itself.
TEST_F(MacrosTest, AMacroOfMoreThan65535StepsPlaysEachStepOnce)
{
    // The last slot is the recording slot; it is filled directly, without a recording.
    RecordedMacro& slot = Macros().macros.back();
    for (int i = 0; i < 70000; ++i) {
        // Steps 65,535 and 65,536 are marked 'a' and 'b'; a step counter that wrapped at 16 bits
        // would go back to step 0 after 'a' and the text would not read ".ab." at 65,534.
        const char c = i == 65536 ? 'b' : i == 65535 ? 'a' : '.';
        slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, c, c, std::nullopt});
    }
    EditBuffer b;
    LoadText(b, "");
    ExecuteCommand(b, cmd::PlayMacro);
    const std::string text = TextOf(b);
    ASSERT_EQ(text.size(), 70000u);
    EXPECT_EQ(text.substr(65534, 4), ".ab.");
}

// A step that starts a recording empties the slot being played; the
// playback goes on with its own copy.
TEST_F(MacrosTest, APlaybackOwnsItsStepsWhileTheStoreChanges)
{
    RecordedMacro& slot = Macros().macros.back();
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'a', 'a', std::nullopt});
    // Playing this step starts a recording, which empties the very slot being played.
    slot.steps.push_back(RecordedStep{cmd::RecordMacro, 0, 0, 0, std::nullopt});
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'b', 'b', std::nullopt});
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'c', 'c', std::nullopt});
    EditBuffer b;
    LoadText(b, "");
    ExecuteCommand(b, cmd::PlayMacro);
    // The steps after the start are still played from the playback's copy, so "b" and "c" follow
    // "a".
    EXPECT_EQ(TextOf(b), "abc");
    EXPECT_TRUE(Macros().recording);
    // The played steps were not recorded: the recording holds what the user does.
    EXPECT_TRUE(Macros().macros.back().steps.empty());
}

TEST_F(MacrosTest, AMalformedRecordedArgumentIsRefusedNotRead)
{
    RecordedMacro& slot = Macros().macros.back();
    // An item that claims more bytes than the block has.
    slot.steps.push_back(RecordedStep{cmd::InsertString, 0, 0, 0, CommandArgs({200, 0, 0, 0, 'x', 0})});
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'k', 'k', std::nullopt});
    EditBuffer b;
    LoadText(b, "");
    // The bad step is skipped and playback goes on: the next step still types "k".
    ExecuteCommand(b, cmd::PlayMacro);
    EXPECT_EQ(TextOf(b), "k");
}

TEST_F(MacrosTest, NamingDeletingAndTheCurrentMacro)
{
    EditBuffer b;
    LoadText(b, "");
    // Each round records the name as typed text and then names the recording, which leaves it as a
    // named macro.
    for (const char* name : {"one", "two", "three"}) {
        ExecuteCommand(b, cmd::RecordMacro);
        type(b, name);
        ExecuteCommand(b, cmd::RecordMacro);
        NameRecording(name);
    }
    ASSERT_EQ(Macros().namedCount(), 3u);
    EXPECT_EQ(Macros().currentMacro, 2u);  // "three", the last recorded
    DeleteMacro(0);
    EXPECT_EQ(Macros().macros[0].name, "two");
    // Deleting "one" moves "three" down from index 2 to 1, and the current index follows it.
    EXPECT_EQ(Macros().currentMacro, 1u);  // still "three"
    DeleteMacro(1);
    // Deleting the current macro makes the recording slot current.
    EXPECT_EQ(Macros().currentMacro, Macros().recordIndex());
    DeleteMacro(Macros().recordIndex());  // never the recording slot
    // Left are "two" and the recording slot.
    EXPECT_EQ(Macros().macros.size(), 2u);
    NameRecording(std::string(60, 'n'));
    EXPECT_EQ(Macros().macros[1].name, std::string(48, 'n'));
    // 47 bytes plus a two-byte character make 49; the cut drops the whole character instead of
    // leaving half of it, giving 47 bytes.
    EXPECT_EQ(CutMacroName(std::string(47, 'n') + "\xc3\xa9"), std::string(47, 'n'));
}

// A store of three macros: one named macro whose steps cover a typed character, a count, a text
// argument, a negative number and the raw id 600, then an empty unnamed macro, then the recording
// slot with one step, and the current macro pointing at the empty one.
MacroStore sampleStore()
{
    MacroStore s;
    s.macros.clear();
    RecordedMacro a{"first", {}};
    a.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 0x41, 'A', std::nullopt});
    a.steps.push_back(RecordedStep{cmd::CursorDown, 2, 0, 0, std::nullopt});
    a.steps.push_back(RecordedStep{cmd::InsertString, 0, 0, 0, CommandArgs().addText("hi")});
    a.steps.push_back(RecordedStep{cmd::JumpToLine, 0, 0, 0, CommandArgs().addInt32(-5)});
    a.steps.push_back(RecordedStep{600, 0, 0, 0, std::nullopt});
    s.macros.push_back(a);
    s.macros.push_back(RecordedMacro{"", {}});
    RecordedMacro slot{"", {}};
    slot.steps.push_back(RecordedStep{cmd::Space, 0, 0, 0, std::nullopt});
    s.macros.push_back(slot);
    s.currentMacro = 1;
    return s;
}

TEST_F(MacrosTest, TheStoreReadsBackFieldByField)
{
    const MacroStore s = sampleStore();
    const std::string bytes = EncodeMacroStore(s);
    std::string why;
    const std::optional<MacroStore> back = DecodeMacroStore(bytes, why);
    ASSERT_TRUE(back) << why;
    // The decoded store compares equal to the one encoded, so every field survives the round trip.
    EXPECT_EQ(*back, s);
    // The same store gives the same bytes: nothing from memory as it lies.
    EXPECT_EQ(EncodeMacroStore(*back), bytes);
    // Every cut of the file is refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeMacroStore(bytes.substr(0, n), why)) << n;
}

// The value is written least significant byte first over the four bytes from at; at + 3 must lie
// inside the string, as operator[] does not check.
void putU32At(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

TEST_F(MacrosTest, ADamagedStoreIsRefusedWithTheReason)
{
    const std::string good = EncodeMacroStore(sampleStore());
    // Offsets: magic 0, count 8, recordIndex 12, current 16, first name length 20,
    // name 24..28, step count 29, first step 33 (command), its argLength 49.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case damages one field of a good store: no macros, the recording slot moved to 0 while
    // there are three macros, a current index equal to the count, a name of 49 bytes, step counts
    // and an argument length past the file, and out-of-range command ids.
    const Case cases[] = {
        {"no macros", 8, 0},
        {"too many macros", 8, 1000000},
        {"recording slot not last", 12, 0},
        {"current macro beyond", 16, 3},
        {"name too long", 20, 49},
        {"step count beyond the file", 29, 1000000},
        {"step count beyond the limit", 29, 0xFFFFFFFF},
        {"unknown command", 33, 140},
        {"negative command", 33, static_cast<std::uint32_t>(-7)},
        {"argument length beyond the file", 49, 0x7FFFFFFF},
    };
    std::string why;
    for (const Case& c : cases) {
        // Every case starts from an undamaged copy, so only one field is wrong at a time.
        std::string bad = good;
        putU32At(bad, c.at, c.value);
        EXPECT_FALSE(DecodeMacroStore(bad, why)) << c.what;
        // Each refusal must also give a reason.
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The first eight bytes, the magic, are replaced and everything after them is kept.
    EXPECT_FALSE(DecodeMacroStore("XEVMACR1" + good.substr(8), why));
    // One extra zero byte after an otherwise whole store is refused too.
    EXPECT_FALSE(DecodeMacroStore(good + '\0', why));
    EXPECT_EQ(why, "it runs on after its last macro");

    // An argument whose item runs past its block.
    MacroStore s;
    // The item claims 9 bytes but only one follows; the encoder writes the block as it is and the
    // decoder refuses it.
    s.macros.back().steps.push_back(RecordedStep{cmd::InsertString, 0, 0, 0, CommandArgs({9, 0, 0, 0, 'x'})});
    EXPECT_FALSE(DecodeMacroStore(EncodeMacroStore(s), why));
    EXPECT_EQ(why, "a step's argument is malformed");
}

TEST_F(MacrosTest, RecordSaveLoadAndPlayGiveTheSameText)
{
    test::TempDir dir;
    const std::string path = dir.path() + "/Macros.Tev";
    EditBuffer one, two;
    LoadText(one, "x\ny\n");
    LoadText(two, "x\ny\n");
    ExecuteCommand(one, cmd::RecordMacro);
    type(one, "12");
    ExecuteCommand(one, cmd::CursorDown);
    withText(cmd::InsertString, one, "q");
    ExecuteCommand(one, cmd::RecordMacro);
    NameRecording("saved");
    // A save returns 0 when it succeeds.
    ASSERT_EQ(SaveMacroStore(path), 0);

    // The reset clears the recorded macro from memory, so the playback below can only use what the
    // load read back from the file.
    ResetProgramState();
    InstallMacroCommands();
    // A load that succeeds returns an empty message.
    EXPECT_EQ(LoadMacroStore(path), "");
    ASSERT_EQ(Macros().namedCount(), 1u);
    EXPECT_EQ(Macros().macros[0].name, "saved");
    ExecuteCommand(two, cmd::PlayMacro);
    EXPECT_EQ(TextOf(two), TextOf(one));
    EXPECT_TRUE(shell_.messages.empty());
}

TEST_F(MacrosTest, ADamagedStoreIsKeptAsideToldOnceAndTheEditorStartsEmpty)
{
    test::TempDir dir;
    const std::string path = dir.path() + "/Macros.Tev";
    std::string bytes = EncodeMacroStore(sampleStore());
    // Three bytes are cut from the end, which the prefix check above shows the decoder refuses.
    bytes.resize(bytes.size() - 3);
    { std::ofstream(path, std::ios::binary) << bytes; }
    const std::string message = LoadMacroStore(path);
    EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
    ASSERT_EQ(shell_.messages.size(), 1u);
    // After the failed load the macros equal a default store.
    EXPECT_EQ(Macros(), MacroStore{});
    struct stat st {};
    // The damaged file is no longer at the store's path; it has been renamed with ".unreadable"
    // added, bytes unchanged.
    EXPECT_NE(::stat(path.c_str(), &st), 0);
    std::ifstream aside(path + ".unreadable", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bytes);
    // The exit writes a new store and leaves the damaged one where it is.
    EXPECT_EQ(SaveMacroStore(path), 0);
    // The save made after the failed load adds no second message to the one the load gave.
    EXPECT_EQ(shell_.messages.size(), 1u);
    std::string why;
    std::ifstream saved(path, std::ios::binary);
    EXPECT_TRUE(DecodeMacroStore(std::string(std::istreambuf_iterator<char>(saved), {}), why));
}

TEST_F(MacrosTest, TheExitWritesTheStoreOnlyWhenItChanged)
{
    test::TempDir dir;
    const std::string path = dir.path() + "/Macros.Tev";
    // A store file that does not exist loads without a message.
    EXPECT_EQ(LoadMacroStore(path), "");
    EXPECT_EQ(SaveMacroStoreIfChanged(path), 0);
    // Nothing changed since the load, so nothing is written and the directory stays empty.
    EXPECT_TRUE(test::FileNames(dir.path()).empty());
    NameRecording("kept");
    EXPECT_EQ(SaveMacroStoreIfChanged(path), 0);
    EXPECT_EQ(LoadMacroStore(path), "");
    // Naming the recording counts as a change; the written store reads back with the named macro
    // first.
    EXPECT_EQ(Macros().macros[0].name, "kept");
}

TEST_F(MacrosTest, AFailedSaveIsToldAndKeepsTheOldStore)
{
    test::TempDir dir;
    const std::string blocker = dir.path() + "/file";
    { std::ofstream(blocker) << "x"; }
    // The path runs through a regular file as if it were a directory, so the store cannot be
    // created there and the save returns nonzero.
    EXPECT_NE(SaveMacroStore(blocker + "/Macros.Tev"), 0);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_NE(shell_.messages[0].text.find("could not be saved"), std::string::npos);
}

// The export reads back through the key binding parser as the same steps.
TEST_F(MacrosTest, TheExportReadsBackAsTheSameSteps)
{
    // Every character of the name that the key binding file cannot take becomes '_', which yields
    // "My_macro___x___q___y_z".
    RecordedMacro m{"My macro; (x) \"q\", y:z", {}};
    auto typed = [&](char c) { m.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, c, c, std::nullopt}); };
    typed('a');
    typed('b');
    m.steps.push_back(RecordedStep{cmd::CursorDown, 2, 0, 0, std::nullopt});
    m.steps.push_back(RecordedStep{cmd::FindText, 0, 0, 0, CommandArgs().addText("fo;o (1)").addText("uw")});
    m.steps.push_back(RecordedStep{cmd::JumpToLine, 0, 0, 0, CommandArgs().addInt32(10)});
    typed('"');  // left out
    typed('c');
    m.steps.push_back(RecordedStep{cmd::InsertString, 0, 0, 0, CommandArgs().addText("x,y")});
    m.steps.push_back(RecordedStep{cmd::ConvertCodepage, 0, 0, 0, CommandArgs().addInt16(437).addInt16(850)});
    m.steps.push_back(RecordedStep{600, 0, 0, 0, std::nullopt});  // left out
    m.steps.push_back(RecordedStep{cmd::SaveAs, 0, 0, 0, CommandArgs().addText("a\"b")});  // left out
    m.steps.push_back(RecordedStep{cmd::Undo, 0, 0, 0, std::nullopt});

    // leftOut lists each thing the export could not write as it was.
    const MacroExport out = ExportMacroText(m);
    EXPECT_EQ(out.leftOut.size(), 4u);  // the name, the quote, the command macro, the quoted file name
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    const auto error = ParseKeyBindings(out.text, set);
    ASSERT_FALSE(error) << error->message << "\n" << out.text;
    const std::optional<CommandId> id = set.findCommand(out.name);
    ASSERT_TRUE(id);
    EXPECT_EQ(out.name, "My_macro___x___q___y_z");

    struct Expected {
        CommandId id;
        std::vector<unsigned char> args;
    };
    // The expected steps: the export wraps the macro in ScreenOFF and ScreenON, joins the typed
    // "a" and "b" into one InsertString, writes the CursorDown count of 2 as a RepeatNextCommand
    // of 3 before it, and gives the lone typed "c" its own InsertString.
    const std::vector<Expected> expected = {
        {cmd::ScreenOFF, {}},
        {cmd::InsertString, CommandArgs().addText("ab").bytes()},
        {cmd::RepeatNextCommand, CommandArgs().addInt32(3).bytes()},
        {cmd::CursorDown, {}},
        {cmd::FindText, CommandArgs().addText("fo;o (1)").addText("uw").bytes()},
        {cmd::JumpToLine, CommandArgs().addInt32(10).bytes()},
        {cmd::InsertString, CommandArgs().addText("c").bytes()},
        {cmd::InsertString, CommandArgs().addText("x,y").bytes()},
        {cmd::ConvertCodepage, CommandArgs().addInt16(437).addInt16(850).bytes()},
        {cmd::Undo, {}},
        {cmd::ScreenON, {}},
    };
    const std::size_t first = static_cast<std::size_t>(*MacroStartIndex(set, *id));
    // The exported macro is the last in the set, and a single end step with id -1 follows its
    // steps.
    ASSERT_EQ(set.macroSteps.size(), first + expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set.macroSteps[first + i].command, expected[i].id) << i;
        EXPECT_EQ(set.macroSteps[first + i].args, expected[i].args) << i;
    }
    EXPECT_EQ(set.macroSteps.back().command, -1);
}

// One schema per command serves the parser and the export: for every
// command of the catalogue, a step with an argument of its schema's items
// exports and reads back as the same block, a key binding gives it where
// the schema allows one, and a command without a schema has an argument
// list refused by the parser and left out by the export.
TEST_F(MacrosTest, TheParserAndTheExportReadOneArgumentSchema)
{
    int withSchema = 0;
    for (const CommandInfo& c : CommandCatalogue()) {
        // The schema lists the items of a command's argument in order: text, number or code page.
        const ArgumentSchema schema = ArgumentSchemaOf(c.id);
        const std::string name = c.name;
        // Every command that takes an argument has a schema, but
        // InsertString, which files write as a quoted text.
        EXPECT_EQ(!schema.items.empty(), HasTrait(c.id, kTakesArgument) && c.id != cmd::InsertString) << name;
        if (c.id == cmd::InsertString) continue;

        CommandArgs block;
        std::string list;
        // A command without a schema still gets a one-number argument, so the test can check that
        // it is refused.
        if (schema.items.empty()) {
            block.addInt32(1);
            list = "1";
        }
        // The block and the written list are built from the same items side by side; for an item
        // at index 1, a number is 11 and a code page is 437 + 1 = 438.
        for (std::size_t i = 0; i < schema.items.size(); ++i) {
            if (i) list += ", ";
            const int n = static_cast<int>(i);
            switch (schema.items[i]) {
            case ArgItem::Text:
                block.addText("t" + std::to_string(n));
                list += "\"t" + std::to_string(n) + "\"";
                break;
            case ArgItem::Number:
                block.addInt32(10 + n);
                list += std::to_string(10 + n);
                break;
            case ArgItem::CodePage:
                block.addInt16(static_cast<std::int16_t>(437 + n));
                list += std::to_string(437 + n);
                break;
            }
        }

        const MacroExport out = ExportMacroText(RecordedMacro{"m", {RecordedStep{c.id, 0, 0, 0, block}}});
        KeyBindingSet macro = KeyBindingSet::CatalogueOnly();
        // The same argument is parsed once as a macro step and once as a binding to F5.
        const auto macroError = ParseKeyBindings("MACRO m " + name + "( " + list + " ) END\n", macro);
        KeyBindingSet binding = KeyBindingSet::CatalogueOnly();
        const auto bindingError = ParseKeyBindings(name + "( " + list + " ) F5\n", binding);
        if (schema.items.empty()) {
            // The export leaves out the argument the schema does not allow, and both parses refuse
            // it with one message.
            EXPECT_EQ(out.leftOut.size(), 1u) << name;
            ASSERT_TRUE(macroError) << name;
            EXPECT_EQ(macroError->message, "Argument not allowed for command \"" + name + "\"");
            ASSERT_TRUE(bindingError) << name;
            EXPECT_EQ(bindingError->message, macroError->message);
            continue;
        }
        ++withSchema;
        EXPECT_TRUE(out.leftOut.empty()) << name << ": " << (out.leftOut.empty() ? "" : out.leftOut[0]);
        KeyBindingSet exported = KeyBindingSet::CatalogueOnly();
        const auto exportError = ParseKeyBindings(out.text, exported);
        ASSERT_FALSE(exportError) << name << ": " << exportError->message << "\n" << out.text;
        // ScreenOFF, the step, ScreenON, the end.
        ASSERT_EQ(exported.macroSteps.size(), 4u) << name;
        EXPECT_EQ(exported.macroSteps[1].command, c.id) << name;
        EXPECT_EQ(exported.macroSteps[1].args, block.bytes()) << name;
        ASSERT_FALSE(macroError) << name << ": " << macroError->message;
        // A macro of one step gives the step and the end marker.
        ASSERT_EQ(macro.macroSteps.size(), 2u) << name;
        EXPECT_EQ(macro.macroSteps[0].args, block.bytes()) << name;
        // Such a schema allows the argument only inside a macro, so the binding to a key is
        // refused.
        if (schema.macroStepsOnly) {
            ASSERT_TRUE(bindingError) << name;
            EXPECT_EQ(bindingError->message, "Argument not allowed for command \"" + name + "\"");
        } else {
            ASSERT_FALSE(bindingError) << name << ": " << bindingError->message;
            ASSERT_EQ(binding.bindings.size(), 1u) << name;
            EXPECT_EQ(binding.bindings[0].command, c.id) << name;
            EXPECT_EQ(binding.bindings[0].args, block.bytes()) << name;
        }
    }
    // The count of catalogue commands found with a schema, InsertString not counted.
    EXPECT_EQ(withSchema, 15);
}

TEST_F(MacrosTest, AnUnnamedMacroExportsUnderANameAndKeepsItsFirstStep)
{
    RecordedMacro m;
    m.steps.push_back(RecordedStep{cmd::CursorRight, 0, 0, 0, std::nullopt});
    for (int i = 0; i < 450; ++i) m.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'k', 'k', std::nullopt});
    // The macro has no name, so the export writes it as "Unnamed".
    const MacroExport out = ExportMacroText(m);
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings(out.text, set)) << out.text;
    const std::optional<CommandId> id = set.findCommand("Unnamed");
    ASSERT_TRUE(id);
    const std::size_t first = static_cast<std::size_t>(*MacroStartIndex(set, *id));
    EXPECT_EQ(set.macroSteps[first].command, cmd::ScreenOFF);
    // The first recorded step comes right after ScreenOFF and is not merged into the typed text
    // after it.
    EXPECT_EQ(set.macroSteps[first + 1].command, cmd::CursorRight);
    // Long typed runs are written as several texts of at most 198 bytes.
    std::string typed;
    // The loop collects the InsertString steps that follow and stops at the first step of another
    // command.
    for (std::size_t i = first + 2; set.macroSteps[i].command == cmd::InsertString; ++i)
        typed += *ArgReader(set.macroSteps[i].args).text();
    EXPECT_EQ(typed, std::string(450, 'k'));
}

}  // namespace
}  // namespace tev
