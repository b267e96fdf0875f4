// The single-instance socket: election, hand-over, acknowledgement, and
// peers that misbehave.
#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/TempFiles.h"

namespace tev {
namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ::chmod(dir.path().c_str(), 0700); }

    // A raw client connection to the server's socket.
    int connectRaw(const InstanceServer& s)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, s.socketPath().c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        return fd;
    }

    test::TempDir dir;
    std::mutex m;
    std::vector<std::string> received;
    InstanceServer::Handler recorder(bool take = true)
    {
        return [this, take](const std::string& s) {
            std::lock_guard<std::mutex> g(m);
            received.push_back(s);
            return take;
        };
    }
};

TEST_F(InstanceChannelTest, ASecondStartHandsItsStringToTheFirst)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start(recorder());
    // A second start cannot claim while the first runs.
    EXPECT_EQ(InstanceServer::Claim(dir.path()), nullptr);
    const std::string commands = "-D/home/u\x01" "a.txt\x01" "b c.txt";
    EXPECT_EQ(HandOverCommandString(dir.path(), commands), HandOverResult::Accepted);
    server->stop();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], commands);
}

TEST_F(InstanceChannelTest, AStringTheServerDoesNotTakeIsRefusedSoTheClientOpensItItself)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start(recorder(false));
    EXPECT_EQ(HandOverCommandString(dir.path(), "x"), HandOverResult::Refused);
}

TEST_F(InstanceChannelTest, WithoutAServerNothingIsHandedOver)
{
    EXPECT_EQ(HandOverCommandString(dir.path(), "x", 500, 0), HandOverResult::NoServer);
    EXPECT_EQ(HandOverCommandString("", "x"), HandOverResult::NoServer);
}

TEST_F(InstanceChannelTest, AStaleSocketOfAnEndedInstanceIsReplaced)
{
    {
        auto first = InstanceServer::Claim(dir.path());
        ASSERT_NE(first, nullptr);
        // The first instance dies without cleaning up: its socket file stays.
        const std::string path = first->socketPath();
        first.reset();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    EXPECT_EQ(HandOverCommandString(dir.path(), "x", 500, 200), HandOverResult::NoServer);
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start(recorder());
    EXPECT_EQ(HandOverCommandString(dir.path(), "x"), HandOverResult::Accepted);
}

TEST_F(InstanceChannelTest, SimultaneousFirstStartsElectExactlyOneServer)
{
    std::atomic<int> servers{0};
    std::vector<std::unique_ptr<InstanceServer>> won(8);
    std::vector<std::thread> starts;
    for (int i = 0; i < 8; ++i)
        starts.emplace_back([&, i] {
            won[static_cast<std::size_t>(i)] = InstanceServer::Claim(dir.path());
            if (won[static_cast<std::size_t>(i)]) ++servers;
        });
    for (auto& t : starts) t.join();
    EXPECT_EQ(servers.load(), 1);
}

TEST_F(InstanceChannelTest, MisbehavingClientsNeitherStopNorConfuseTheServer)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start(recorder(), 300);
    char greeting[10];

    // Silent: connects and sends nothing; the server gives up on it.
    const int silent = connectRaw(*server);
    // Garbage length: far beyond the limit, answered "NO".
    const int garbage = connectRaw(*server);
    // Half a frame, then the connection closes.
    const int half = connectRaw(*server);
    ASSERT_EQ(::recv(silent, greeting, 10, MSG_WAITALL), 10);
    ASSERT_EQ(::recv(garbage, greeting, 10, MSG_WAITALL), 10);
    ASSERT_EQ(::send(garbage, "\xff\xff\xff\x7f", 4, MSG_NOSIGNAL), 4);
    char answer[2] = {};
    ASSERT_EQ(::recv(garbage, answer, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::string(answer, 2), "NO");
    ASSERT_EQ(::recv(half, greeting, 10, MSG_WAITALL), 10);
    ASSERT_EQ(::send(half, "\x10\x00\x00\x00" "abc", 7, MSG_NOSIGNAL), 7);
    ::close(half);
    ::close(garbage);

    // The largest string there may be, and one byte more.
    const std::string big(kMaxHandOverBytes, 'a');
    EXPECT_EQ(HandOverCommandString(dir.path(), big), HandOverResult::Accepted);
    EXPECT_EQ(HandOverCommandString(dir.path(), big + "a"), HandOverResult::NoServer);
    ::close(silent);

    // A hundred clients at once are each served.
    std::vector<std::thread> clients;
    std::atomic<int> accepted{0};
    for (int i = 0; i < 100; ++i)
        clients.emplace_back([&, i] {
            if (HandOverCommandString(dir.path(), "file" + std::to_string(i), 10000) == HandOverResult::Accepted)
                ++accepted;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(accepted.load(), 100);
    server->stop();
    ASSERT_EQ(received.size(), 101u);
    EXPECT_EQ(received[0], big);
}

// Ten connections that say nothing must not make a second start think no
// editor runs (and open a second one): each is served on its own, so the
// real client is answered at once, while the silent ones still wait out
// their long time-out.
TEST_F(InstanceChannelTest, SilentClientsDoNotMakeASecondStartOpenItsOwnEditor)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start(recorder(), 10000);
    std::vector<int> silent;
    for (int i = 0; i < 10; ++i) silent.push_back(connectRaw(*server));
    EXPECT_EQ(HandOverCommandString(dir.path(), "a.txt", 2000), HandOverResult::Accepted);
    EXPECT_EQ(HandOverCommandString(dir.path(), "b.txt", 2000), HandOverResult::Accepted);
    for (const int fd : silent) ::close(fd);
    server->stop();
    EXPECT_EQ(received, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A server that greeted is alive: its answer may wait for a main thread
// that is busy, longer than the time-out of the greeting.
TEST_F(InstanceChannelTest, AnAnswerThatComesLateStillCounts)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    server->start([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return true;
    });
    EXPECT_EQ(HandOverCommandString(dir.path(), "a.txt", 300), HandOverResult::Accepted);
    server->stop();
}

TEST_F(InstanceChannelTest, AServerThatNeverGreetsCountsAsNone)
{
    auto server = InstanceServer::Claim(dir.path());
    ASSERT_NE(server, nullptr);
    // Bound and listening, but it never greets: the client gives up.
    EXPECT_EQ(HandOverCommandString(dir.path(), "x", 300, 0), HandOverResult::NoServer);
}

TEST(InstanceFrame, DecodesOnlyWholeFramesWithinTheLimit)
{
    std::string out;
    EXPECT_EQ(DecodeHandOver(EncodeFrame("abc"), out), FrameStatus::Complete);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(DecodeHandOver(EncodeFrame("abc").substr(0, 5), out), FrameStatus::Incomplete);
    EXPECT_EQ(DecodeHandOver("\x01\x00", out), FrameStatus::Incomplete);
    EXPECT_EQ(DecodeHandOver(std::string_view("\xff\xff\xff\xff", 4), out), FrameStatus::TooLong);
    EXPECT_EQ(DecodeHandOver(EncodeFrame(""), out), FrameStatus::Complete);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace tev
