#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/ClientThreads.h"
#include "platform/Paths.h"

namespace tev {

namespace {

using Clock = SocketClock;

constexpr const char* kSocketName = "instance.sock";
constexpr const char* kLockName = "instance.lock";

}  // namespace

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return "";
    const std::string folder = JoinPath(runtime, "tev");
    if (EnsureDirectory(folder, 0700) != 0) return "";
    struct stat st {};
    // Only a folder of our own that nobody else may enter holds the socket.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return folder;
}

FrameStatus DecodeHandOver(std::string_view bytes, std::string& payload)
{
    return DecodeFrame(bytes, payload, kMaxHandOverBytes);
}

namespace {

enum class Exchange { Answered, TurnedAway, Silent };

// One connection's exchange. A server that closes before its greeting
// turned this client away (it serves as many clients as it may); one that
// greeted is alive, and its answer may wait for its windows' main thread.
Exchange exchange(int fd, std::string_view commands, Clock::time_point deadline, int answerTimeoutMs,
                  HandOverResult& result)
{
    char greeting[kInstanceGreeting.size()];
    if (!ReadExactly(fd, greeting, sizeof greeting, deadline)) {
        char probe;
        return Clock::now() < deadline && ::recv(fd, &probe, 1, MSG_DONTWAIT) == 0 ? Exchange::TurnedAway
                                                                                     : Exchange::Silent;
    }
    if (std::string_view(greeting, sizeof greeting) != kInstanceGreeting) return Exchange::Silent;
    const Clock::time_point answerBy =
        std::max(deadline, Clock::now() + std::chrono::milliseconds(answerTimeoutMs));
    char answer[2];
    if (!WriteExactly(fd, EncodeFrame(commands), answerBy) || !ReadExactly(fd, answer, 2, answerBy))
        return Exchange::Silent;
    result = std::string_view(answer, 2) == "OK" ? HandOverResult::Accepted : HandOverResult::Refused;
    return Exchange::Answered;
}

}  // namespace

HandOverResult HandOverCommandString(const std::string& folder, std::string_view commands, int timeoutMs,
                                     int waitForServerMs, int answerTimeoutMs)
{
    if (folder.empty() || commands.size() > kMaxHandOverBytes) return HandOverResult::NoServer;
    const std::string path = JoinPath(folder, kSocketName);
    const Clock::time_point waitUntil = Clock::now() + std::chrono::milliseconds(waitForServerMs);
    int fd;
    // A server that holds the lock may not be listening yet.
    while ((fd = ConnectLocal(path)) < 0) {
        if (Clock::now() >= waitUntil) return HandOverResult::NoServer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    HandOverResult result = HandOverResult::NoServer;
    // A server busy with as many clients as it serves at once turns the
    // next away; that one tries again until its time is up.
    for (;;) {
        const Exchange e = exchange(fd, commands, deadline, answerTimeoutMs, result);
        ::close(fd);
        if (e != Exchange::TurnedAway || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if ((fd = ConnectLocal(path)) < 0) break;
    }
    return result;
}

std::unique_ptr<InstanceServer> InstanceServer::Claim(const std::string& folder)
{
    if (folder.empty()) return nullptr;
    std::unique_ptr<InstanceServer> s(new InstanceServer);
    const std::string lockPath = JoinPath(folder, kLockName);
    s->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (s->lockFd_ < 0) return nullptr;
    if (::flock(s->lockFd_, LOCK_EX | LOCK_NB) != 0) return nullptr;
    // The lock is ours: whatever socket is there was left by an instance
    // that has ended.
    s->socketPath_ = JoinPath(folder, kSocketName);
    s->listenFd_ = ListenLocal(s->socketPath_);
    if (s->listenFd_ < 0) return nullptr;
    if (::pipe2(s->wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    return s;
}

InstanceServer::~InstanceServer()
{
    stop();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    for (int fd : wakeFds_)
        if (fd >= 0) ::close(fd);
    if (lockFd_ >= 0) ::close(lockFd_);
}

void InstanceServer::start(Handler handler, int clientTimeoutMs)
{
    if (thread_.joinable()) return;
    handler_ = std::move(handler);
    clientTimeoutMs_ = clientTimeoutMs;
    thread_ = std::thread([this] { serve(); });
}

void InstanceServer::stop()
{
    stopping_ = true;
    if (wakeFds_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t k = ::write(wakeFds_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
}

void InstanceServer::serve()
{
    {
        // Each client on a thread of its own: one that says nothing holds
        // only itself up, until its time-out. They all end before serve().
        ClientThreads clients;
        while (!stopping_) {
            pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
            const int r = ::poll(p, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (p[1].revents & POLLIN) || stopping_) break;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            clients.serve(fd, [this](int client) { serveClient(client); });
        }
    }
}

void InstanceServer::serveClient(int fd)
{
    if (!PeerIsSameUser(fd)) return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(clientTimeoutMs_);
    if (!WriteExactly(fd, kInstanceGreeting, deadline)) return;
    char head[4];
    if (!ReadExactly(fd, head, 4, deadline)) return;
    const std::uint32_t n = FrameLength(head);
    if (n > kMaxHandOverBytes) {
        WriteExactly(fd, "NO", deadline);
        return;
    }
    std::string commands(n, '\0');
    if (n > 0 && !ReadExactly(fd, commands.data(), n, deadline)) return;
    bool taken;
    {
        // The handler sees one string at a time, as it would from one thread.
        std::lock_guard<std::mutex> g(handlerMutex_);
        taken = handler_ && handler_(commands);
    }
    // The answer gets time of its own: the handler may have waited for the
    // windows' main thread.
    WriteExactly(fd, taken ? "OK" : "NO", Clock::now() + std::chrono::milliseconds(clientTimeoutMs_));
}

}  // namespace tev
