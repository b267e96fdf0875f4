// Loads a benchmark's text into a buffer in full chunks, as the loader
// would, without a file.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/EditBuffer.h"
#include "text/TextStore.h"

namespace tev {

inline void LoadBenchText(EditBuffer& b, std::string_view text)
{
    ResetBuffer(b, 1);
    BeginLoading(b);
    for (std::size_t at = 0; at < text.size(); at += kChunkSize) {
        // Every chunk is allocated at the full kChunkSize and passed with that capacity, but only
        // n bytes are filled; with a text of two and a half chunks, the third gets n = kChunkSize
        // / 2. Nothing here frees the chunks. An empty text runs no iteration, so the buffer goes
        // from BeginLoading straight to FinishLoading with no chunk.
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kChunkSize, text.size() - at));
        auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkSize));
        std::memcpy(chunk, text.data() + at, static_cast<std::size_t>(n));
        AppendLoadedChunk(b, chunk, n, kChunkSize);
    }
    FinishLoading(b);
}

// Lines of C: declarations, calls and assignments over a small
// vocabulary in which "value" stands as a whole word about every 200 bytes.
inline std::string CLikeText(std::int64_t bytes)
{
    // "value_t" and "values" contain "value" but not as a whole word, so only the plain "value"
    // entry matches a whole-word search.
    static const char* const kWords[] = {"int", "char", "return", "if", "else", "for", "while", "struct",
                                         "static", "const", "void", "size_t", "buffer", "count", "index",
                                         "result", "value", "value_t", "values", "data", "ptr", "len",
                                         "node", "next", "prev", "MAX_LEN", "Node"};
    constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
    std::string s;
    s.reserve(static_cast<std::size_t>(bytes) + 200);
    // A fixed seed makes the same text on every run. The linear congruential step keeps bits 16
    // and up, leaving out the weak low bits.
    std::uint32_t seed = 7;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    while (static_cast<std::int64_t>(s.size()) < bytes) {
        // Of ten draws, one closes a brace, one opens a function head, and eight write an
        // assignment of 2 to 7 terms.
        const int k = rnd(10);
        if (k == 0) {
            s += "}\n";
        } else if (k == 1) {
            s += "static int ";
            s += kWords[rnd(kWordCount)];
            s += "_" + std::to_string(rnd(10000)) + "(const char *" + kWords[rnd(kWordCount)] + ", size_t n)\n{\n";
        } else {
            const int terms = 2 + rnd(6);
            s += "    ";
            s += kWords[rnd(kWordCount)];
            s += " = (";
            for (int t = 0; t < terms; ++t) {
                if (t) s += " + ";
                s += kWords[rnd(kWordCount)];
            }
            s += ");\n";
        }
    }
    // The loop stops only after a whole line has passed `bytes`, so the text runs over; the extra
    // 200 reserved bytes leave room for that last line, and resize cuts the text back to exactly
    // `bytes`, possibly mid-line.
    s.resize(static_cast<std::size_t>(bytes));
    return s;
}

}  // namespace tev
