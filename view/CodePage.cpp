/*
 * Builds one table per code page that maps each byte to a Unicode character and to the glyph drawn
 * for it, and shares the tables through For.
 */
#include "view/CodePage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tev {

namespace {

// The PC character set's pictures of the control bytes 0x00-0x1F. The
// null byte, blank there, shows as a small circle so that it is never
// taken for a space.
constexpr std::array<char32_t, 32> kControlPictures = {
    U'\u25E6', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

}  // namespace

CodePageTable::CodePageTable(int codePage) : codePage_(codePage)
{
    // Each byte first maps to the code point of the same value. Nonzero entries from
    // SingleByteCharacters replace that mapping, and byte 0 always stays U+0000.
    for (int i = 0; i < 256; ++i) toUnicode_[static_cast<std::size_t>(i)] = static_cast<char32_t>(i);
    if (const auto chars = SingleByteCharacters(codePage)) {
        for (std::size_t i = 1; i < 256; ++i)
            if ((*chars)[i]) toUnicode_[i] = (*chars)[i];
    }
    fillGlyphs();
}

void CodePageTable::fillGlyphs()
{
    glyphs_ = toUnicode_;
    for (std::size_t i = 0; i < 256; ++i) {
        const char32_t u = toUnicode_[i];
        // The picture is chosen by the mapped character, not by the byte, so any byte that maps to
        // a control character gets one.
        if (u < 0x20) glyphs_[i] = kControlPictures[u];
        else if (u == 0x7F) glyphs_[i] = U'\u2302';
    }
}

const CodePageTable& CodePageTable::For(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageTable>> tables;
    // Tables are created under the lock and never removed, so each returned reference stays valid
    // for the rest of the program.
    std::lock_guard lock(mutex);
    auto& slot = tables[codePage];
    if (!slot) slot.reset(new CodePageTable(codePage));
    return *slot;
}

std::optional<unsigned char> CodePageTable::fromUnicode(char32_t ch) const
{
    // A linear scan over the bytes, so when two bytes map to the same character the lowest one
    // wins; glyphs are not searched.
    for (int i = 0; i < 256; ++i)
        if (toUnicode_[static_cast<std::size_t>(i)] == ch) return static_cast<unsigned char>(i);
    return std::nullopt;
}

}  // namespace tev
