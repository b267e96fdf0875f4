#include "documents/Utf8Check.h"

#include <cstdint>
#include <cstring>

#include "core/Utf8.h"

namespace tev {

namespace {

constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);

// The bytes a lead byte's sequence takes; 0 for a byte that leads none.
constexpr int sequenceLength(unsigned char c)
{
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

constexpr bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The second byte of a three- or four-byte sequence: its range rules out
// overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
constexpr bool secondByteFits(unsigned char lead, unsigned char second)
{
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return continuation(second);
    }
}

// Checks bytes [0, count): count when all of it is whole characters, the
// start of a sequence that the end cuts short, or kInvalid.
std::size_t scan(const unsigned char* b, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        while (i + 16 <= count) {
            std::uint64_t w0;
            std::uint64_t w1;
            std::memcpy(&w0, b + i, 8);
            std::memcpy(&w1, b + i + 8, 8);
            if ((w0 | w1) & 0x8080808080808080ull) break;
            i += 16;
        }
        // Bytes one at a time up to the next run of characters beyond ASCII
        // (or back to the sixteen-byte steps).
        const std::size_t stop = i + 16 < count ? i + 16 : count;
        while (i < stop && b[i] < 0x80) ++i;
        while (i < count && b[i] >= 0x80) {
            const unsigned char c = b[i];
            if (c >= 0xC2 && c <= 0xDF) {
                if (i + 2 > count) return i;
                if (!continuation(b[i + 1])) return kInvalid;
                i += 2;
            } else if (c >= 0xE0 && c <= 0xEF) {
                if (i + 3 > count) return i;
                if (!secondByteFits(c, b[i + 1]) || !continuation(b[i + 2])) return kInvalid;
                i += 3;
            } else if (c >= 0xF0 && c <= 0xF4) {
                if (i + 4 > count) return i;
                if (!secondByteFits(c, b[i + 1]) || !continuation(b[i + 2]) || !continuation(b[i + 3])) return kInvalid;
                i += 4;
            } else {
                return kInvalid;
            }
        }
    }
    return count;
}

}  // namespace

void LoadedUtf8Check::feed(const unsigned char* bytes, std::size_t count)
{
    if (!valid_) return;
    // Finish a sequence the previous piece cut short.
    while (pendingCount_ > 0 && count > 0) {
        pending_[pendingCount_++] = *bytes++;
        --count;
        if (pendingCount_ < static_cast<std::size_t>(sequenceLength(pending_[0]))) {
            if (!continuation(pending_[pendingCount_ - 1])) valid_ = false;
            if (!valid_) return;
            continue;
        }
        if (Utf8SequenceAt(pending_, pendingCount_) == 0) {
            valid_ = false;
            return;
        }
        pendingCount_ = 0;
    }
    const std::size_t whole = scan(bytes, count);
    if (whole == kInvalid) {
        valid_ = false;
        return;
    }
    // What is left is shorter than the sequence its lead asks for.
    for (std::size_t i = whole; i < count; ++i) pending_[pendingCount_++] = bytes[i];
}

}  // namespace tev
