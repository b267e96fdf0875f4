/*
 * Moves bytes over AF_UNIX stream sockets, calling poll before each recv or send so that every
 * call ends by its deadline, and frames payloads with a four-byte little-endian length. ReadFrame
 * reads the header, checks it against the limit and then reads the body. DecodeFrame does the same
 * on bytes already in a buffer.
 */
#include "platform/SocketIo.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tev {

namespace {

// Clamped to 0, so a passed deadline makes poll return at once; a negative timeout would make poll
// wait without end.
int remainingMs(SocketClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool addressOf(const std::string& path, sockaddr_un& a)
{
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path that fills it exactly is refused; the
    // memcpy copies that NUL.
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::uint32_t readLength(const char* p)
{
    // Built byte by byte, low byte first, so the result does not depend on host byte order: bytes
    // 05 01 00 00 give 5 + 256 = 261.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

}  // namespace

bool ReadExactly(int fd, char* out, std::size_t n, SocketClock::time_point deadline)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        // An interrupted poll is retried with the time left; a time-out (0) or any other poll
        // error fails the read.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t k = ::recv(fd, out + got, n - got, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // recv returning 0 means the peer closed before n bytes arrived.
        if (k <= 0) return false;
        got += static_cast<std::size_t>(k);
    }
    return true;
}

bool WriteExactly(int fd, std::string_view bytes, SocketClock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
        const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) return false;
        sent += static_cast<std::size_t>(k);
    }
    return true;
}

int ConnectLocal(const std::string& path)
{
    sockaddr_un a{};
    if (!addressOf(path, a)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ListenLocal(const std::string& path)
{
    sockaddr_un a{};
    if (!addressOf(path, a)) return -1;
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // The umask 077 makes bind create the socket file with mode 0600; the old mask is put back
    // whatever bind returned.
    const mode_t old = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 128) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsSameUser(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    // SO_PEERCRED gives the connected peer's credentials; a failed query counts as a different
    // user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::geteuid();
}

std::uint32_t FrameLength(const char* head)
{
    return readLength(head);
}

std::string EncodeFrame(std::string_view payload)
{
    std::string out(4, '\0');
    const auto n = static_cast<std::uint32_t>(payload.size());
    // Low byte first, the inverse of readLength.
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(payload);
    return out;
}

FrameStatus DecodeFrame(std::string_view bytes, std::string& payload, std::size_t limit)
{
    if (bytes.size() < 4) return FrameStatus::Incomplete;
    const std::uint32_t n = readLength(bytes.data());
    // The limit is checked before completeness, so an oversized frame is refused as soon as its
    // header has arrived.
    if (n > limit) return FrameStatus::TooLong;
    // bytes holds at least 4 here, so the subtraction cannot wrap.
    if (bytes.size() - 4 < n) return FrameStatus::Incomplete;
    payload.assign(bytes.substr(4, n));
    return FrameStatus::Complete;
}

bool ReadFrame(int fd, std::string& payload, std::size_t limit, SocketClock::time_point deadline)
{
    char head[4];
    if (!ReadExactly(fd, head, 4, deadline)) return false;
    const std::uint32_t n = readLength(head);
    // Checked before allocating, so a large announced length never makes payload grow past limit.
    if (n > limit) return false;
    payload.assign(n, '\0');
    // An empty payload needs no second read.
    return n == 0 || ReadExactly(fd, payload.data(), n, deadline);
}

}  // namespace tev
