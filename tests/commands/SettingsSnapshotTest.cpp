// The settings a worker reads: the snapshot of its job's start, never the
// records the main thread goes on changing; switches a run hands to the
// main thread, and the steps after them read what they switched.
#include "settings/SettingsSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "commands/BufferJobs.h"
#include "commands/CommandArgs.h"
#include "commands/CommandRuns.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/QueueShell.h"

namespace tev {
namespace {

using test::LoadText;

class SettingsSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        FinishBufferJobs(nullptr);
        SetBackgroundRuns(false);
        ResetProgramState();
    }

    static std::shared_ptr<EditBuffer> document(const std::string& text)
    {
        auto b = std::make_shared<EditBuffer>();
        LoadText(*b, text);
        return b;
    }
    static std::string text(EditBuffer& b)
    {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        return TextOf(b);
    }
    void finish(const EditBuffer& b)
    {
        shell_.queue.runUntil([&] { return !IsBufferBusy(b); });
        shell_.queue.runPending();
    }

    test::QueueShell shell_;
    ShellScope scope_{shell_};
};

TEST_F(SettingsSnapshotTest, PublishingKeepsEveryEarlierSnapshotAsItWas)
{
    gSettings.TabSize = 4;
    PublishSettings();
    const SettingsSnapshotPtr first = PublishedSettings();
    PublishSettings();
    EXPECT_EQ(PublishedSettings(), first) << "nothing changed: the snapshot stays";

    gSettings.TabSize = 12;
    gProfile.WordSeparators = " ;";
    gProgram.ReadOnlyMode = 1;
    EXPECT_EQ(PublishedSettings()->settings.TabSize, 4) << "unpublished changes stay on the main thread";
    PublishSettings();
    const SettingsSnapshotPtr second = PublishedSettings();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->settings.TabSize, 4);
    EXPECT_EQ(first->program.ReadOnlyMode, 0);
    EXPECT_EQ(second->settings.TabSize, 12);
    EXPECT_EQ(second->profile.WordSeparators.str(), " ;");
    EXPECT_EQ(second->program.ReadOnlyMode, 1);

    // A scope reads its snapshot, nested scopes give the outer one back,
    // and outside every scope the live records are read.
    {
        const SettingsScope outer(first);
        EXPECT_TRUE(ReadsSettingsSnapshot());
        EXPECT_EQ(EffectiveTabSize(), 4);
        {
            SettingsScope inner(second);
            EXPECT_EQ(CurrentSettings().TabSize, 12);
            inner.replace(first);
            EXPECT_EQ(CurrentProgram().ReadOnlyMode, 0);
            // A snapshot of the test's own making, never published.
            SettingsSnapshot own;
            own.settings.TabSize = 40;
            own.profile.CharsReqSpace = "!";
            inner.replace(std::make_shared<const SettingsSnapshot>(own));
            EXPECT_EQ(EffectiveTabSize(), kMaxTabSize) << "clamped as the live records are";
            EXPECT_EQ(CurrentProfile().CharsReqSpace.str(), "!");
        }
        EXPECT_EQ(CurrentSettings().TabSize, 4);
        EXPECT_EQ(SnapshotForNewThread(), first) << "a thread started here reads what its starter reads";
    }
    EXPECT_FALSE(ReadsSettingsSnapshot());
    gSettings.TabSize = 6;
    EXPECT_EQ(CurrentSettings().TabSize, 6);
    EXPECT_EQ(SnapshotForNewThread()->settings.TabSize, 6) << "the main thread publishes for a new thread";
}

TEST_F(SettingsSnapshotTest, AJobReadsTheSettingsOfItsStartWhileTheMainThreadChangesThem)
{
    auto b = document("");
    gSettings.TabSize = 4;
    gSettings.InsertMode = 1;
    gProfile.WordSeparators = " .";
    std::atomic<bool> changed{false};
    std::atomic<int> seenTab{0}, seenEffectiveTab{0}, seenInsert{-1};
    std::string seenSeparators;
    std::atomic<int> done{0};
    BufferJob job;
    job.busyField = &BusyState::search;
    job.work = [&](JobControl&) {
        while (!changed.load()) std::this_thread::yield();
        seenTab = CurrentSettings().TabSize;
        seenEffectiveTab = EffectiveTabSize();
        seenInsert = CurrentSettings().InsertMode;
        seenSeparators = CurrentProfile().WordSeparators.str();
    };
    job.done = [&](EditBuffer&, bool) { ++done; };
    StartBufferJob(*b, std::move(job));
    // Changed and published while the job runs, as the settings notebook does.
    gSettings.TabSize = 12;
    gSettings.InsertMode = 0;
    gProfile.WordSeparators = " ;";
    PublishSettings();
    changed = true;
    shell_.queue.runUntil([&] { return done.load() == 1; });
    EXPECT_EQ(seenTab.load(), 4);
    EXPECT_EQ(seenEffectiveTab.load(), 4);
    EXPECT_EQ(seenInsert.load(), 1);
    EXPECT_EQ(seenSeparators, " .");
    EXPECT_EQ(CurrentSettings().TabSize, 12);
}

// A run on a worker: each step is one command of `steps`.
RunRequest runOf(std::vector<CommandRequest> steps)
{
    RunRequest r;
    r.kind = RunKind::BindingMacro;
    r.steps = [steps = std::move(steps)](std::uint64_t i, CommandRequest& step) {
        if (i >= steps.size()) return false;
        step = steps[i];
        return true;
    };
    return r;
}

CommandRequest typed(char c)
{
    return TypedCharacterRequest(c, c);
}

CommandRequest command(CommandId id)
{
    return CommandRequest(id);
}

// Switches in a run go to the main thread, which writes and publishes
// them; the worker's next step reads the switched setting.
struct SwitchCase {
    const char* name;
    std::vector<CommandRequest> steps;
    const char* before;  // the cursor at the first '|'
    const char* after;
    int insertModeAfter;
};

class RunSwitchTest : public SettingsSnapshotTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RunSwitchTest, StepsAfterASwitchReadIt)
{
    const SwitchCase& c = GetParam();
    SetBackgroundRuns(true);
    std::string start = c.before;
    const std::size_t cursor = start.find('|');
    start.erase(cursor, 1);
    auto b = document(start);
    for (std::size_t i = 0; i < cursor; ++i) ExecuteCommand(*b, cmd::CursorRight);
    gSettings.InsertMode = 1;
    ASSERT_EQ(StartCommandRun(*b, runOf(c.steps)), CommandStatus::Done);
    EXPECT_TRUE(IsBufferBusy(*b)) << "the run is a worker of its document";
    finish(*b);
    EXPECT_EQ(text(*b), c.after);
    EXPECT_EQ(gSettings.InsertMode, c.insertModeAfter) << "written on the main thread";
    EXPECT_EQ(PublishedSettings()->settings.InsertMode, c.insertModeAfter) << "and published";
}

INSTANTIATE_TEST_SUITE_P(
    Switches, RunSwitchTest,
    ::testing::Values(SwitchCase{"OverwriteAfterToggle", {command(cmd::ToggleInsert), typed('x')}, "a|bc", "axc", 0},
                      SwitchCase{"InsertAgainAfterTwoToggles",
                                 {command(cmd::ToggleInsert), typed('x'), command(cmd::ToggleInsert), typed('y')},
                                 "a|bcd", "axycd", 1},
                      SwitchCase{"InsertWithoutToggle", {typed('x'), typed('y')}, "a|bc", "axybc", 1}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The race: a long repetition types into one document on a worker while
// the main thread toggles Insert in another document and changes the
// settings as the notebook does. The worker reads only snapshots.
class SettingsRaceTest : public SettingsSnapshotTest {};

TEST_F(SettingsRaceTest, TypingOnAWorkerWhileTheMainThreadTogglesInsert)
{
    SetBackgroundRuns(true);
    auto typing = document("");
    auto other = document("abc");
    gSettings.InsertMode = 1;
    constexpr int kCount = 20000;
    CommandArgs count;
    count.addInt32(kCount);
    ExecuteCommand(*typing, ArgumentRequest(cmd::RepeatNextCommand, count));
    ExecuteCommand(*typing, TypedCharacterRequest('x', 'x'));
    ASSERT_TRUE(IsBufferBusy(*typing));
    int toggles = 0;
    while (IsBufferBusy(*typing)) {
        ExecuteCommand(*other, cmd::ToggleInsert);
        ++toggles;
        // The notebook's apply: the records change, then one publication.
        gSettings.TabSize = 2 + toggles % 10;
        gSettings.AutoIndent = toggles % 2;
        gProfile.WordSeparators = toggles % 2 ? " ;" : " .";
        PublishSettings();
        shell_.queue.runPending();
    }
    finish(*typing);
    // Typing at the end of the text inserts in either mode.
    EXPECT_EQ(text(*typing), std::string(kCount, 'x'));
    EXPECT_EQ(gSettings.InsertMode, toggles % 2 ? 0 : 1);
    EXPECT_EQ(text(*other), "abc");
}

}  // namespace
}  // namespace tev
