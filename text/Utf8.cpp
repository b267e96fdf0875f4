/*
 * Decodes, validates and measures UTF-8 under the rules of ruleOf: the lead byte fixes the
 * sequence length and the range of the second byte, and the other bytes must be continuation
 * bytes. Utf8SequenceAt is the check the rest is built on. IsValidUtf8 runs it after skipping
 * ASCII a word at a time, Utf8Validator holds up to three bytes of an open sequence between
 * pieces, and CharacterStart uses it to tell a real sequence from stray continuation bytes.
 * Display width comes from a bit table filled on first use.
 */
#include "text/Utf8.h"

#include <algorithm>
#include <bitset>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <memory>

namespace tev {

namespace {

// The continuation bytes a lead byte asks for, and the range the first of
// them must lie in (which rules out overlong forms, surrogates and values
// above U+10FFFF).
struct LeadRule {
    std::uint8_t length;  // 0: not a lead byte
    std::uint8_t low;
    std::uint8_t high;
};

// Example: 0xE0 needs three bytes with the second in A0-BF, so E0 80 80, an overlong form, fails
// the range test. 0xC0 and 0xC1 could only start overlong two-byte forms, so they get length 0,
// and so does 0xF5 and everything above it.
constexpr LeadRule ruleOf(unsigned char b)
{
    if (b < 0x80) return {1, 0, 0};
    if (b < 0xC2) return {0, 0, 0};
    if (b < 0xE0) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b < 0xF0) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b < 0xF4) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Expects a sequence that Utf8SequenceAt has already checked. It masks off the lead's length bits
// and takes six bits from each continuation byte. Example: C3 A9 gives (0x03 << 6) | 0x29 =
// U+00E9.
char32_t decode(const unsigned char* s, int n)
{
    switch (n) {
    case 1: return s[0];
    case 2: return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3: return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
        return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
               (s[3] & 0x3F);
    }
}

// Wide characters as wcwidth sees them in a UTF-8 locale, taken once from
// the C library's own tables under "C.UTF-8" whatever locale the program
// runs in, so that columns do not change with the user's locale. Planes
// 0-3 hold every wide character.
constexpr char32_t kWideLimit = 0x40000;

struct WideRange {
    char32_t first;
    char32_t last;
};
// Used only where the C library has no UTF-8 locale at all.
constexpr WideRange kFallbackWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

const std::bitset<kWideLimit>& wideTable()
{
    // The static initialiser builds the table once and thread-safely, and its 0x40000 bits (32
    // KiB) live on the heap. The scan starts at 0x1100 because CharColumns returns 1 below that
    // without looking at the table.
    static const std::unique_ptr<std::bitset<kWideLimit>> table = [] {
        auto t = std::make_unique<std::bitset<kWideLimit>>();
        const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 == static_cast<locale_t>(nullptr)) {
            for (const WideRange& r : kFallbackWide)
                for (char32_t c = r.first; c <= r.last; ++c) t->set(c);
            return t;
        }
        const locale_t old = uselocale(utf8);
        for (char32_t c = 0x1100; c < kWideLimit; ++c)
            if (wcwidth(static_cast<wchar_t>(c)) == 2) t->set(c);
        uselocale(old);
        freelocale(utf8);
        return t;
    }();
    return *table;
}

}  // namespace

int Utf8SequenceAt(const unsigned char* bytes, std::size_t available, char32_t* code)
{
    if (available == 0) return 0;
    const LeadRule r = ruleOf(bytes[0]);
    if (r.length == 0 || r.length > available) return 0;
    if (r.length > 1) {
        if (bytes[1] < r.low || bytes[1] > r.high) return 0;
        for (int i = 2; i < r.length; ++i)
            if (!IsContinuationByte(bytes[i])) return 0;
    }
    if (code) *code = decode(bytes, r.length);
    return r.length;
}

int Utf8SequenceAt(const ChunkChain& ch, ReadPoint& p, Pos pos, char32_t* code)
{
    if (pos < 0 || pos >= ch.length()) return 0;
    const unsigned char lead = ch.byteAt(p, pos);
    if (lead < 0x80) {
        if (code) *code = lead;
        return 1;
    }
    const TextChunk& k = ch[p.chunk];
    // Reads the chunk and offset that byteAt left in p. When four bytes remain in this chunk, the
    // array form reads them in place.
    if (k.length - p.offset >= 4) return Utf8SequenceAt(k.data + p.offset, 4, code);
    // Near a chunk's end: gather the bytes first.
    unsigned char s[4];
    // Gathers at most four bytes, fewer at the end of the text. It then seeks p back to pos so
    // that the caller's read point stays where it was asked to be.
    const auto n = static_cast<std::int32_t>(std::min<Pos>(4, ch.length() - pos));
    for (std::int32_t i = 0; i < n; ++i) s[i] = ch.byteAt(p, pos + i);
    ch.seek(p, pos);
    return Utf8SequenceAt(s, static_cast<std::size_t>(n), code);
}

int CharColumns(char32_t code)
{
    if (code < 0x1100 || code >= kWideLimit) return 1;
    return wideTable().test(code) ? 2 : 1;
}

bool IsValidUtf8(const unsigned char* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        // Eight ASCII bytes at a time.
        while (i + 8 <= count) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= count) break;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int n = Utf8SequenceAt(bytes + i, count - i);
        if (n == 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

void Utf8Validator::feed(const unsigned char* bytes, std::size_t count)
{
    if (!valid_ || count == 0) return;
    // Finish a sequence left open by the previous piece.
    while (pendingCount_ > 0 && count > 0) {
        pending_[pendingCount_++] = *bytes++;
        --count;
        const LeadRule r = ruleOf(pending_[0]);
        if (pendingCount_ < r.length) {
            if (!IsContinuationByte(pending_[pendingCount_ - 1])) {
                valid_ = false;
                return;
            }
            continue;
        }
        if (Utf8SequenceAt(pending_, pendingCount_) == 0) {
            valid_ = false;
            return;
        }
        pendingCount_ = 0;
    }
    if (count == 0) return;
    // Keep back a sequence cut at the end of the piece.
    std::size_t whole = count;
    // Looks back over at most three trailing bytes for a lead whose sequence runs past the end.
    // Example: a piece that ends in E2 82 stops at E2 (back 2, length 3), so those two bytes wait
    // in pending_ for the next piece.
    for (std::size_t back = 1; back <= 3 && back <= count; ++back) {
        const unsigned char b = bytes[count - back];
        if (IsContinuationByte(b)) continue;
        const LeadRule r = ruleOf(b);
        if (r.length > back) whole = count - back;
        break;
    }
    if (!IsValidUtf8(bytes, whole)) {
        valid_ = false;
        return;
    }
    for (std::size_t i = whole; i < count; ++i) pending_[pendingCount_++] = bytes[i];
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

Pos CharacterStart(const ChunkChain& ch, ReadPoint& p, Pos pos)
{
    // A position at 0, at or past the end of the text, or on a byte that is not a continuation
    // byte is already a start.
    if (pos <= 0 || pos >= ch.length() || !IsContinuationByte(ch.byteAt(p, pos))) return pos;
    // Keeps the nearest non-continuation byte only if its valid sequence reaches pos. Example: for
    // a three-byte sequence at 10 and pos 12, n is 3 and 3 > 2, so the result is 10. If an ASCII
    // byte sits at 10, n is 1, so pos stays a lone byte.
    for (Pos start = pos - 1; start >= 0 && start >= pos - 3; --start) {
        const unsigned char b = ch.byteAt(p, start);
        if (IsContinuationByte(b)) continue;
        const int n = Utf8SequenceAt(ch, p, start);
        return n > pos - start ? start : pos;
    }
    return pos;
}

}  // namespace tev
