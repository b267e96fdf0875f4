// Build logs read into compiler messages, and the socket that hands each
// file its messages.
#include "platform/ErrorChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/Paths.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

// Relative file names are joined to the root, or to the folder named by make's latest Entering
// directory line, until its Leaving line. Absolute names stay as they are.
TEST(BuildLog, ReadsTheMessagesCompilersPrint)
{
    test::TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0700);
    std::string root;
    // The expected file names are built from this absolute form of the temporary folder.
    ASSERT_EQ(FullPathName(dir.path(), root), 0);
    BuildLogParser p(root);
    p.feed("[1/3] Building CXX object a.o\n"
           "src.c:12:5: error: expected ';' before '}' token\n"
           "src.c:3: warning: unused variable 'x'\n"
           "In file included from src.c:1:\n"
           "/abs/inc.h:7:1: note: declared here\r\n"
           "make[1]: Entering directory '" + root + "/sub'\n"
           "lib.c:40:2: fatal error: stdio.hh: No such file or directory\n"
           "make[1]: Leaving directory '" + root + "/sub'\n"
           "compilation terminated.\n"
           "C:odd: error: not a place\n"
           "src.c:9:1: error: split ");
    // The message begun at the end of the previous feed is completed here, so the parser must
    // carry a partial line from one feed to the next.
    p.feed("across reads\n");
    p.feed("tail.c:1:1: error: no line feed at the end");
    // finish() takes in the last line, which has no line feed.
    p.finish();
    const std::vector<BuildMessage>& m = p.messages();
    // Six of the twelve lines are messages. The progress line, the include trail, both make lines,
    // compilation terminated and the C:odd line give none.
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0].file, root + "/src.c");
    EXPECT_EQ(m[0].line, 12);
    EXPECT_EQ(m[0].column, 5);
    EXPECT_EQ(m[0].text, "error: expected ';' before '}' token");
    EXPECT_EQ(m[1].line, 3);
    // A message with no column gets column 1.
    EXPECT_EQ(m[1].column, 1);
    EXPECT_EQ(m[2].file, "/abs/inc.h");
    // The CR of the CR LF ending is not kept in the text.
    EXPECT_EQ(m[2].text, "note: declared here");
    // lib.c resolves against the sub folder from the Entering directory line.
    EXPECT_EQ(m[3].file, root + "/sub/lib.c");
    EXPECT_EQ(m[4].text, "error: split across reads");
    // After the Leaving line, names resolve against the root again.
    EXPECT_EQ(m[5].file, root + "/tail.c");
    // One file's messages come in line order.
    const std::vector<BuildMessage> src = p.messagesOf(root + "/src.c");
    ASSERT_EQ(src.size(), 3u);
    EXPECT_EQ(src[0].line, 3);
    EXPECT_EQ(src[1].line, 9);
    EXPECT_EQ(src[2].line, 12);
}

// The encoded list gets junk lines appended. A line feed inside a text becomes a space, and the
// 500-character text is cut to kMaxErrorText. The lines with no fields, a negative line number or
// a non-numeric column are dropped, while the well-formed 9 line is kept.
TEST(BuildLog, TheListCodecSkipsWhatItCannotRead)
{
    const std::vector<BuildMessage> m = {{"/f", 4, 2, "error: a\nb"}, {"/f", 7, 1, std::string(500, 'x')}};
    const std::vector<ErrorEntry> e = DecodeErrorList(EncodeErrorList(m) + "junk\n-3\t1\tneg\n5\tx\tbad\n9\t1\tok");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].line, 4);
    EXPECT_EQ(e[0].text, "error: a b");
    EXPECT_EQ(e[1].text.size(), kMaxErrorText);
    EXPECT_EQ(e[2].line, 9);
}

// The server thread reads the build log from the pipe and answers FetchErrorList over a socket
// found through the root. A missing list means no server answered, while an empty list is a real
// answer.
TEST(ErrorServer, HandsEachFileItsMessagesAsTheLogGrows)
{
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0700);
    std::string root;
    ASSERT_EQ(FullPathName(dir.path(), root), 0);
    int log[2];
    ASSERT_EQ(::pipe(log), 0);
    std::atomic<bool> stop{false};
    std::thread server([&] { ServeBuildErrors(root, log[0], root, stop, 20); });

    // Nothing logged yet: an empty list (the server answers).
    std::optional<std::vector<ErrorEntry>> got;
    // The server may not be listening yet, so the fetch is retried up to 100 times, 20 ms apart.
    for (int i = 0; i < 100 && !got; ++i) {
        got = FetchErrorList(root, root + "/a.c", 1000);
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->empty());

    const std::string text = "a.c:5:3: error: one\nb.c:1:1: warning: other file\na.c:2:1: warning: two\n";
    ASSERT_EQ(::write(log[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(log[1]);
    // Polls until both a.c messages are in; the b.c message never appears in a.c's list.
    for (int i = 0; i < 100; ++i) {
        got = FetchErrorList(root, root + "/a.c", 1000);
        if (got && got->size() == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].line, 2);
    EXPECT_EQ((*got)[1].text, "error: one");
    // stop ends the server loop, and join waits for the thread before the pipe is closed.
    stop = true;
    server.join();
    ::close(log[0]);
    // Without a server there is no list.
    EXPECT_FALSE(FetchErrorList(root, root + "/a.c", 200).has_value());
}

// Ten clients that connect and say nothing hold only themselves up: the
// next one gets its list in its own short time (each silent one used to
// hold the server for its whole time-out, one after another).
TEST(ErrorServer, SilentClientsDoNotDelayTheOthers)
{
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0700);
    std::string root;
    ASSERT_EQ(FullPathName(dir.path(), root), 0);
    int log[2];
    ASSERT_EQ(::pipe(log), 0);
    const std::string text = "a.c:5:3: error: one\n";
    ASSERT_EQ(::write(log[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(log[1]);
    std::atomic<bool> stop{false};
    std::thread server([&] { ServeBuildErrors(root, log[0], root, stop, 20, 10000); });
    std::optional<std::vector<ErrorEntry>> got;
    // Waits until the server has read the one logged message.
    for (int i = 0; i < 100 && !(got && got->size() == 1); ++i) {
        got = FetchErrorList(root, root + "/a.c", 1000);
        if (!got || got->size() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(got && got->size() == 1);

    std::vector<int> silent;
    // Ten raw connections that never send anything stay open while the real fetches below run.
    for (int i = 0; i < 10; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, ErrorSocketPath(root).c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        silent.push_back(fd);
    }
    // Each fetch must get its list within its own 1000 ms while the ten silent connections are
    // still open.
    for (int i = 0; i < 3; ++i) {
        got = FetchErrorList(root, root + "/a.c", 1000);
        ASSERT_TRUE(got.has_value()) << i;
        EXPECT_EQ(got->size(), 1u);
    }
    for (const int fd : silent) ::close(fd);
    stop = true;
    server.join();
    ::close(log[0]);
}

}  // namespace
}  // namespace tev
