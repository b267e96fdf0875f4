// Basic units of the text engine. Positions are 0-based byte offsets held
// in 32 bits, so a text stays below 2 GiB; lines and columns are 1-based.
#pragma once

#include <cstdint>
#include <limits>

namespace tev {

using Pos = std::int32_t;
using LineNo = std::int32_t;
using Column = std::int32_t;

constexpr std::int32_t kChunkSize = 10000;     // most bytes one chunk holds
constexpr Column kMaxColumn = 9999;            // last display column
constexpr Pos kMaxTextLength = std::numeric_limits<std::int32_t>::max();
constexpr int kSlotCount = 22;
constexpr int kGeneralSaveSlot = 15;

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kTab = 9;

// Flags of InsertText and DeleteText.
enum EditFlags : unsigned {
    kEditNormal = 0,
    kSkipJournal = 1,  // do not journal the change
    kSkipText = 2,     // journal and shift positions, leave the bytes alone
    kSkipAdjust = 4,   // change the bytes, shift nothing, no follow-up
};

}  // namespace tev
