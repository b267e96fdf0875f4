// Compiler messages reach an opened document: with an error server running
// on a build log, the document's error lines are marked once it has loaded,
// and the status line shows the message of the cursor's line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "commands/Dispatcher.h"
#include "platform/ErrorChannel.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"
#include "tests/app/gui/GuiTestSupport.h"

namespace tev::test {
namespace {

class ErrorMarksTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The runtime folder is pointed at a private directory under the test folder, so the error
        // socket lives there. The old value is kept and restored in TearDown.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = old ? old : "";
        runtime_ = dir / "run";
        ::mkdir(runtime_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override
    {
        // The stop flag must be set before joining, or the server loop would never end and the
        // join would hang.
        stop_ = true;
        if (server_.joinable()) server_.join();
        if (savedRuntime_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        GuiTest::TearDown();
    }
    void serve(const std::string& log)
    {
        WriteFile(dir / "build.log", log);
        // The server reads the build log through this descriptor.
        logFd_ = ::open((dir / "build.log").c_str(), O_RDONLY);
        std::string root;
        ASSERT_EQ(FullPathName(dir.path(), root), 0);
        const std::string folder = RuntimeFolder();
        server_ = std::thread([this, folder, root] { ServeBuildErrors(folder, logFd_, root, stop_, 20); });
        // Documents are opened only after the socket file exists, so the document finds a running
        // server.
        ASSERT_TRUE(WaitFor([&] { return ::access(ErrorSocketPath(folder).c_str(), F_OK) == 0; }));
    }

    std::string runtime_;
    std::string savedRuntime_;
    std::atomic<bool> stop_{false};
    std::thread server_;
    int logFd_ = -1;
};

TEST_F(ErrorMarksTest, AnOpenedFileShowsItsErrorLines)
{
    WriteFile(dir / "a.c", "int a;\nint b\nint c;\nint d\n");
    WriteFile(dir / "b.c", "x\n");
    serve("a.c:4:6: error: expected ';'\nb.c:1:1: warning: elsewhere\na.c:2:6: error: expected ';' too\n");
    open({"a.c"});
    EditBuffer& b = *BufferAt(0);
    // Marks arrive asynchronously after the load, and they are read under the buffer's lock.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(b.lock);
        return b.errorMarks.size() == 2;
    }));
    std::lock_guard lock(b.lock);
    EXPECT_EQ(b.errorMarks[0].line, 2);
    EXPECT_EQ(b.errorMarks[1].line, 4);
    // The mark text keeps the message without its file, line and column prefix.
    EXPECT_EQ(b.errorMarks[1].text, "error: expected ';'");
    ExecuteCommand(b, cmd::NextError);
    EXPECT_EQ(b.cursor.line, 2);
    EXPECT_EQ(b.errorShown, 1);
    ExecuteCommand(b, cmd::NextError);
    EXPECT_EQ(b.cursor.line, 4);
}

}  // namespace
}  // namespace tev::test
