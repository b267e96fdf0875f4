// Sharing a document's lock between the main thread and its workers.
//
// A worker takes the lock for short slices (a bounded amount of work,
// well under a millisecond) and looks at its stop request inside each;
// between slices it lets the main thread in when that one waits. The main
// thread never blocks on a lock a worker holds for long: painting tries
// the lock and, failing, shows the last frame and catches up a moment
// later; what must have the lock asks for it first, so the worker's next
// slice waits.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "text/EditBuffer.h"

namespace tev {

// How long a main-thread request keeps the workers waiting at most.
constexpr std::chrono::milliseconds kLockRequestSpan{20};

// Main thread: takes the lock, asking the workers to let go between
// their slices meanwhile.
std::unique_lock<std::recursive_mutex> LockForMainThread(EditBuffer& b);
// Main thread: the lock if it is free now; otherwise an unlocked guard,
// and the workers are asked to let go at their next slice's end (the
// caller tries again shortly).
std::unique_lock<std::recursive_mutex> TryLockForMainThread(EditBuffer& b);

// Worker, between slices, holding no lock: waits while the main thread
// asks for the lock (at most kLockRequestSpan, less when `stop` says so).
void LetMainThreadIn(EditBuffer& b, const std::function<bool()>& stop = {});

// Worker: a copy of the whole text, read under the lock in slices of
// `sliceBytes`, letting the main thread in between them. A change of the
// text between two slices starts the copy again; after a few such
// restarts the rest is copied in one hold. Empty when `stop` says so.
std::string CopyTextInSlices(EditBuffer& b, const std::function<bool()>& stop, Pos sliceBytes = 1 << 20);

}  // namespace tev
