// How much memory the program can still take, for deciding whether a file
// can be held before reading it.
#pragma once

#include <cstdint>

namespace tev {

// Bytes the program can allocate without pushing the system into swapping
// or past its own address-space or data limits: the kernel's estimate of
// available memory (MemAvailable), lowered to the room left under
// RLIMIT_AS and RLIMIT_DATA. TEV_AVAILABLE_MEMORY (a number of bytes)
// stands in for the system's figure, for tests.
std::int64_t AvailableMemoryBytes();

// "1.5 GB": a byte count for messages, in decimal units.
const char* FormatByteSize(std::int64_t bytes, char (&out)[32]);

}  // namespace tev
