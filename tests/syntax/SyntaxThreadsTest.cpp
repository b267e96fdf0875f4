#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <functional>

#include "text/TextStore.h"
#include "commands/WindowCatchUp.h"
#include "platform/ProgramReset.h"
#include "syntax/SyntaxLibrary.h"
#include "syntax/SyntaxWatcher.h"
#include "tests/support/BufferCheck.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

// Keeps posted work for the main thread; messages must come from there.
class MainThreadShell : public test::RecordingShell {
public:
    std::mutex lock;
    std::vector<std::function<void()>> posted;
    std::thread::id main = std::this_thread::get_id();
    int shownElsewhere = 0;
    void post(std::function<void()> fn) override
    {
        std::lock_guard g(lock);
        posted.push_back(std::move(fn));
    }
    void showMessage(int owner, const std::string& title, const std::string& text, MessageIcon icon) override
    {
        if (std::this_thread::get_id() != main) ++shownElsewhere;
        RecordingShell::showMessage(owner, title, text, icon);
    }
    bool onMainThread() const override { return std::this_thread::get_id() == main; }
};

// Several loaders bind at once: each file is shared once built, the cache
// never grows past its slots, and the messages about a file wait for the
// main thread.
TEST(SyntaxThreads, ConcurrentBindingSharesOneDefinitionPerFile)
{
    test::TempDir home;
    ::setenv("TEV_HOME", home.path().c_str(), 1);
    ResetProgramState();
    for (int i = 0; i < 24; ++i)
        std::ofstream(home.path() + "/F" + std::to_string(i) + ".SYN") << "@KEYWORD\nk 1 0\n@INSENS_KEYWORD\n";
    MainThreadShell shell;
    test::ScopedShell scope(shell);
    std::vector<std::shared_ptr<const SyntaxDefinition>> seen(8 * 24);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const WorkerThreadScope worker;
            for (int i = 0; i < 24; ++i) seen[static_cast<std::size_t>(t * 24 + i)] = LoadSyntaxDefinition("F" + std::to_string(i) + ".SYN");
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_TRUE(shell.messages.empty());
    for (auto& fn : shell.posted) fn();
    EXPECT_EQ(shell.shownElsewhere, 0);
    EXPECT_GE(shell.messages.size(), 24u);  // each file's obsolete header, from the main thread
    EXPECT_EQ(CachedSyntaxDefinitions(), kSyntaxCacheSlots);
    for (int t = 1; t < 8; ++t)
        for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(t * 24 + i)], seen[static_cast<std::size_t>(i)]);
}

// A worker edits a document that has no window; the main thread reads the
// ranges under the lock meanwhile, and at the end they equal a whole scan.
TEST(SyntaxThreads, WorkerEditsKeepTheRanges)
{
    ResetProgramState();
    EditBuffer b;
    test::LoadText(b, "x\n/* a */\n\"s\"\n");
    AttachSyntax(b, ParseSyntaxText("@PAIR\n/* 3 -1 */ M\n\" 4 -1 \" M\n", "T").definition);
    std::thread worker([&] {
        const WorkerThreadScope scope;
        for (int i = 0; i < 2000; ++i) {
            std::lock_guard lock(b.lock);
            const char* piece = i % 3 == 0 ? "/*" : i % 3 == 1 ? "*/" : "\"\n";
            InsertText(b, (i * 7) % (b.length() + 1), piece, 2, 1);
        }
    });
    std::size_t reads = 0;
    for (int i = 0; i < 200; ++i) {
        std::lock_guard lock(b.lock);
        reads += SyntaxOf(b)->ranges().size();
    }
    worker.join();
    std::lock_guard lock(b.lock);
    const SyntaxWatcher& w = *SyntaxOf(b);
    EXPECT_EQ(w.ranges(), ScanAllRanges(w.definition(), b.chunks, w.separators()));
    (void)reads;
}

}  // namespace
}  // namespace tev
