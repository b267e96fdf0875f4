#include "view/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tev {

namespace {

// The code page a locale's character set name stands for, if offered.
int codePageOfCharset(const char* name)
{
    if (!name) return -1;
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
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
    if (setting != -1) return setting;
    const int fromLocale = codePageOfCharset(nl_langinfo(CODESET));
    return fromLocale > 0 ? fromLocale : 850;
}

CodePageTable::CodePageTable(int codePage) : codePage_(codePage)
{
    for (int i = 0; i < 256; ++i) toUnicode_[static_cast<std::size_t>(i)] = static_cast<char32_t>(i);
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int i = 0; i < 256; ++i) {
        char in = static_cast<char>(i);
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 4) {
            toUnicode_[static_cast<std::size_t>(i)] =
                static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<std::uint32_t>(out[3]) << 24));
        }
    }
    iconv_close(cd);
    // Control bytes show as themselves; a font draws what it can.
}

const CodePageTable& CodePageTable::For(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageTable>> tables;
    std::lock_guard lock(mutex);
    auto& slot = tables[codePage];
    if (!slot) slot.reset(new CodePageTable(codePage));
    return *slot;
}

std::optional<unsigned char> CodePageTable::fromUnicode(char32_t ch) const
{
    for (int i = 0; i < 256; ++i)
        if (toUnicode_[static_cast<std::size_t>(i)] == ch) return static_cast<unsigned char>(i);
    return std::nullopt;
}

}  // namespace tev
