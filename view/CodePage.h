// Single-byte code pages: the bytes of a document are shown and typed in
// the code page of the CodePage setting. Tables are built with iconv.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "settings/CodePages.h"

namespace tev {


class CodePageTable {
public:
    // The table of a code page; falls back to Latin-1 when iconv lacks it.
    static const CodePageTable& For(int codePage);

    char32_t toUnicode(unsigned char byte) const { return toUnicode_[byte]; }
    // What the window draws for the byte: the character, or for a control
    // byte (0x00-0x1F, 0x7F) the picture the PC character set shows for it
    // (a face, a note, an arrow ...), which the shipped fonts have. Typing
    // goes through fromUnicode and never yields a control byte from a
    // picture.
    char32_t glyph(unsigned char byte) const { return glyphs_[byte]; }
    // The byte that shows `ch`, if the code page has one.
    std::optional<unsigned char> fromUnicode(char32_t ch) const;
    int codePage() const { return codePage_; }

private:
    explicit CodePageTable(int codePage);
    void fillGlyphs();
    int codePage_;
    std::array<char32_t, 256> toUnicode_{};
    std::array<char32_t, 256> glyphs_{};
};

}  // namespace tev
