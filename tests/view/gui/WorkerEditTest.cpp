// A worker edits a document that has a window while the main thread types
// into another document and paints both: the worker never reaches a
// window, the window catches up on the main thread, and the watchers hear
// every edit on the worker. Runs under ThreadSanitizer in the test command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/BufferWatcher.h"
#include "text/TextStore.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "keys/KeyBindings.h"
#include "platform/MainThreadQueue.h"
#include "platform/Shell.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "platform/ProgramReset.h"

namespace tev {
namespace {

// Posted work runs on the main thread between its events, as in the
// program. The queue is our own rather than the toolkit's: the toolkit's
// locks are not instrumented, so the race detector could not see that a
// posted call is handed over safely.
class QueueShell : public test::RecordingShell {
public:
    void post(std::function<void()> fn) override { queue_.post(std::move(fn)); }
    bool onMainThread() const override { return queue_.onMainThread(); }
    void runPending() { queue_.runPending(); }

private:
    MainThreadQueue queue_;
};

void processAll(QueueShell& shell)
{
    shell.runPending();
    QApplication::processEvents();
}

// Counts announcements and notes any that came on a thread that is not a
// worker while the worker ran (the main thread edits only the other
// document, so none should).
class CountingWatcher : public BufferWatcher {
public:
    int changes = 0;
    int modifiedMarks = 0;
    bool heardOffWorker = false;
    void textChanged(EditBuffer&, const BufferChange&) override
    {
        ++changes;
        heardOffWorker |= !OnWorkerThread();
    }
    void modifiedChanged(EditBuffer&) override { ++modifiedMarks; }
};

// Counts what reaches the window and from which thread.
struct PaintCounter : QObject {
    std::atomic<int> paintsOffMain{0};
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            if (QThread::currentThread() != qApp->thread()) ++paintsOffMain;
        }
        return false;
    }
};

TEST(WorkerEditTest, WorkerEditsAWindowedDocumentWhileTheMainThreadTypesInAnother)
{
    ResetProgramState();
    QueueShell shell;
    const ShellScope scope(shell);

    auto worked = std::make_shared<EditBuffer>();
    auto typed = std::make_shared<EditBuffer>();
    test::LoadText(*worked, "start\n");
    auto watcher = std::make_shared<CountingWatcher>();
    AddWatcher(*worked, watcher);

    DocumentView workedView(*worked);
    DocumentView typedView(*typed);
    PaintCounter counter;
    workedView.editWindow()->installEventFilter(&counter);
    for (DocumentView* v : {&workedView, &typedView}) {
        v->resize(480, 300);
        v->show();
    }
    typedView.editWindow()->setFocus();
    QApplication::processEvents();

    constexpr int kSteps = 600;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        const WorkerThreadScope scope;
        for (int i = 0; i < kSteps; ++i) {
            // Keeps pace with the main thread, so that typing, painting and
            // catching up really run between the steps.
            while (rounds < i / 10) std::this_thread::yield();
            {
                std::lock_guard<std::recursive_mutex> g(worked->lock);
                if (i % 20 == 19) RunCommand(*worked, CommandRequest{cmd::NewLine});
                else RunCommand(*worked, TypedCharacterRequest('a' + i % 26));
            }
            QueueWindowCatchUp(worked);
        }
        done = true;
    });

    int typedKeys = 0;
    while (!done) {
        QTest::keyClicks(typedView.editWindow(), "xy");
        typedKeys += 2;
        workedView.editWindow()->repaint();
        typedView.editWindow()->repaint();
        processAll(shell);
        ++rounds;
    }
    worker.join();

    // The last catch-up arrives through the queue.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        processAll(shell);
        std::lock_guard<std::recursive_mutex> g(worked->lock);
        if (!worked->catchUpQueued && worked->shown.generation == worked->generation) break;
    }

    std::lock_guard<std::recursive_mutex> g(worked->lock);
    EXPECT_EQ(worked->length(), 6 + kSteps);
    EXPECT_EQ(worked->lineCount, 2 + kSteps / 20);
    EXPECT_EQ(watcher->changes, kSteps);
    EXPECT_EQ(watcher->modifiedMarks, 1);
    EXPECT_FALSE(watcher->heardOffWorker);
    // The window heard everything, on the main thread only.
    EXPECT_EQ(worked->shown.generation, worked->generation);
    EXPECT_EQ(worked->shown.modified, 1);
    EXPECT_EQ(counter.paintsOffMain, 0);
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(TextOf(*typed).size(), static_cast<std::size_t>(typedKeys));
}

}  // namespace
}  // namespace tev
