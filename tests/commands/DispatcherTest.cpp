/*
 * Exercises the command dispatcher through ExecuteCommand and RunCommand: which ids it knows, and
 * the gates it applies before a handler runs, such as read-only mode, printing, the viewer slot,
 * and a missing or malformed argument. It also covers how a request's argument block reaches a
 * handler, and what the recorder gets. It checks how repetition and the RepeatMerger run commands,
 * and how each command's changes reach the window through a RecordingHost. Read-only mode and the
 * terminate request are program-wide values, so the fixture resets them around every test. Each
 * test that swaps a handler with SetCommandHandler puts the original back at its end.
 */
#include <gtest/gtest.h>

#include <thread>

#include <set>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BlockMarking.h"
#include "commands/CommandArgs.h"
#include "commands/CommandTraits.h"
#include "commands/Dispatcher.h"
#include "commands/RepeatMerger.h"
#include "tests/commands/CommandRunner.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingHost.h"

namespace tev::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Builds the byte block of an argument holding one text; it is used both to send an argument and
// to compare what the recorder kept.
Bytes textArgument(const std::string& text)
{
    return CommandArgs().addText(text).bytes();
}

class DispatcherTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps a test that sets gProgram.ReadOnlyMode or TerminateRequested()
    // from reaching the next test.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Ten lines "line1" .. "line10".
    static std::string tenLines()
    {
        std::string s;
        // The last line gets no line feed, so the text has ten lines rather than ten plus an empty
        // eleventh.
        for (int i = 1; i <= 10; ++i) s += "line" + std::to_string(i) + (i < 10 ? "\n" : "");
        return s;
    }
};

// Stands in for the command recorder. It keeps each step's id, count, key code and character, and
// fills in the argument of the newest step when the dispatcher records one after it.
class FakeRecorder : public CommandRecorder {
public:
    struct Step {
        CommandId id;
        std::int32_t count, keyCode, character;
        Bytes argument;
    };
    // isRecording reports this flag, which starts true.
    bool on = true;
    std::vector<Step> steps;

    bool isRecording() const override { return on; }
    void recordStep(const CommandRequest& r) override
    {
        // The argument starts empty because it arrives in a separate recordArgument call for this
        // same step.
        steps.push_back({r.id, r.count, r.args.keyCode, r.args.character, {}});
    }
    // Writes into the newest step, so recordStep must have come first; back() on an empty vector
    // is undefined behaviour.
    void recordArgument(const CommandArgs& a) override { steps.back().argument = a.bytes(); }
    // Called when a step already recorded is taken back, as when its argument dialog is cancelled
    // in RecorderGetsStepsAndArguments.
    void dropLastStep() override { steps.pop_back(); }
};

TEST_F(DispatcherTest, UnusedIdsDoNothing)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "abc");
    b.host = &host;
    // Each of these ids must answer Unknown without a single call reaching the host; the text
    // check after the loop shows none of them changed anything.
    for (CommandId id : {104, 105, 106, 111, 138, -2}) {
        EXPECT_EQ(ExecuteCommand(b, id), CommandStatus::Unknown) << id;
        EXPECT_TRUE(host.calls.empty()) << id;
    }
    EXPECT_EQ(TextOf(b), "abc");
}

// Runs every command of the catalogue, and typing, on a document with a
// block and something to undo; the text must stay as it is after each.
void runEverythingKeepingText(EditBuffer& b, const std::string& why, unsigned onlyWithTrait = 0)
{
    // Compared after each command, so the first command that alters the text fails with the mode
    // and the id named.
    const std::string before = TextOf(b);
    b.block.begin.pos = 2;
    b.block.begin.line = 1;
    b.block.begin.column = 3;
    b.block.end.pos = 8;
    b.block.end.line = 1;
    b.block.end.column = 9;
    // Two ids run in addition to the catalogue's own.
    std::vector<CommandId> ids{cmd::ClearBlockAlias, cmd::TypedCharacter};
    for (const CommandInfo& c : CommandCatalogue()) ids.push_back(c.id);
    for (const CommandId id : ids) {
        // With a trait given, only commands carrying it run; 0 runs every command.
        if (onlyWithTrait && !HasTrait(id, static_cast<CommandTrait>(onlyWithTrait))) continue;
        // Every command gets a text argument and the character 'x', so none is stopped merely for
        // want of input; any that got past the gate would change the text.
        const CommandArgs inserted(textArgument("inserted"));
        ExecuteCommand(b, CommandRequest{id, 0, RequestArgs{'x', 'x', &inserted}});
        ASSERT_EQ(TextOf(b), before) << why << ": command " << id;
    }
}

TEST_F(DispatcherTest, ReadOnlyModeRefusesEveryTextChange)
{
    // The same check runs in text mode and in hexadecimal mode, each on a fresh buffer.
    for (const bool hex : {false, true}) {
        EditBuffer b;
        LoadText(b, "alpha beta\n  gamma\r\ndelta");
        ExecuteCommand(b, TypedCharacterRequest('q', 'q'));  // something to undo
        if (hex) ExecuteCommand(b, cmd::HexEdit);
        // Set only after the typing and the HexEdit switch, so those two still ran.
        gProgram.ReadOnlyMode = 1;
        runEverythingKeepingText(b, hex ? "hex" : "text");
    }
}

// A print reads its own copy of the text: typing and editing go on while
// it runs; the block, clipboard, file and macro commands are refused.
TEST_F(DispatcherTest, PrintingRefusesBulkChangesAndKeepsTyping)
{
    EditBuffer b;
    LoadText(b, "alpha beta\n  gamma\r\ndelta");
    ExecuteCommand(b, TypedCharacterRequest('q', 'q'));
    b.busy.printing = 1;
    // Each of these must carry kRefusedPrinting, because the run below only tries commands with
    // that trait; a command that lost the trait would be skipped there.
    for (CommandId id : {cmd::CopyBlock, cmd::MoveBlock, cmd::ClearBlock, cmd::ReplaceText, cmd::CutBlockToClipbrd,
                         cmd::PasteBlockFromClipbrd, cmd::RecordMacro, cmd::PlayMacro, cmd::ReadBlock, cmd::WriteBlock,
                         cmd::SaveAs, cmd::InsertString, cmd::ConvertCodepage})
        EXPECT_TRUE(HasTrait(id, kRefusedPrinting)) << id;
    runEverythingKeepingText(b, "printing", kRefusedPrinting);
    const std::string before = TextOf(b);
    // Typing still changes the text while printing, and Undo takes that typing back.
    EXPECT_EQ(ExecuteCommand(b, TypedCharacterRequest('z', 'z')), CommandStatus::Done);
    EXPECT_NE(TextOf(b), before);
    EXPECT_EQ(ExecuteCommand(b, cmd::Undo), CommandStatus::Done);
    EXPECT_EQ(TextOf(b), before);
}

TEST_F(DispatcherTest, ViewerRunsOnlyMotion)
{
    const std::set<CommandId> allowed{cmd::CursorDown,     cmd::CursorUp,       cmd::CursorRight,  cmd::CursorLeft,
                                      cmd::CursorStartOfLine, cmd::CursorEndOfLine, cmd::CursorPageDown, cmd::CursorPageUp,
                                      cmd::CursorDocStart, cmd::CursorDocEnd,   cmd::Quit};
    EditBuffer b;
    LoadText(b, "abc\ndef");
    // kViewerSlot makes the buffer a viewer: every catalogue command outside allowed must answer
    // RefusedViewer, while the allowed ones may answer anything else.
    b.slot = kViewerSlot;
    for (const CommandInfo& c : CommandCatalogue()) {
        const CommandStatus s = ExecuteCommand(b, c.id);
        if (allowed.count(c.id)) EXPECT_NE(s, CommandStatus::RefusedViewer) << c.name;
        else EXPECT_EQ(s, CommandStatus::RefusedViewer) << c.name;
    }
    // Typing is refused as well, and the text after all of it is unchanged.
    EXPECT_EQ(ExecuteCommand(b, TypedCharacterRequest('x', 'x')), CommandStatus::RefusedViewer);
    EXPECT_EQ(TextOf(b), "abc\ndef");
}

TEST_F(DispatcherTest, AvailabilityIsReported)
{
    for (CommandId id : {cmd::CursorDown, cmd::MarkWordLeft, cmd::TypedCharacter, cmd::Undo, cmd::ClearBlockAlias, cmd::InsertString})
        EXPECT_TRUE(IsCommandAvailable(id)) << id;
    // These ids exist but report unavailable, as do 104 and 500.
    for (CommandId id : {CommandId{cmd::FindText}, CommandId{cmd::Print}, CommandId{cmd::SaveText}, CommandId{cmd::PlayMacro}, 104, 500})
        EXPECT_FALSE(IsCommandAvailable(id)) << id;
    // The Mark commands share one handler form; none is left out.
    for (const CommandInfo& c : CommandCatalogue()) {
        // Every command with kMarkCommand must be available.
        if (!HasTrait(c.id, kMarkCommand)) continue;
        EXPECT_TRUE(IsCommandAvailable(c.id)) << c.name;
    }

    EditBuffer b;
    RecordingHost host;
    LoadText(b, "abc");
    b.host = &host;
    // A command not built yet asks for no argument and says so.
    EXPECT_EQ(ExecuteCommand(b, cmd::FindText), CommandStatus::NotAvailable);
    EXPECT_EQ(host.count("askCommandArgument"), 0);
    // 500 answers NotAvailable, not Unknown as 104 does in UnusedIdsDoNothing.
    EXPECT_EQ(ExecuteCommand(b, 500), CommandStatus::NotAvailable);

    CommandId ran = 0;
    // Once a binding macro runner is set, 503 becomes available and runs through it, with the
    // runner receiving the id.
    SetBindingMacroRunner([&](EditBuffer&, CommandId id) {
        ran = id;
        return CommandStatus::Done;
    });
    EXPECT_TRUE(IsCommandAvailable(503));
    EXPECT_EQ(ExecuteCommand(b, 503), CommandStatus::Done);
    EXPECT_EQ(ran, 503);
}

TEST_F(DispatcherTest, IdTwentyClearsTheBlock)
{
    EditBuffer b;
    // With the persistent setting the block bc is marked; ClearBlockAlias deletes its text and
    // leaves both ends of the block at the same place.
    Prepare(b, "persistent", "a[bc]|d", 0);
    EXPECT_EQ(ExecuteCommand(b, cmd::ClearBlockAlias), CommandStatus::Done);
    EXPECT_EQ(Marked(b), "a[]|d");
}

TEST_F(DispatcherTest, TypedCharacterIsAByte)
{
    EditBuffer b;
    LoadText(b, "");
    EXPECT_EQ(ExecuteCommand(b, TypedCharacterRequest(-23)), CommandStatus::Done);  // a signed 0xE9
    // 300 does not fit in a byte, so it is refused and the text holds only the 0xE9.
    EXPECT_EQ(ExecuteCommand(b, TypedCharacterRequest(300)), CommandStatus::RefusedBadArgument);
    EXPECT_EQ(TextOf(b), "\xE9");
}

// A request's block serves that request alone: a command that takes no
// argument drops it, and the next request without one has none.
TEST_F(DispatcherTest, RequestArgumentServesItsCommandOnly)
{
    EditBuffer b;
    LoadText(b, "ab");
    // CursorRight takes no argument: it runs, and the block sent with it is dropped, so the
    // InsertString after it finds none.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::CursorRight, CommandArgs(textArgument("x")))), CommandStatus::Done);
    EXPECT_EQ(ExecuteCommand(b, cmd::InsertString), CommandStatus::RefusedNoArgument);
    EXPECT_EQ(TextOf(b), "ab");

    // The cursor stayed after a, so y goes between a and b; the following bare InsertString is
    // refused again.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::InsertString, CommandArgs(textArgument("y")))), CommandStatus::Done);
    EXPECT_EQ(ExecuteCommand(b, cmd::InsertString), CommandStatus::RefusedNoArgument);
    EXPECT_EQ(TextOf(b), "ayb");
}

TEST_F(DispatcherTest, RequestArgumentComesBeforeThePlayedOne)
{
    EditBuffer b;
    LoadText(b, "");
    // During macro playback, a command without a request argument takes one from the playback
    // source, but a request's own argument wins over it.
    b.busy.macroPlayback = 1;
    SetPlaybackArgumentSource([](CommandId) { return CommandArgs().addText("played"); });
    ExecuteCommand(b, ArgumentRequest(cmd::InsertString, CommandArgs(textArgument("key"))));
    EXPECT_EQ(TextOf(b), "key");
    ExecuteCommand(b, ArgumentRequest(cmd::InsertString, CommandArgs(textArgument("step"))));
    EXPECT_EQ(TextOf(b), "keystep");
    // No request argument here, so the played text is used.
    ExecuteCommand(b, cmd::InsertString);
    EXPECT_EQ(TextOf(b), "keystepplayed");
}

TEST_F(DispatcherTest, MalformedArgumentRefusesTheCommand)
{
    EditBuffer b;
    LoadText(b, "ab");
    // Four malformed blocks; each must be refused before InsertString changes anything.
    const std::vector<Bytes> bad{{9, 0, 0, 0, 'x', 0}, {2, 0, 0, 0, 'x', 'y'}, {0xFF, 0xFF, 0xFF, 0xFF}, {1, 0}};
    for (const Bytes& block : bad) {
        EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::InsertString, CommandArgs(block))), CommandStatus::RefusedBadArgument);
    }
    // A text where a number belongs.
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::RepeatNextCommand, CommandArgs(textArgument("5")))),
              CommandStatus::RefusedBadArgument);
    // The text argument was refused, so the repeat count keeps its value of 1.
    EXPECT_EQ(b.repeatCount, 1);
    EXPECT_EQ(TextOf(b), "ab");
}

TEST_F(DispatcherTest, DialogSuppliesAMissingArgument)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "");
    b.host = &host;
    // With dialogAnswers empty, the host's dialog counts as cancelled.
    EXPECT_EQ(ExecuteCommand(b, cmd::RepeatNextCommand), CommandStatus::RefusedNoArgument);  // cancelled
    EXPECT_EQ(host.count("askCommandArgument 119"), 1);
    // The next dialog answers with the number 3, which becomes the repeat count.
    host.dialogAnswers.push_back(CommandArgs().addInt32(3).bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::RepeatNextCommand), CommandStatus::Done);
    EXPECT_EQ(b.repeatCount, 3);
    // InsertString has no dialog.
    host.clear();
    // A bare request through RunCommand: InsertString is refused without the host being asked.
    EXPECT_EQ(RunCommand(b, CommandRequest{cmd::InsertString}), CommandStatus::RefusedNoArgument);
    EXPECT_EQ(host.count("askCommandArgument"), 0);
}

// The dialog is asked before the command runs, with the document's lock
// let go: another thread (a worker, the painting of another window) takes
// the lock while the dialog is open. A read-only document refuses before
// any dialog shows.
TEST_F(DispatcherTest, TheDialogIsAskedWithoutTheDocumentsLock)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "");
    b.host = &host;
    bool lockedElsewhere = false;
    // The host runs whileAsking while its dialog is open; a second thread tries the lock there and
    // records whether it got it. It can only get it if the dispatcher has let the lock go.
    host.whileAsking = [&] {
        std::thread other([&] {
            lockedElsewhere = b.lock.try_lock();
            if (lockedElsewhere) b.lock.unlock();
        });
        other.join();
    };
    host.dialogAnswers.push_back(CommandArgs().addInt32(3).bytes());
    EXPECT_EQ(ExecuteCommand(b, cmd::RepeatNextCommand), CommandStatus::Done);
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_EQ(b.repeatCount, 3);
    lockedElsewhere = false;
    // A cancelled dialog also leaves the lock free while it is open.
    EXPECT_EQ(RunCommand(b, CommandRequest{cmd::RepeatNextCommand}), CommandStatus::RefusedNoArgument);  // cancelled
    EXPECT_TRUE(lockedElsewhere);
    host.clear();
    // The read-only check comes first, so ReplaceText asks no dialog at all.
    b.readOnly = true;
    EXPECT_EQ(ExecuteCommand(b, cmd::ReplaceText), CommandStatus::RefusedReadOnly);
    EXPECT_EQ(host.count("askCommandArgument"), 0);
}

TEST_F(DispatcherTest, RecorderGetsStepsAndArguments)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "");
    b.host = &host;
    FakeRecorder rec;
    // The recorder is set for the whole program; every ExecuteCommand below reports to it.
    SetCommandRecorder(&rec);

    ExecuteCommand(b, TypedCharacterRequest('A', 0x41));
    ExecuteCommand(b, ArgumentRequest(cmd::InsertString, CommandArgs(textArgument("xy"))));
    ExecuteCommand(b, cmd::RepeatNextCommand);  // dialog cancelled: taken back
    // Two steps remain, the typed A and InsertString; the cancelled RepeatNextCommand was recorded
    // and then dropped.
    ASSERT_EQ(rec.steps.size(), 2u);
    EXPECT_EQ(rec.steps[0].id, cmd::TypedCharacter);
    EXPECT_EQ(rec.steps[0].keyCode, 0x41);
    EXPECT_EQ(rec.steps[0].character, 'A');
    EXPECT_EQ(rec.steps[1].id, cmd::InsertString);
    EXPECT_EQ(rec.steps[1].argument, textArgument("xy"));

    // A repetition is recorded as what the user asked for: one step.
    host.dialogAnswers.push_back(CommandArgs().addInt32(4).bytes());
    // RepeatNextCommand with 4 becomes step 2 with its argument, and Space becomes step 3 once,
    // even though it inserts four spaces after "Axy".
    ExecuteCommand(b, cmd::RepeatNextCommand);
    ExecuteCommand(b, cmd::Space);
    EXPECT_EQ(rec.steps.size(), 4u);
    EXPECT_EQ(rec.steps[2].argument, CommandArgs().addInt32(4).bytes());
    EXPECT_EQ(TextOf(b), "Axy    ");

    // Nothing is recorded while a key binding file macro runs.
    b.busy.bindingMacros = 1;
    ExecuteCommand(b, cmd::Space);
    EXPECT_EQ(rec.steps.size(), 4u);
}

TEST_F(DispatcherTest, RepetitionPaintsOnceAtTheEnd)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, tenLines());
    b.view.rows = 3;
    b.host = &host;
    // The repeat count comes from the request's argument; the next command runs five times.
    ExecuteCommand(b, ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(5)));
    host.clear();
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(b.cursor.line, 6);
    EXPECT_EQ(b.view.topLine, 4);
    EXPECT_EQ(host.count("repaintAll"), 1);
    EXPECT_EQ(host.count("scrollRowImage"), 0);
    EXPECT_EQ(host.count("refreshCaret"), 1);
    EXPECT_EQ(b.view.screenOff, 0);
}

// A change the store refuses fails the command that asked for it: the
// status says so, the buffer says why, and the window hears of it once.
TEST_F(DispatcherTest, RefusedChangeFailsTheCommand)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "abc");
    b.host = &host;
    int runs = 0;
    const CommandHandler original = CommandRowOf(cmd::CenterLine)->handler;
    SetCommandHandler(cmd::CenterLine, [&runs](EditBuffer& buffer, const CommandCall&) {
        ++runs;
        // More than the text can hold; the store refuses before it reads a byte.
        InsertText(buffer, 1, "x", kMaxTextLength, 1);
        // It still returns Done; the dispatcher turns the result into Failed because the store
        // refused.
        return CommandStatus::Done;
    });
    EXPECT_EQ(ExecuteCommand(b, cmd::CenterLine), CommandStatus::Failed);
    EXPECT_STREQ(StatusText(CommandStatus::Failed), "failed");
    EXPECT_NE(b.refusal.find("beyond what the editor can hold"), std::string::npos) << b.refusal;
    EXPECT_EQ(host.count("reportError The text would grow beyond"), 1);
    EXPECT_EQ(TextOf(b), "abc");

    // The next command starts without it.
    EXPECT_EQ(ExecuteCommand(b, cmd::CursorRight), CommandStatus::Done);
    EXPECT_TRUE(b.refusal.empty());
    // Still 1: the earlier report is not sent again.
    EXPECT_EQ(host.count("reportError"), 1);

    // A repetition stops at the first failure.
    ExecuteCommand(b, ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(5)));
    EXPECT_EQ(ExecuteCommand(b, cmd::CenterLine), CommandStatus::Failed);
    EXPECT_EQ(runs, 2);
    SetCommandHandler(cmd::CenterLine, original);
    // b was declared before host and so outlives it; the pointer is cleared before host goes out
    // of scope.
    b.host = nullptr;
}

TEST_F(DispatcherTest, TerminateRequestRunsTheCommandOnce)
{
    EditBuffer b;
    LoadText(b, "");
    // With a repeat count of 4 and termination requested, Space runs once: one space, not four.
    b.repeatCount = 4;
    TerminateRequested() = true;
    ExecuteCommand(b, cmd::Space);
    EXPECT_EQ(TextOf(b), " ");
}

TEST_F(DispatcherTest, MergedRepeatsMoveWithOneRepaintDecision)
{
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\n";
    EditBuffer b;
    RecordingHost host;
    LoadText(b, text);
    b.view.rows = 5;
    b.host = &host;
    RepeatMerger merger;
    // hold runs nothing yet: it keeps each CursorDown and returns true while it holds them.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(merger.hold(b, cmd::CursorDown));
    EXPECT_EQ(merger.heldCount(), 10);
    EXPECT_EQ(b.cursor.line, 1);  // nothing ran yet
    EXPECT_TRUE(host.calls.empty());
    merger.flush();
    EXPECT_EQ(b.cursor.line, 11);
    EXPECT_EQ(b.view.topLine, 7);
    EXPECT_EQ(host.count("scrollRowImage"), 1);
    EXPECT_EQ(host.count("scrollRowImage 6"), 1);
    EXPECT_EQ(host.count("refreshCaret"), 1);
    EXPECT_EQ(host.count("refreshScrollBars"), 1);
    EXPECT_FALSE(merger.holding());
}

TEST_F(DispatcherTest, MergerKeepsTheOrderOfCommands)
{
    EditBuffer b;
    LoadText(b, "abc\nabc\nabc\nabc");
    RepeatMerger merger;
    EXPECT_TRUE(merger.hold(b, cmd::CursorDown));
    EXPECT_TRUE(merger.hold(b, cmd::CursorDown));
    // Another command runs what is held first.
    EXPECT_FALSE(merger.hold(b, cmd::CursorRight));
    // 1 + 2 = 3: the held moves ran before hold returned.
    EXPECT_EQ(b.cursor.line, 3);
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_TRUE(merger.hold(b, cmd::CursorUp));
    EXPECT_TRUE(merger.hold(b, cmd::CursorDown));  // a different key: CursorUp runs first
    EXPECT_EQ(b.cursor.line, 2);
    merger.flush();
    EXPECT_EQ(b.cursor.line, 3);
    EXPECT_EQ(b.cursor.column, 2);
    // MarkDown merges too and marks all the lines at once.
    EXPECT_TRUE(merger.hold(b, cmd::MarkUp));
    EXPECT_TRUE(merger.hold(b, cmd::MarkUp));
    merger.flush();
    EXPECT_EQ(Marked(b), "a[|bc\nabc\na]bc\nabc");
}

TEST_F(DispatcherTest, ColumnIsKeptInViewSideways)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, std::string(30, 'x') + "\nab");
    b.view.columns = 10;
    b.host = &host;
    ExecuteCommand(b, cmd::CursorEndOfLine);
    EXPECT_EQ(b.cursor.column, 31);
    // The line end of 30 characters is column 31; the left column becomes 21, so that 21 plus the
    // 10 columns reaches 31.
    EXPECT_EQ(b.view.leftColumn, 21);
    EXPECT_EQ(host.count("scrollColumnImage 21"), 1);
    // The horizontal bar hears of it.
    EXPECT_EQ(host.count("refreshScrollBars"), 1);
    ExecuteCommand(b, cmd::CursorStartOfLine);
    EXPECT_EQ(b.view.leftColumn, 0);
    EXPECT_EQ(host.count("refreshScrollBars"), 2);
}

TEST_F(DispatcherTest, ErrorTextOfTheCursorLine)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "a\nb\nc");
    b.host = &host;
    b.errorMarks = {{2, "first"}, {2, "second"}};
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(host.count("showStatusMessage first"), 1);
    EXPECT_EQ(host.count("showStatusMessage second"), 1);
    EXPECT_EQ(b.errorShown, 1);
    host.clear();
    // Leaving the marked line clears the message once.
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(host.count("clearStatusMessage"), 1);
    EXPECT_EQ(b.errorShown, 0);
    host.clear();
    ExecuteCommand(b, cmd::CursorDown);
    EXPECT_EQ(host.count("clearStatusMessage"), 0);
}

TEST_F(DispatcherTest, RefreshesThroughTheHost)
{
    EditBuffer b;
    RecordingHost host;
    LoadText(b, "abc\ndef");
    b.host = &host;
    ExecuteCommand(b, cmd::CursorRight);
    EXPECT_EQ(host.count("refreshCaret"), 1);
    EXPECT_EQ(host.count("refreshStatus"), 1);
    EXPECT_EQ(host.count("refreshMenus"), 1);
    EXPECT_EQ(host.count("refreshScrollBars"), 0);  // neither line count nor top line changed
    host.clear();
    // NewLine adds a line, so the scroll bars are refreshed and lines are repainted.
    ExecuteCommand(b, cmd::NewLine);
    EXPECT_EQ(host.count("refreshScrollBars"), 1);
    EXPECT_GE(host.count("repaintLines"), 1);
    host.clear();
    ExecuteCommand(b, cmd::CursorDocEnd);  // asks for the whole window
    EXPECT_EQ(host.count("repaintAll"), 1);

    // Painting switched off: nothing reaches the window.
    host.clear();
    // With screenOff set, typing and a jump to the start send no repaint or refresh, and no
    // whole-window repaint is left pending in b.repaint.
    b.view.screenOff = 1;
    ExecuteCommand(b, TypedCharacterRequest('x', 'x'));
    ExecuteCommand(b, cmd::CursorDocStart);
    EXPECT_EQ(host.count("repaint"), 0);
    EXPECT_EQ(host.count("refresh"), 0);
    EXPECT_FALSE(b.repaint.whole);
}

// Commands record what changed; the window hears of it in one update at the
// end of the command, whatever the command did on its way.
TEST_F(DispatcherTest, EachCommandReachesTheWindowOnce)
{
    std::string text;
    // Line i holds i x characters, so the lower lines are wide enough to scroll sideways in ten
    // columns.
    for (int i = 0; i < 40; ++i) text += std::string(static_cast<std::size_t>(i), 'x') + "\n";
    EditBuffer b;
    RecordingHost host;
    LoadText(b, text);
    b.view.rows = 5;
    b.view.columns = 10;
    b.host = &host;
    const CommandRequest steps[] = {
        CommandRequest{cmd::CursorDown, 8},   // scrolls by rows
        CommandRequest{cmd::CursorEndOfLine},  // scrolls sideways
        CommandRequest{cmd::NewLine},          // a change of lines
        CommandRequest{cmd::Undo},
        CommandRequest{cmd::CursorDocEnd},     // the whole window
        TypedCharacterRequest('y', 'y'),
        CommandRequest{cmd::DeleteLine},
    };
    for (const CommandRequest& step : steps) {
        host.clear();
        // updates counts window updates; each step must give exactly one and leave no repaint
        // request behind.
        host.updates = 0;
        ExecuteCommand(b, step);
        EXPECT_EQ(host.updates, 1) << step.id;
        EXPECT_FALSE(b.repaint.any()) << step.id;
    }
    b.host = nullptr;
}

TEST_F(DispatcherTest, HexEditEntersAndLeaves)
{
    EditBuffer b;
    LoadText(b, "0123456789abcdefghij\nxyz");
    b.view.leftColumn = 5;
    b.view.columns = 4;
    // Byte 18 is the i of the first line.
    GotoPosition(b, 18, false, true);
    EXPECT_EQ(ExecuteCommand(b, cmd::HexEdit), CommandStatus::Done);
    EXPECT_EQ(b.hexMode, 1);
    // The hex row holding byte 18 starts at 16, and hex mode sets the left column to 0.
    EXPECT_EQ(b.hex.top, 16);
    EXPECT_EQ(b.view.leftColumn, 0);
    ExecuteCommand(b, cmd::CursorRight);
    ExecuteCommand(b, cmd::CursorRight);
    ExecuteCommand(b, cmd::CursorRight);  // onto "x": line 2
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.cursor.lineStart, 21);
    ExecuteCommand(b, cmd::CursorLeft);
    EXPECT_EQ(b.cursor.line, 1);
    EXPECT_EQ(b.cursor.lineStart, 0);
    EXPECT_EQ(ExecuteCommand(b, cmd::HexEdit), CommandStatus::Done);
    EXPECT_EQ(b.hexMode, 0);
    EXPECT_EQ(b.cursor.pos, 20);
    EXPECT_EQ(b.cursor.column, 21);
    EXPECT_GE(b.view.leftColumn, 17);  // the column is in view again
}

}  // namespace
}  // namespace tev::test

namespace tev {
namespace {

TEST(CommandHandlerTest, RegisteredHandlerRunsAfterTheGatingWithItsArgument)
{
    SetBuiltInDefaults();
    EditBuffer b;
    const CommandHandler original = CommandRowOf(cmd::JumpToPos)->handler;
    // Availability follows the handler: with none set, JumpToPos reports unavailable.
    SetCommandHandler(cmd::JumpToPos, nullptr);
    EXPECT_FALSE(IsCommandAvailable(cmd::JumpToPos));
    std::vector<std::int32_t> seen;
    SetCommandHandler(cmd::JumpToPos, [&](EditBuffer&, const CommandCall& c) {
        ArgReader r(*c.argument);
        // Takes the first number of the argument, or -99 when there is none.
        seen.push_back(r.int32().value_or(-99));
        return CommandStatus::Done;
    });
    EXPECT_TRUE(IsCommandAvailable(cmd::JumpToPos));
    EXPECT_EQ(ExecuteCommand(b, ArgumentRequest(cmd::JumpToPos, CommandArgs().addInt32(42))), CommandStatus::Done);
    EXPECT_EQ(seen, std::vector<std::int32_t>{42});
    // No argument and no dialog: refused before the handler.
    EXPECT_EQ(ExecuteCommand(b, cmd::JumpToPos), CommandStatus::RefusedNoArgument);
    EXPECT_EQ(seen.size(), 1u);
    // Removing the handler again makes the command unavailable.
    SetCommandHandler(cmd::JumpToPos, nullptr);
    EXPECT_FALSE(IsCommandAvailable(cmd::JumpToPos));
    SetCommandHandler(cmd::JumpToPos, original);
}

TEST(CommandHandlerTest, TheRowsHandlerDecidesAvailability)
{
    SetBuiltInDefaults();
    EditBuffer b;
    test::LoadText(b, "abc");
    // The handler is set through one id and seen through another where two
    // ids share a row; engine commands lose and regain theirs like others.
    struct Case {
        CommandId set;
        CommandId seen;
    };
    // ClearBlock and ClearBlockAlias share a row, so a handler set through either id is seen
    // through the other.
    for (const Case c : {Case{cmd::JumpToPos, cmd::JumpToPos}, Case{cmd::Undo, cmd::Undo},
                         Case{cmd::MarkWordLeft, cmd::MarkWordLeft}, Case{cmd::ClearBlock, cmd::ClearBlockAlias},
                         Case{cmd::ClearBlockAlias, cmd::ClearBlock}}) {
        const CommandHandler original = CommandRowOf(c.set)->handler;
        SetCommandHandler(c.set, nullptr);
        EXPECT_FALSE(IsCommandAvailable(c.seen)) << c.seen;
        EXPECT_EQ(ExecuteCommand(b, c.seen), CommandStatus::NotAvailable) << c.seen;

        std::vector<CommandCall> calls;
        SetCommandHandler(c.set, [&](EditBuffer&, const CommandCall& call) {
            calls.push_back(call);
            return CommandStatus::Done;
        });
        EXPECT_TRUE(IsCommandAvailable(c.seen)) << c.seen;
        const CommandArgs five = CommandArgs().addInt32(5);
        // The handler gets count 3 and character 7 as given, and the argument only if the command
        // carries kTakesArgument.
        EXPECT_EQ(ExecuteCommand(b, CommandRequest{c.seen, 3, RequestArgs{7, 0, &five}}), CommandStatus::Done) << c.seen;
        ASSERT_EQ(calls.size(), 1u) << c.seen;
        EXPECT_EQ(calls[0].count, 3);
        EXPECT_EQ(calls[0].character, 7);
        EXPECT_EQ(calls[0].argument != nullptr, HasTrait(c.seen, kTakesArgument)) << c.seen;

        SetCommandHandler(c.set, original);
        // After the original is restored, availability is again whether the original handler
        // exists.
        EXPECT_EQ(IsCommandAvailable(c.seen), static_cast<bool>(original)) << c.seen;
    }
    EXPECT_EQ(TextOf(b), "abc");

    // Ids without a row take no handler.
    for (CommandId id : {104, 138, -2}) {
        // The handler goes nowhere: each id stays unavailable and answers Unknown.
        SetCommandHandler(id, [](EditBuffer&, const CommandCall&) { return CommandStatus::Done; });
        EXPECT_FALSE(IsCommandAvailable(id)) << id;
        EXPECT_EQ(ExecuteCommand(b, id), CommandStatus::Unknown) << id;
    }
}

}  // namespace
}  // namespace tev

namespace tev {
namespace {

TEST(ScreenUpdatesTest, ScreenOffHoldsPaintingUntilAsManyScreenOn)
{
    SetBuiltInDefaults();
    EditBuffer b;
    test::RecordingHost host;
    b.host = &host;
    // Two ScreenOFF need two ScreenON before painting comes back.
    ExecuteCommand(b, cmd::ScreenOFF);
    ExecuteCommand(b, cmd::ScreenOFF);
    host.clear();
    ExecuteCommand(b, TypedCharacterRequest('a', 'a'));
    // Scrolling and Undo called outside the dispatcher also paint nothing while the screen is off.
    ScrollColumns(b, 5, true);
    ScrollLines(b, 1, true);
    Undo(b);
    ExecuteCommand(b, cmd::ScreenON);
    for (const std::string& call : host.calls) {
        // The modified mark may still reach the window list; nothing paints.
        EXPECT_TRUE(call.rfind("repaint", 0) != 0 && call.rfind("scroll", 0) != 0 && call.rfind("refresh", 0) != 0) << call;
    }
    // Undo took the typed a back.
    EXPECT_EQ(TextOf(b), "");
    ExecuteCommand(b, cmd::ScreenON);
    // The second ScreenON paints the whole window once.
    EXPECT_EQ(host.count("repaintAll"), 1);
    ExecuteCommand(b, cmd::ScreenON);  // one too many changes nothing
    EXPECT_EQ(b.view.screenOff, 0);
    // b outlives host, so the pointer is cleared first.
    b.host = nullptr;
}

}  // namespace
}  // namespace tev
