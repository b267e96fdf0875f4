/*
 * Exercises background jobs on an edit buffer. StartBufferJob runs a job's work on another thread
 * with a JobControl, through which the work reaches the buffer, checks for a stop request, marks
 * finished steps and asks questions of the main thread. The job's done callback reports whether
 * the job was stopped, and the buffer counts as busy until that callback has run. The test's
 * QueueShell stands for the main thread's message queue: runUntil and runPending drain it, while
 * FinishBufferJobs runs a buffer's ending at once. The tests cover the normal end, a stop between
 * steps, ending one buffer's job among two, prompts, and the buffer's lifetime.
 */
#include "commands/BufferJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/QueueShell.h"

namespace tev {
namespace {

using test::LoadText;

// scope_ is built from shell_, which is declared first and so is constructed before it and
// destroyed after it.
class BufferJobsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override
    {
        // Ends any job still running, with nullptr as in the stop test, before the global state is
        // reset, so no worker outlives the test.
        FinishBufferJobs(nullptr);
        ResetProgramState();
    }

    test::QueueShell shell_;
    ShellScope scope_{shell_};
};

// Appends `steps` bytes one step at a time, each under the lock.
BufferJob AppendingJob(int steps, std::atomic<int>* done, std::atomic<bool>* stopped)
{
    BufferJob job;
    job.busyField = &BusyState::search;
    job.work = [steps](JobControl& c) {
        for (int i = 0; i < steps && !c.stopRequested(); ++i) {
            {
                EditBuffer& b = c.buffer();
                std::lock_guard<std::recursive_mutex> g(b.lock);
                // Appends one byte at the current end of the text.
                InsertText(b, b.length(), "x", 1, b.lineCount);
            }
            c.stepDone();
        }
    };
    job.done = [done, stopped](EditBuffer&, bool s) {
        if (stopped) *stopped = s;
        ++*done;
    };
    return job;
}

TEST_F(BufferJobsTest, TheBufferStaysBusyUntilTheEndHasRunOnTheMainThread)
{
    auto b = std::make_shared<EditBuffer>();
    LoadText(*b, "");
    std::atomic<int> done{0};
    std::atomic<bool> stopped{true};
    StartBufferJob(*b, AppendingJob(1000, &done, &stopped));
    EXPECT_TRUE(IsBufferBusy(*b));
    // The end is reported through the queue, so the buffer stays busy until the queue has been
    // drained up to the done callback.
    shell_.queue.runUntil([&] { return done.load() == 1; });
    EXPECT_FALSE(IsBufferBusy(*b));
    EXPECT_FALSE(stopped.load());
    EXPECT_EQ(TextOf(*b), std::string(1000, 'x'));
    EXPECT_EQ(RunningBufferJobs(nullptr), 0);
}

TEST_F(BufferJobsTest, AStopEndsTheJobBetweenStepsWithTheTextWhole)
{
    auto b = std::make_shared<EditBuffer>();
    LoadText(*b, "");
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    // Two billion steps never finish on their own, so only the stop can end this job and set
    // stopped.
    StartBufferJob(*b, AppendingJob(2000000000, &done, &stopped));
    StopBufferJobs(nullptr);
    shell_.queue.runUntil([&] { return done.load() == 1; });
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(IsBufferBusy(*b));
    std::lock_guard<std::recursive_mutex> g(b->lock);
    // Only x bytes, and a length equal to the text's size, show that no append was cut off
    // halfway.
    EXPECT_EQ(TextOf(*b).find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(b->length(), static_cast<Pos>(TextOf(*b).size()));
}

TEST_F(BufferJobsTest, FinishingOneBufferLeavesTheOthersJobRunning)
{
    auto one = std::make_shared<EditBuffer>();
    auto two = std::make_shared<EditBuffer>();
    LoadText(*one, "");
    LoadText(*two, "");
    std::atomic<int> doneOne{0}, doneTwo{0};
    StartBufferJob(*one, AppendingJob(2000000000, &doneOne, nullptr));
    StartBufferJob(*two, AppendingJob(2000000000, &doneTwo, nullptr));
    // doneOne is already 1 without any queue draining, so finishing a buffer runs its job's end at
    // once, and the other buffer's job goes on.
    FinishBufferJobs(one.get());
    EXPECT_EQ(doneOne.load(), 1);
    EXPECT_FALSE(IsBufferBusy(*one));
    EXPECT_EQ(doneTwo.load(), 0);
    EXPECT_EQ(RunningBufferJobs(two.get()), 1);
    StopBufferJobs(two.get());
    shell_.queue.runUntil([&] { return doneTwo.load() == 1; });
}

TEST_F(BufferJobsTest, APromptIsAnsweredOnTheMainThreadAndAStopReleasesAnUnansweredOne)
{
    auto b = std::make_shared<EditBuffer>();
    LoadText(*b, "");
    std::atomic<int> first{0}, second{0}, done{0};
    std::function<void(int)> pending;
    BufferJob job;
    job.busyField = &BusyState::search;
    job.work = [&](JobControl& c) {
        // The first question is answered straight away with 7; the second keeps its answer
        // function unused, so the worker blocks until the stop, and that unanswered question
        // yields -1.
        first = c.ask([](std::function<void(int)> answer) { answer(7); });
        // Left open: only the stop below releases the worker.
        second = c.ask([&](std::function<void(int)> answer) { pending = answer; });
    };
    job.done = [&](EditBuffer&, bool) { ++done; };
    StartBufferJob(*b, std::move(job));
    shell_.queue.runUntil([&] { return static_cast<bool>(pending); });
    // The main thread joins a worker that waits for it without deadlock.
    FinishBufferJobs(b.get());
    EXPECT_EQ(first.load(), 7);
    EXPECT_EQ(second.load(), -1);
    EXPECT_EQ(done.load(), 1);
    pending(3);  // a late answer is dropped
    shell_.queue.runPending();
    EXPECT_EQ(done.load(), 1);
}

TEST_F(BufferJobsTest, TheJobKeepsADocumentsBufferAliveAfterItsOwnerLetGo)
{
    auto b = std::make_shared<EditBuffer>();
    LoadText(*b, "");
    std::weak_ptr<EditBuffer> weak = b;
    std::atomic<int> done{0};
    StartBufferJob(*b, AppendingJob(100, &done, nullptr));
    // Drops the test's only pointer, so from here just the job keeps the buffer alive, until the
    // posted completion has been drained.
    b.reset();
    shell_.queue.runUntil([&] { return done.load() == 1; });
    // The completion posted after the end may still hold it; once drained,
    // nothing does.
    shell_.queue.runPending();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace tev
