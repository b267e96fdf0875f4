#include "settings/CodePages.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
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
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (n == "UTF-8" || n == "UTF8") return kUtf8CodePage;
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

const char* CodePageShortName(int codePage, char (&buffer)[16])
{
    if (codePage == kUtf8CodePage) return "UTF-8";
    std::snprintf(buffer, sizeof buffer, "CP%d", codePage);
    return buffer;
}

}  // namespace tev
