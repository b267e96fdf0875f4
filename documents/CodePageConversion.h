// Translating a document's text from one single-byte code page to another
// (ConvertCodepage). The bytes are translated one by one through iconv, so
// the length of the text never changes; bytes below 20 (line ends, tabs
// and other controls) and bytes that have no counterpart stay as they
// are. The change is journalled as one undo step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/EditBuffer.h"

namespace tev {

class CodePageTranslation {
public:
    // The translation, or nothing with `error` set when iconv does not know
    // a code page.
    static std::optional<CodePageTranslation> Make(int from, int to, std::string& error);
    unsigned char operator()(unsigned char byte) const { return table_[byte]; }

private:
    std::array<unsigned char, 256> table_{};
};

// Translates the whole text in place, under the caller's lock, and marks
// the document modified. False with `error` set for an unknown code page
// (the text is left alone).
bool ConvertCodePage(EditBuffer& b, int from, int to, std::string& error);

// The code pages chosen last (by arguments or the dialog), shared by all
// documents; -1 until a choice is made.
struct LastCodePages {
    std::int16_t from = -1;
    std::int16_t to = -1;
};
LastCodePages& LastCodePageChoice();

// The handler of ConvertCodepage: two 16-bit code page numbers as its
// argument. An unknown code page is reported in a message.
void RegisterCodePageCommand();
void UnregisterCodePageCommand();

}  // namespace tev
