/*
 * Estimates how many bytes the program may still allocate. It takes a figure from the environment,
 * else the kernel, then lowers it to the room left under the address-space and data limits, and it
 * formats byte counts for messages.
 */
#include "platform/Memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tev {

namespace {

// MemAvailable from /proc/meminfo; none where the kernel does not give it.
std::int64_t kernelAvailable()
{
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return -1;
    char line[256];
    std::int64_t kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        long long v = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &v) == 1) {
            kib = v;
            break;
        }
    }
    std::fclose(f);
    // The file gives kibibytes, so 2048 kB becomes 2097152 bytes; with no MemAvailable line, kib
    // stays -1.
    return kib < 0 ? -1 : kib * 1024;
}

// The room left under a resource limit, or "no limit".
std::int64_t roomUnder(int resource, std::int64_t used)
{
    rlimit lim{};
    if (::getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::int64_t>::max();
    const auto cap = static_cast<std::int64_t>(lim.rlim_cur);
    // A cap of 8 GB with 2 GB used leaves 6 GB, and a program already at or over its cap gets 0.
    return cap > used ? cap - used : 0;
}

// The program's own virtual size, from /proc/self/statm.
std::int64_t ownSize()
{
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    long long pages = 0;
    const bool ok = std::fscanf(f, "%lld", &pages) == 1;
    std::fclose(f);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace

std::int64_t AvailableMemoryBytes()
{
    std::int64_t avail = -1;
    if (const char* forced = std::getenv("TEV_AVAILABLE_MEMORY"); forced && *forced) {
        char* end = nullptr;
        const long long v = std::strtoll(forced, &end, 10);
        // Only a whole, non-negative decimal counts: "12abc" or "-5" leave avail at -1, so the
        // kernel's figure is used instead.
        if (end && *end == '\0' && v >= 0) avail = v;
    }
    if (avail < 0) avail = kernelAvailable();
    if (avail < 0) avail = static_cast<std::int64_t>(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    const std::int64_t own = ownSize();
    const std::int64_t asRoom = roomUnder(RLIMIT_AS, own);
    const std::int64_t dataRoom = roomUnder(RLIMIT_DATA, own);
    if (asRoom < avail) avail = asRoom;
    if (dataRoom < avail) avail = dataRoom;
    return avail;
}

const char* FormatByteSize(std::int64_t bytes, char (&out)[32])
{
    if (bytes >= 1'000'000'000) std::snprintf(out, sizeof out, "%.1f GB", static_cast<double>(bytes) / 1e9);
    else std::snprintf(out, sizeof out, "%lld MB", static_cast<long long>((bytes + 999'999) / 1'000'000));
    return out;
}

}  // namespace tev
