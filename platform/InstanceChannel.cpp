#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"

namespace tev {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSocketName = "instance.sock";
constexpr const char* kLockName = "instance.lock";

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads exactly n bytes before the deadline.
bool readAll(int fd, char* out, std::size_t n, Clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t k = ::recv(fd, out + got, n - got, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) return false;
        got += static_cast<std::size_t>(k);
    }
    return true;
}

bool writeAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) return false;
        sent += static_cast<std::size_t>(k);
    }
    return true;
}

bool addressOf(const std::string& path, sockaddr_un& a)
{
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::uint32_t readLength(const char* p)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

}  // namespace

std::string InstanceFolder()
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

std::string EncodeFrame(std::string_view payload)
{
    std::string out(4, '\0');
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(payload);
    return out;
}

FrameStatus DecodeFrame(std::string_view bytes, std::string& payload)
{
    if (bytes.size() < 4) return FrameStatus::Incomplete;
    const std::uint32_t n = readLength(bytes.data());
    if (n > kMaxHandOverBytes) return FrameStatus::TooLong;
    if (bytes.size() - 4 < n) return FrameStatus::Incomplete;
    payload.assign(bytes.substr(4, n));
    return FrameStatus::Complete;
}

HandOverResult HandOverCommandString(const std::string& folder, std::string_view commands, int timeoutMs,
                                     int waitForServerMs)
{
    if (folder.empty() || commands.size() > kMaxHandOverBytes) return HandOverResult::NoServer;
    sockaddr_un a{};
    if (!addressOf(JoinPath(folder, kSocketName), a)) return HandOverResult::NoServer;
    const Clock::time_point waitUntil = Clock::now() + std::chrono::milliseconds(waitForServerMs);
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return HandOverResult::NoServer;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) break;
        const int e = errno;
        ::close(fd);
        fd = -1;
        if ((e != ENOENT && e != ECONNREFUSED) || Clock::now() >= waitUntil) return HandOverResult::NoServer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    HandOverResult result = HandOverResult::NoServer;
    char greeting[kInstanceGreeting.size()];
    if (readAll(fd, greeting, sizeof greeting, deadline) &&
        std::string_view(greeting, sizeof greeting) == kInstanceGreeting &&
        writeAll(fd, EncodeFrame(commands), deadline)) {
        char answer[2];
        if (readAll(fd, answer, 2, deadline))
            result = std::string_view(answer, 2) == "OK" ? HandOverResult::Accepted : HandOverResult::Refused;
    }
    ::close(fd);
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
    sockaddr_un a{};
    if (!addressOf(s->socketPath_, a)) return nullptr;
    ::unlink(s->socketPath_.c_str());
    s->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s->listenFd_ < 0) return nullptr;
    const mode_t old = ::umask(077);
    const int bound = ::bind(s->listenFd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::umask(old);
    if (bound != 0 || ::listen(s->listenFd_, 128) != 0) return nullptr;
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
    while (!stopping_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (p[1].revents & POLLIN) || stopping_) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serveClient(fd);
        ::close(fd);
    }
}

void InstanceServer::serveClient(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(clientTimeoutMs_);
    if (!writeAll(fd, kInstanceGreeting, deadline)) return;
    char head[4];
    if (!readAll(fd, head, 4, deadline)) return;
    const std::uint32_t n = readLength(head);
    if (n > kMaxHandOverBytes) {
        writeAll(fd, "NO", deadline);
        return;
    }
    std::string commands(n, '\0');
    if (n > 0 && !readAll(fd, commands.data(), n, deadline)) return;
    const bool taken = handler_ && handler_(commands);
    writeAll(fd, taken ? "OK" : "NO", deadline);
}

}  // namespace tev
