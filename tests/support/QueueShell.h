// A Shell whose posted and sent work waits in a queue that the test's
// main thread drains, as the event loop of a program would: worker tests
// see work run on the main thread, later.
#pragma once

#include "platform/MainThreadQueue.h"
#include "tests/support/RecordingShell.h"

namespace tev::test {

class QueueShell : public RecordingShell {
public:
    void post(std::function<void()> fn) override { queue.post(std::move(fn)); }
    void send(std::function<void()> fn) override { queue.send(std::move(fn)); }
    bool onMainThread() const override { return queue.onMainThread(); }

    MainThreadQueue queue;
};

}  // namespace tev::test
