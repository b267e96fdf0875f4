// Basic units of the text engine. Positions are 0-based byte offsets and
// lines 1-based line numbers, both 64-bit: a text is limited by memory, not
// by its positions. Columns are 1-based and 32-bit (see kMaxColumn).
#pragma once

#include <cstdint>
#include <limits>

namespace tev {

using Pos = std::int64_t;
using LineNo = std::int64_t;
using Column = std::int32_t;

// A number of one kind: made explicitly, compared and added only with its
// own kind, so that handing a line where a position is wanted does not
// compile. Used where positions, lines and line counts travel side by
// side (the window's repaint calls, the watchers' change records).
template <class Kind>
struct Strong {
    std::int64_t value = 0;

    constexpr Strong() = default;
    constexpr explicit Strong(std::int64_t v) : value(v) {}
    friend constexpr auto operator<=>(Strong, Strong) = default;
    constexpr Strong operator+(Strong o) const { return Strong(value + o.value); }
    constexpr Strong operator-(Strong o) const { return Strong(value - o.value); }
    constexpr Strong operator-() const { return Strong(-value); }
};

using TextPos = Strong<struct TextPosKind>;      // a byte offset in the text
using TextLine = Strong<struct TextLineKind>;    // a 1-based line number
using LineDelta = Strong<struct LineDeltaKind>;  // lines inserted (> 0) or removed (< 0)

constexpr std::int32_t kChunkSize = 10000;     // most bytes one chunk holds
// The last display column. Lines are of any length, but a column is 32-bit
// and a long line reaches column 2^31 without tabs and far beyond with
// them. So columns past this limit are stored as the limit:
// positions stay exact, and the limit leaves room for the sums of column
// arithmetic (a tab's stop, the left column plus the window's width) within
// 32 bits. Column walks count in 64 bits (text/LineColumns.h).
constexpr Column kMaxColumn = 2'000'000'000;
// A bound no text reaches (memory runs out long before); it leaves room for
// the sums of position arithmetic within 64 bits, and serves as "no limit"
// where a scan takes an end.
constexpr Pos kMaxTextLength = std::numeric_limits<std::int64_t>::max() / 4;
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
