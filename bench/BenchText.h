// Loads a benchmark's text into a buffer in full chunks, as the loader
// would, without a file.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/EditBuffer.h"
#include "core/TextStore.h"

namespace tev {

inline void LoadBenchText(EditBuffer& b, std::string_view text)
{
    ResetBuffer(b, 1);
    BeginLoading(b);
    for (std::size_t at = 0; at < text.size(); at += kChunkSize) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kChunkSize, text.size() - at));
        auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkSize));
        std::memcpy(chunk, text.data() + at, static_cast<std::size_t>(n));
        AppendLoadedChunk(b, chunk, n, kChunkSize);
    }
    FinishLoading(b);
}

}  // namespace tev
