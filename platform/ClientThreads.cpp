/*
 * Keeps one thread per accepted client and reaps finished ones lazily: each thread closes its fd
 * and then sets its shared ended flag, and serve and running first join every flagged thread, so
 * only live clients count against the limit.
 */
#include "platform/ClientThreads.h"

#include <unistd.h>

#include <system_error>

namespace tev {

ClientThreads::~ClientThreads()
{
    for (Client& c : clients_) c.thread.join();
}

void ClientThreads::joinEnded()
{
    // Removal moves the last client into slot i and does not advance i, so the moved one is
    // checked as well; the order of clients is not kept.
    for (std::size_t i = 0; i < clients_.size();) {
        if (clients_[i].ended->load(std::memory_order_acquire)) {
            clients_[i].thread.join();
            clients_[i] = std::move(clients_.back());
            clients_.pop_back();
        } else {
            ++i;
        }
    }
}

std::size_t ClientThreads::running()
{
    joinEnded();
    return clients_.size();
}

bool ClientThreads::serve(int fd, std::function<void(int)> serve)
{
    joinEnded();
    if (clients_.size() >= limit_) {
        ::close(fd);
        return false;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread t([fd, ended, serve = std::move(serve)] {
            serve(fd);
            ::close(fd);
            // The release store pairs with the acquire load in joinEnded, so a client seen as
            // ended has already closed its fd.
            ended->store(true, std::memory_order_release);
        });
        clients_.push_back(Client{std::move(t), std::move(ended)});
    } catch (const std::system_error&) {
        // No thread to be had: the client goes unanswered, as one beyond the limit.
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace tev
