// Repetitions, command macros and playbacks as workers of their document:
// the main thread stays free, Esc stops them between steps, each run keeps
// its own steps, and its result is one undo step with one repaint.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandArgs.h"
#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "keys/BindingMacroRunner.h"
#include "keys/KeyBindings.h"
#include "keys/Macros.h"
#include "platform/ProgramReset.h"
#include "settings/Settings.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/QueueShell.h"
#include "tests/support/RecordingHost.h"

namespace tev {
namespace {

using test::LoadText;

// A command's row lent to a test: the handler it had is put back at the end.
class BorrowedHandler {
public:
    BorrowedHandler(CommandId id, CommandHandler handler) : id_(id), previous_(CommandRowOf(id)->handler)
    {
        SetCommandHandler(id, std::move(handler));
    }
    ~BorrowedHandler() { SetCommandHandler(id_, previous_); }
    BorrowedHandler(const BorrowedHandler&) = delete;
    BorrowedHandler& operator=(const BorrowedHandler&) = delete;

private:
    CommandId id_;
    CommandHandler previous_;
};

class MacroRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        InstallMacroCommands();
        SetBackgroundRuns(true);
    }
    void TearDown() override
    {
        FinishBufferJobs(nullptr);
        UninstallMacroCommands();
        ResetProgramState();
    }

    static std::shared_ptr<EditBuffer> document(const std::string& text)
    {
        auto b = std::make_shared<EditBuffer>();
        LoadText(*b, text);
        return b;
    }
    static void repeat(EditBuffer& b, std::int32_t count)
    {
        ExecuteCommand(b, ArgumentRequest(cmd::RepeatNextCommand, CommandArgs().addInt32(count)));
    }
    static void type(EditBuffer& b, char c) { ExecuteCommand(b, TypedCharacterRequest(c, c)); }
    void finish(const EditBuffer& b)
    {
        shell_.queue.runUntil([&] { return !IsBufferBusy(b); });
        shell_.queue.runPending();
    }
    static std::string text(EditBuffer& b)
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        return TextOf(b);
    }

    test::QueueShell shell_;
    ShellScope scope_{shell_};
};

TEST_F(MacroRunTest, FiveCursorDownsMoveFiveLinesWithOneRepaint)
{
    auto b = document("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    test::RecordingHost host;
    b->host = &host;
    b->view.rows = 3;
    repeat(*b, 5);
    host.clear();
    ExecuteCommand(*b, cmd::CursorDown);
    EXPECT_TRUE(IsBufferBusy(*b));
    finish(*b);
    EXPECT_EQ(b->cursor.line, 6);
    EXPECT_EQ(host.count("repaintAll"), 1);
    EXPECT_EQ(host.count("scrollRowImage"), 0);
    EXPECT_EQ(b->view.screenOff, 0);
    b->host = nullptr;
}

TEST_F(MacroRunTest, ARepeatedEditIsOneUndoStepAndRedoes)
{
    auto b = document("ab");
    repeat(*b, 4);
    type(*b, 'x');
    finish(*b);
    EXPECT_EQ(text(*b), "xxxxab");
    ASSERT_TRUE(Undo(*b));
    EXPECT_EQ(text(*b), "ab");
    ASSERT_TRUE(Redo(*b));
    EXPECT_EQ(text(*b), "xxxxab");
    EXPECT_FALSE(Redo(*b));
}

// A repetition of Redo must find the redo chain as the undos left it.
TEST_F(MacroRunTest, RepeatedRedoRedoesWhatWasUndone)
{
    auto b = document("");
    for (char c : {'a', 'b', 'c'}) type(*b, c);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Undo(*b));
    EXPECT_EQ(text(*b), "");
    repeat(*b, 2);
    ExecuteCommand(*b, cmd::Redo);
    finish(*b);
    EXPECT_EQ(text(*b), "ab");
    ASSERT_TRUE(Redo(*b));
    EXPECT_EQ(text(*b), "abc");
    // A run of motions leaves the chain alone too.
    ASSERT_TRUE(Undo(*b));
    repeat(*b, 2);
    ExecuteCommand(*b, cmd::CursorLeft);
    finish(*b);
    ASSERT_TRUE(Redo(*b));
    EXPECT_EQ(text(*b), "abc");
}

TEST_F(MacroRunTest, TheLargestCountIsStoppedAndTheNextRepetitionRuns)
{
    auto b = document("abc");
    repeat(*b, 2147483647);
    ExecuteCommand(*b, cmd::CursorLeft);
    EXPECT_TRUE(IsBufferBusy(*b));
    // The main thread is free meanwhile: it runs posted work.
    shell_.queue.runPending();
    StopBufferJobs(nullptr);
    finish(*b);
    EXPECT_EQ(text(*b), "abc");
    EXPECT_EQ(b->view.screenOff, 0);
    repeat(*b, 3);
    type(*b, 'x');
    finish(*b);
    EXPECT_EQ(text(*b), "xxxabc");
}

TEST_F(MacroRunTest, EscStopsAPlaybackAndARepetitionInEveryDocument)
{
    RecordedMacro& slot = Macros().macros.back();
    for (int i = 0; i < 1000; ++i) slot.steps.push_back(RecordedStep{cmd::CursorRight, 0, 0, 0, std::nullopt});
    slot.steps.push_back(RecordedStep{cmd::CursorLeft, 0, 0, 0, std::nullopt});
    auto one = document("");
    auto two = document("");
    repeat(*one, 2147483647);
    EXPECT_EQ(one->repeatCount, 2147483647);
    EXPECT_EQ(ExecuteCommand(*one, cmd::PlayMacro), CommandStatus::Done);
    repeat(*two, 2147483647);
    type(*two, 'y');
    EXPECT_TRUE(IsBufferBusy(*one));
    EXPECT_TRUE(IsBufferBusy(*two));
    // Both have run steps, and go on.
    shell_.queue.runUntil([&] {
        std::lock_guard<std::recursive_mutex> g(two->lock);
        return two->length() > 10;
    });
    shell_.queue.runUntil([&] {
        std::lock_guard<std::recursive_mutex> g(one->lock);
        return one->cursor.column > 1;
    });
    StopBufferJobs(nullptr);
    finish(*one);
    finish(*two);
    EXPECT_EQ(RunningBufferJobs(nullptr), 0);
    EXPECT_EQ(text(*two).find_first_not_of('y'), std::string::npos);
    EXPECT_EQ(one->view.screenOff, 0);
    EXPECT_EQ(two->view.screenOff, 0);
}

// A played ScreenOFF whose ScreenON never comes (the run is stopped, a
// step fails, the macro ends without it) must not leave the window
// unpainted for good: the run's end puts painting back as it was.
TEST_F(MacroRunTest, EveryEndOfAPlaybackPutsPaintingBack)
{
    const BorrowedHandler failing(cmd::Memo, [](EditBuffer&, const CommandCall&) { return CommandStatus::Failed; });
    enum class End { Stopped, Failed, Ended };
    for (const End end : {End::Stopped, End::Failed, End::Ended}) {
        RecordedMacro& slot = Macros().macros.back();
        slot.steps = {RecordedStep{cmd::ScreenOFF, 0, 0, 0, std::nullopt}};
        if (end == End::Failed) slot.steps.push_back(RecordedStep{cmd::Memo, 0, 0, 0, std::nullopt});
        const int moves = end == End::Stopped ? 1000000 : 3;
        for (int i = 0; i < moves; ++i) slot.steps.push_back(RecordedStep{cmd::CursorRight, 0, 0, 0, std::nullopt});
        auto b = document("abc");
        test::RecordingHost host;
        b->host = &host;
        EXPECT_EQ(ExecuteCommand(*b, cmd::PlayMacro), CommandStatus::Done);
        if (end == End::Stopped) {
            shell_.queue.runUntil([&] {
                std::lock_guard<std::recursive_mutex> g(b->lock);
                return b->cursor.column > 1;
            });
            StopBufferJobs(nullptr);
        }
        finish(*b);
        EXPECT_EQ(b->view.screenOff, 0) << static_cast<int>(end);
        EXPECT_GE(host.count("repaintAll"), 1) << static_cast<int>(end);
        b->host = nullptr;
    }
}

// A run that overflows the undo buffer leaves an error for its window,
// whose box is modal: it is shown without the document's lock, or the run
// (waiting for the lock) and the box would wait for each other for good.
TEST_F(MacroRunTest, ARunsErrorBoxIsShownWithoutTheDocumentsLock)
{
    class LockProbe : public test::RecordingHost {
    public:
        explicit LockProbe(EditBuffer& b) : b_(b) {}
        void reportError(const std::string& text) override
        {
            RecordingHost::reportError(text);
            // Another thread gets the lock as soon as the worker's step
            // lets go of it, unless this thread holds it (a wait for good).
            std::promise<void> got;
            std::thread probe([this, &got] {
                std::lock_guard<std::recursive_mutex> g(b_.lock);
                got.set_value();
            });
            lockFree = got.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            if (!lockFree) b_.lock.unlock();  // lets the probe end (the test has failed)
            probe.join();
            if (!lockFree) b_.lock.lock();
        }
        bool lockFree = false;

    private:
        EditBuffer& b_;
    };
    gSettings.UndoBufferSize = kMinUndoBufferSize;
    auto b = document("");
    LockProbe host(*b);
    b->host = &host;
    repeat(*b, 2147483647);
    type(*b, 'x');
    shell_.queue.runUntil([&] { return host.count("reportError") > 0; });
    EXPECT_TRUE(host.lockFree);
    StopBufferJobs(nullptr);
    finish(*b);
    b->host = nullptr;
}

TEST_F(MacroRunTest, RepetitionsInTwoDocumentsRunTheirOwnCommands)
{
    auto one = document("");
    auto two = document("");
    repeat(*one, 3000);
    type(*one, 'a');
    repeat(*two, 3000);
    ExecuteCommand(*two, ArgumentRequest(cmd::InsertString, CommandArgs().addText("b")));
    finish(*one);
    finish(*two);
    EXPECT_EQ(text(*one), std::string(3000, 'a'));
    EXPECT_EQ(text(*two), std::string(3000, 'b'));
}

TEST_F(MacroRunTest, APlaybackInOneDocumentWhileTypingInAnother)
{
    RecordedMacro& slot = Macros().macros.back();
    for (int i = 0; i < 20000; ++i) slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'p', 'p', std::nullopt});
    auto one = document("");
    auto two = document("");
    ExecuteCommand(*one, cmd::PlayMacro);
    // Recording meanwhile in the other window records only what is typed there.
    ExecuteCommand(*two, cmd::RecordMacro);
    for (int i = 0; i < 500; ++i) {
        type(*two, 't');
        shell_.queue.runPending();
    }
    ExecuteCommand(*two, cmd::RecordMacro);
    finish(*one);
    EXPECT_EQ(text(*one), std::string(20000, 'p'));
    EXPECT_EQ(text(*two), std::string(500, 't'));
    EXPECT_EQ(Macros().macros.back().steps.size(), 500u);
}

// Steps that need the window run on the main thread, one at a time, while
// the worker waits; a step that ends the document's jobs (as closing it
// does) ends the run without a deadlock.
TEST_F(MacroRunTest, MainThreadStepsRunThereAndMayEndTheRun)
{
    auto b = document("");
    std::atomic<int> onMain{0}, elsewhere{0};
    const BorrowedHandler borrowed1(cmd::Memo, [&](EditBuffer& buffer, const CommandCall&) {
        (shell_.onMainThread() && !OnWorkerThread() ? onMain : elsewhere)++;
        InsertText(buffer, buffer.length(), "m", 1, buffer.lineCount);
        return CommandStatus::Done;
    });
    repeat(*b, 3);
    ExecuteCommand(*b, cmd::Memo);
    finish(*b);
    EXPECT_EQ(onMain.load(), 3);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(text(*b), "mmm");

    int quits = 0;
    const BorrowedHandler borrowed2(cmd::Quit, [&](EditBuffer& buffer, const CommandCall&) {
        ++quits;
        FinishBufferJobs(&buffer);
        return CommandStatus::Done;
    });
    repeat(*b, 5);
    ExecuteCommand(*b, cmd::Quit);
    finish(*b);
    EXPECT_EQ(quits, 1);
}

TEST_F(MacroRunTest, ACommandMacroRunsAsAWorkerAndItsStepsKeepTheirArguments)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings("MACRO Two \"x\" CursorLeft \"y\" END", set));
    InstallKeyBindings(std::move(set));
    InstallBindingMacroRunner([](EditBuffer&, const std::string&) {});
    const CommandId two = *KeyBindings().findCommand("Two");
    auto one = document("");
    auto other = document("");
    repeat(*one, 50);
    ExecuteCommand(*one, two);
    ExecuteCommand(*other, two);
    finish(*one);
    finish(*other);
    EXPECT_EQ(text(*other), "yx");
    EXPECT_EQ(text(*one).size(), 100u);
    ASSERT_TRUE(Undo(*one));
    EXPECT_EQ(text(*one), "");
}

// A repetition inside a playback runs on the playback's worker, and so do
// the command macros it repeats; their steps that need the window still go
// to the main thread, one at a time, in order.
TEST_F(MacroRunTest, NestedRunsOnAWorkerHandTheirWindowStepsToTheMainThread)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings("MACRO Note Memo \"-\" END", set));
    InstallKeyBindings(std::move(set));
    InstallBindingMacroRunner([](EditBuffer&, const std::string&) {});
    const CommandId note = *KeyBindings().findCommand("Note");
    auto b = document("");
    std::atomic<int> onMain{0}, elsewhere{0};
    const BorrowedHandler borrowed3(cmd::Memo, [&](EditBuffer& buffer, const CommandCall&) {
        (shell_.onMainThread() && !OnWorkerThread() ? onMain : elsewhere)++;
        // A stand-in that types at the cursor.
        ExecuteCommand(buffer, TypedCharacterRequest('m', 'm'));
        return CommandStatus::Done;
    });
    RecordedMacro& slot = Macros().macros.back();
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'a', 'a', std::nullopt});
    slot.steps.push_back(RecordedStep{cmd::RepeatNextCommand, 0, 0, 0, CommandArgs().addInt32(3)});
    slot.steps.push_back(RecordedStep{note, 0, 0, 0, std::nullopt});
    slot.steps.push_back(RecordedStep{cmd::TypedCharacter, 0, 'z', 'z', std::nullopt});
    ExecuteCommand(*b, cmd::PlayMacro);
    finish(*b);
    EXPECT_EQ(text(*b), "am-m-m-z");
    EXPECT_EQ(onMain.load(), 3);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(b->busy.repeats + b->busy.bindingMacros + b->busy.macroPlayback, 0);
    ASSERT_TRUE(Undo(*b));
    EXPECT_EQ(text(*b), "");
}

// A step of a command macro that takes no argument from the file asks for
// it in its dialog, on the main thread; the earlier step's is not reused.
TEST_F(MacroRunTest, AMacroStepWithoutItsArgumentAsksOnTheMainThread)
{
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    ASSERT_FALSE(ParseKeyBindings("MACRO Jump \"x\" JumpToLine END", set));
    InstallKeyBindings(std::move(set));
    InstallBindingMacroRunner([](EditBuffer&, const std::string&) {});
    auto b = document("1\n2\n3\n4\n");
    test::RecordingHost host;
    b->host = &host;
    host.dialogAnswers.push_back(CommandArgs().addInt32(3).bytes());
    ExecuteCommand(*b, *KeyBindings().findCommand("Jump"));
    finish(*b);
    EXPECT_EQ(host.count("askCommandArgument"), 1);
    EXPECT_EQ(b->cursor.line, 3);
    EXPECT_EQ(text(*b), "x1\n2\n3\n4\n");
    b->host = nullptr;
}

// A repeated block conversion, which has a worker of its own, converts one
// step at a time: never two writers on the document.
TEST_F(MacroRunTest, ARepeatedConversionWaitsForEachConversionToEnd)
{
    auto b = document("");
    std::atomic<int> writers{0}, most{0}, conversions{0};
    const BorrowedHandler borrowed4(cmd::BlockTabFix, [&](EditBuffer& buffer, const CommandCall&) {
        BufferJob job;
        job.busyField = &BusyState::blockTransform;
        job.work = [&](JobControl& c) {
            const int now = ++writers;
            most = std::max(most.load(), now);
            for (int i = 0; i < 200 && !c.stopRequested(); ++i) {
                std::lock_guard<std::recursive_mutex> g(c.buffer().lock);
                InsertText(c.buffer(), c.buffer().length(), "t", 1, c.buffer().lineCount);
            }
            --writers;
        };
        job.done = [&](EditBuffer&, bool) { ++conversions; };
        StartBufferJob(buffer, std::move(job));
        return CommandStatus::Done;
    });
    repeat(*b, 5);
    ExecuteCommand(*b, cmd::BlockTabFix);
    shell_.queue.runUntil([&] { return conversions.load() == 5 && !IsBufferBusy(*b); });
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(text(*b), std::string(1000, 't'));
}

}  // namespace
}  // namespace tev
