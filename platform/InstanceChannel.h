// One running editor per user: the first start serves a Unix domain socket
// in the user's runtime folder, a second start hands its command string
// over and exits.
//
// Election: the instance that holds the lock file beside the socket is the
// server. The kernel drops the lock when that process ends however it
// ends, so a socket left by a crashed instance is stale exactly when the
// lock can be taken, and two simultaneous first starts elect one server.
//
// Exchange on one connection: the server checks that the peer runs as the
// same user, sends the 10-byte greeting; the client, only on that exact
// greeting, sends one frame (a 4-byte little-endian length, then the
// command string); the server answers "OK" when it took the string and
// "NO" when it did not (a full document table, a string too long). A
// client that gets no "OK" in time opens its files itself, so nothing a
// user asked for is dropped silently. Every read and write has a time-out
// and none raises SIGPIPE.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/SocketIo.h"

namespace tev {

constexpr std::string_view kInstanceGreeting = "TEV-INST-1";
// The longest command string a client may hand over.
constexpr std::size_t kMaxHandOverBytes = 1u << 20;

// $XDG_RUNTIME_DIR/tev, created with mode 0700 and checked to be the
// user's own; "" when there is no usable runtime folder.
std::string RuntimeFolder();

// Reads one hand-over frame from the start of `bytes` (SocketIo.h).
FrameStatus DecodeHandOver(std::string_view bytes, std::string& payload);

enum class HandOverResult {
    Accepted,  // the running instance took the string
    Refused,   // it answered, but did not take it
    NoServer,  // nothing (or nothing of ours) answered in time
};
// Client side. Retries a missing socket for up to `waitForServerMs` (a
// server that holds the lock may still be starting), and a server that
// turns it away unanswered (busy with as many clients as it serves at
// once) until `timeoutMs`. A server that greeted is alive: its answer is
// awaited for up to `answerTimeoutMs`, since it comes from the windows'
// main thread, and a second instance is never started while the first
// answers.
HandOverResult HandOverCommandString(const std::string& folder, std::string_view commands, int timeoutMs = 2000,
                                     int waitForServerMs = 1000, int answerTimeoutMs = 30000);

class InstanceServer {
public:
    // On the server's thread: true when the string was taken.
    using Handler = std::function<bool(const std::string& commands)>;

    // Takes the instance lock and binds the socket (replacing a stale
    // one); null when another instance holds the lock or the socket cannot
    // be made.
    static std::unique_ptr<InstanceServer> Claim(const std::string& folder);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Serves connections on a thread of its own, each client on a small
    // thread of its own with `clientTimeoutMs` to send its string; the
    // handler is called for one string at a time.
    void start(Handler handler, int clientTimeoutMs = 2000);
    // Ends the thread; the socket goes with the object.
    void stop();
    const std::string& socketPath() const { return socketPath_; }

private:
    InstanceServer() = default;
    void serve();
    void serveClient(int fd);

    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::string socketPath_;
    Handler handler_;
    int clientTimeoutMs_ = 2000;
    std::mutex handlerMutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tev
