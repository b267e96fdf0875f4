// The clients of a local socket server, each served on a small thread of
// its own, so that one client that connects and says nothing holds up only
// itself (each thread ends at its own time-out) and never the next one.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tev {

class ClientThreads {
public:
    // At most `limit` clients are served at once; the ones beyond are
    // turned away (closed unanswered) until a thread ends.
    explicit ClientThreads(std::size_t limit = 64) : limit_(limit) {}
    // Waits for every client thread (each ends at its own time-out).
    ~ClientThreads();
    ClientThreads(const ClientThreads&) = delete;
    ClientThreads& operator=(const ClientThreads&) = delete;

    // Runs serve(fd) on a thread of its own, which closes fd at its end;
    // false, with fd closed at once, when `limit` clients are being served.
    bool serve(int fd, std::function<void(int fd)> serve);
    // Clients being served now.
    std::size_t running();

private:
    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void joinEnded();

    std::size_t limit_;
    std::vector<Client> clients_;
};

}  // namespace tev
