/*
 * Maps the CodePage setting to a code page, reading the locale's character set when the setting is
 * -1, and picks the page a document is shown in. SingleByteCharacters asks iconv for a page's
 * characters, and CodePageShortName names a page.
 */
#include "settings/CodePages.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tev {

namespace {

// The code page a locale's character set name stands for, if offered.
int codePageOfCharset(const char* name)
{
    if (!name) return -1;
    std::string n(name);
    // Case is dropped first, so "utf-8" and "ibm437" match too.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (n == "UTF-8" || n == "UTF8") return kUtf8CodePage;
    // Prefixes are tried in order. "IBM-850" fails under "IBM" because atoi reads -850, then
    // matches under "IBM-" as 850.
    for (const char* prefix : {"CP", "IBM", "IBM-"}) {
        if (n.rfind(prefix, 0) != 0) continue;
        const int number = std::atoi(n.c_str() + std::strlen(prefix));
        for (int cp : kSingleByteCodePages)
            if (cp == number) return cp;
    }
    return -1;
}

}  // namespace

int ResolveCodePage(int setting)
{
    // Any setting other than -1 is returned unchecked. A locale without an offered page falls back
    // to 850.
    if (setting != -1) return setting;
    const int fromLocale = codePageOfCharset(nl_langinfo(CODESET));
    return fromLocale > 0 ? fromLocale : 850;
}

bool TextIsUtf8(int setting, bool bytesAreValidUtf8)
{
    return bytesAreValidUtf8 && ResolveCodePage(setting) == kUtf8CodePage;
}

int DocumentCodePage(int setting, bool documentIsUtf8)
{
    if (documentIsUtf8) return kUtf8CodePage;
    const int page = ResolveCodePage(setting);
    return page == kUtf8CodePage ? kUtf8FallbackCodePage : page;
}

std::optional<std::array<char32_t, 256>> SingleByteCharacters(int codePage)
{
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    for (const char* prefix : {"CP", "IBM"}) {
        cd = iconv_open("UTF-32LE", (prefix + std::to_string(codePage)).c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) break;
    }
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::array<char32_t, 256> chars{};
    for (int i = 0; i < 256; ++i) {
        char in = static_cast<char>(i);
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Resets the converter's state so that each byte converts on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte is kept only when it becomes exactly one 32-bit unit (8 output bytes minus 4
        // left). Otherwise its entry stays 0.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4) continue;
        chars[static_cast<std::size_t>(i)] =
            static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24));
    }
    iconv_close(cd);
    return chars;
}

const char* CodePageShortName(int codePage, char (&buffer)[16])
{
    if (codePage == kUtf8CodePage) return "UTF-8";
    // Sixteen bytes hold "CP", any int and the terminator.
    std::snprintf(buffer, sizeof buffer, "CP%d", codePage);
    return buffer;
}

}  // namespace tev
