#include "documents/Utf8Check.h"

#include <cstdint>
#include <cstring>

#include "text/Utf8.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TEV_UTF8_VECTORS 1
#endif

namespace tev {

namespace {

#if TEV_UTF8_VECTORS
// Sixteen bytes at a time with byte shuffles as lookup tables (after Keiser
// and Lemire, "Validating UTF-8 in less than one instruction per byte"):
// each byte is classified with the one before it by three table lookups
// whose common bits name an error, and the bytes that must continue a
// three- or four-byte sequence are found from the bytes two and three
// before.
enum : std::uint8_t {
    kTooShort = 1 << 0,   // a lead or ASCII where a continuation must be
    kTooLong = 1 << 1,    // a continuation after ASCII
    kOverlong3 = 1 << 2,  // E0 80..9F
    kTooLarge = 1 << 3,   // F4 90.., F5..
    kSurrogate = 1 << 4,  // ED A0..BF
    kOverlong2 = 1 << 5,  // C0, C1
    kTooLarge1000 = 1 << 6,
    kOverlong4 = 1 << 6,  // F0 80..8F
    kTwoConts = 1 << 7,   // a continuation after a continuation (unless 3rd/4th byte)
    kCarry = kTooShort | kTooLong | kTwoConts,
};

struct VectorState {
    __m128i previous = _mm_setzero_si128();
    __m128i incomplete = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
};

__attribute__((target("ssse3"))) inline __m128i high4(__m128i v)
{
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3"))) void checkBlock(VectorState& s, __m128i in)
{
    if (_mm_movemask_epi8(in) == 0) {
        // ASCII: a sequence the block before left open stays open.
        s.error = _mm_or_si128(s.error, s.incomplete);
        s.incomplete = _mm_setzero_si128();
        s.previous = in;
        return;
    }
    const __m128i prev1 = _mm_alignr_epi8(in, s.previous, 15);
    const __m128i byte1High = _mm_shuffle_epi8(
        _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
                      kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                      static_cast<char>(kTooShort | kTooLarge | kTooLarge1000 | kOverlong4)),
        high4(prev1));
    const __m128i byte1Low = _mm_shuffle_epi8(
        _mm_setr_epi8(static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4), static_cast<char>(kCarry | kOverlong2),
                      static_cast<char>(kCarry), static_cast<char>(kCarry), static_cast<char>(kCarry | kTooLarge),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000 | kSurrogate),
                      static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000)),
        _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
    const __m128i byte2High = _mm_shuffle_epi8(
        _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge), kTooShort, kTooShort, kTooShort,
                      kTooShort),
        high4(in));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
    const __m128i prev2 = _mm_alignr_epi8(in, s.previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(in, s.previous, 13);
    // Only 111_____ two back and 1111____ three back reach 0x80 here.
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm_or_si128(s.error, _mm_xor_si128(must23, special));
    // A lead in the last three bytes whose sequence runs past the block.
    const __m128i last = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    s.incomplete = _mm_subs_epu8(in, last);
    s.previous = in;
}

__attribute__((target("ssse3"))) bool anyError(const VectorState& s)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(s.error, _mm_setzero_si128())) != 0xFFFF;
}

__attribute__((target("ssse3"))) void checkBlocks(VectorState& s, const unsigned char* b, std::size_t blocks)
{
    std::size_t k = 0;
    while (k < blocks) {
        // Four blocks of ASCII at once: only an open sequence before them matters.
        if (k + 4 <= blocks) {
            const auto* v = reinterpret_cast<const __m128i*>(b + 16 * k);
            const __m128i last = _mm_loadu_si128(v + 3);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                             _mm_or_si128(_mm_loadu_si128(v + 2), last));
            if (_mm_movemask_epi8(any) == 0) {
                s.error = _mm_or_si128(s.error, s.incomplete);
                s.incomplete = _mm_setzero_si128();
                s.previous = last;
            } else {
                for (int j = 0; j < 4; ++j) checkBlock(s, _mm_loadu_si128(v + j));
            }
            k += 4;
            continue;
        }
        checkBlock(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k)));
        ++k;
    }
}

__attribute__((target("ssse3"))) void closeBlocks(VectorState& s)
{
    s.error = _mm_or_si128(s.error, s.incomplete);
    s.incomplete = _mm_setzero_si128();
}

bool haveVectors()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

struct LoadedUtf8Check::Vectors {
#if TEV_UTF8_VECTORS
    VectorState state;
#endif
    unsigned char staged[16]{};
    std::size_t stagedCount = 0;
};

LoadedUtf8Check::LoadedUtf8Check(bool useVectors)
{
#if TEV_UTF8_VECTORS
    if (useVectors && haveVectors()) vectors_ = std::make_unique<Vectors>();
#else
    (void)useVectors;
#endif
}

LoadedUtf8Check::~LoadedUtf8Check() = default;

void LoadedUtf8Check::feed(const unsigned char* bytes, std::size_t count)
{
    if (!valid_) return;
#if TEV_UTF8_VECTORS
    if (vectors_) {
        Vectors& v = *vectors_;
        // Whole blocks of sixteen; the rest waits for the next piece.
        if (v.stagedCount > 0) {
            const std::size_t take = std::min<std::size_t>(16 - v.stagedCount, count);
            std::memcpy(v.staged + v.stagedCount, bytes, take);
            v.stagedCount += take;
            bytes += take;
            count -= take;
            if (v.stagedCount < 16) return;
            checkBlocks(v.state, v.staged, 1);
            v.stagedCount = 0;
        }
        checkBlocks(v.state, bytes, count / 16);
        v.stagedCount = count % 16;
        std::memcpy(v.staged, bytes + count - v.stagedCount, v.stagedCount);
        if (anyError(v.state)) valid_ = false;
        return;
    }
#endif
    fallback_.feed(bytes, count);
    valid_ = fallback_.stillValid();
}

bool LoadedUtf8Check::finish()
{
#if TEV_UTF8_VECTORS
    if (vectors_) {
        if (!valid_) return false;
        Vectors& v = *vectors_;
        // The last bytes, padded with ASCII, which no open sequence accepts.
        std::memset(v.staged + v.stagedCount, 0, 16 - v.stagedCount);
        checkBlocks(v.state, v.staged, 1);
        v.stagedCount = 0;
        closeBlocks(v.state);
        valid_ = !anyError(v.state);
        return valid_;
    }
#endif
    return fallback_.finish();
}

}  // namespace tev
