// Checks shared by the fuzz targets. A broken invariant is reported like a
// crash: the message, then abort(), which libFuzzer records with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "commands/CommandArgs.h"

namespace tev::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

#define TEV_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) ::tev::fuzz::Fail(#condition, __FILE__, __LINE__); \
    } while (0)

// An argument block a parser produced reads back item by item to its end,
// as the commands that take it read it.
inline bool WellFormedArguments(const std::vector<unsigned char>& block)
{
    ArgReader reader(block);
    while (!reader.atEnd())
        if (!reader.item()) return false;
    return true;
}

}  // namespace tev::fuzz
