// Translating a document's text from one code page to another
// (ConvertCodepage). Between single-byte pages the bytes are translated one
// by one through iconv, so the length of the text never changes; bytes
// below 20 (line ends, tabs and other controls) and bytes that have no
// counterpart stay as they are, and a character of the first page that the
// other lacks is counted. Between UTF-8 (1208) and a single-byte
// page every character beyond ASCII becomes its counterpart through the
// page's iconv table; one without a counterpart keeps its bytes and is
// counted, and the document's UTF-8 mode follows the conversion. The
// change is journalled as one undo step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "text/EditBuffer.h"

namespace tev {

class CodePageTranslation {
public:
    // The translation, or nothing with `error` set when iconv does not know
    // a code page.
    static std::optional<CodePageTranslation> Make(int from, int to, std::string& error);
    unsigned char operator()(unsigned char byte) const { return table_[byte]; }
    // Whether the byte is a character of the first page that the other
    // page has no single byte for (it stays as it is).
    bool lacks(unsigned char byte) const { return lacking_[byte]; }

private:
    std::array<unsigned char, 256> table_{};
    std::array<bool, 256> lacking_{};
};

// Characters that had no counterpart in the target page.
struct Unmapped {
    std::int64_t count = 0;
    LineNo firstLine = 0;  // the line of the first, when count > 0
};

// Translates the whole text in place, under the caller's lock, and marks
// the document modified. False with `error` set for an unknown code page
// (the text is left alone).
bool ConvertCodePage(EditBuffer& b, int from, int to, std::string& error, Unmapped* unmapped = nullptr);

// "3 characters could not be converted; the first is in line 7."
std::string UnmappedText(const Unmapped& u);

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
