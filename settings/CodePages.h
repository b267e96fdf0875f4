// Which code page the CodePage setting stands for, and which one a
// document's text is shown in. Every way a document gets its text, the
// window, the clipboard and printing ask here, so they all agree.
#pragma once

#include <array>
#include <optional>

namespace tev {

// The single-byte code pages the editor offers.
constexpr std::array<int, 9> kSingleByteCodePages = {863, 1004, 861, 850, 852, 865, 860, 857, 437};

// UTF-8 as a code page of its own: a character is one valid sequence.
constexpr int kUtf8CodePage = 1208;
// The page a text that is not valid UTF-8 is shown in while the setting
// means UTF-8: every byte keeps a glyph of its own.
constexpr int kUtf8FallbackCodePage = 850;

// The code page the CodePage setting stands for: -1 is UTF-8 when the
// locale's character set is UTF-8, else the locale's code page when it is
// one of the offered pages, else 850 (whose line drawing characters the
// Draw commands use). Reads the locale the program set with setlocale.
int ResolveCodePage(int setting);

// Whether a text is read as UTF-8 under the setting: only when the
// setting means UTF-8 and the bytes are valid UTF-8 (an empty text is).
bool TextIsUtf8(int setting, bool bytesAreValidUtf8);

// The code page a document is shown, typed and exchanged in: 1208 for a
// UTF-8 document, else the setting's single-byte page (850 while the
// setting means UTF-8).
int DocumentCodePage(int setting, bool documentIsUtf8);

// What iconv makes of each byte of a single-byte page (as CPnnn or IBMnnn):
// the character, or 0 where the page has none (byte 0 is U+0000). Nothing
// when iconv does not know the page.
std::optional<std::array<char32_t, 256>> SingleByteCharacters(int codePage);

// The short name on the status line: "UTF-8" or "CP850".
const char* CodePageShortName(int codePage, char (&buffer)[16]);

}  // namespace tev
