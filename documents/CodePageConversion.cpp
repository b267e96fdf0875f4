#include "documents/CodePageConversion.h"

#include <iconv.h>

#include <algorithm>
#include <vector>

#include "core/CommandTable.h"
#include "core/Journal.h"
#include "core/TextStore.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"

namespace tev {

namespace {

LastCodePages gLast;

const ResetRegistration kReset{kLayerDocuments, [] { gLast = LastCodePages{}; }};

// Bytes below this pass unchanged: line ends, tabs and other controls.
constexpr unsigned kFirstTranslated = 20;

iconv_t openPair(int from, int to)
{
    // glibc knows the pages as CPnnn and IBMnnn.
    for (const char* prefix : {"CP", "IBM"}) {
        const std::string f = prefix + std::to_string(from);
        for (const char* prefix2 : {"CP", "IBM"}) {
            const std::string t = prefix2 + std::to_string(to);
            iconv_t cd = iconv_open(t.c_str(), f.c_str());
            if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
        }
    }
    return reinterpret_cast<iconv_t>(-1);
}

bool known(int page)
{
    iconv_t cd = openPair(page, page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

}  // namespace

std::optional<CodePageTranslation> CodePageTranslation::Make(int from, int to, std::string& error)
{
    for (int page : {from, to}) {
        if (page <= 0 || !known(page)) {
            error = "Code page " + std::to_string(page) + " is not known.";
            return std::nullopt;
        }
    }
    CodePageTranslation t;
    for (unsigned i = 0; i < 256; ++i) t.table_[i] = static_cast<unsigned char>(i);
    if (from == to) return t;
    iconv_t cd = openPair(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        error = "There is no translation from code page " + std::to_string(from) + " to " + std::to_string(to) + ".";
        return std::nullopt;
    }
    // Byte by byte: a byte that is no whole character, or that the other
    // page lacks, or that would become more than one byte, stays.
    for (unsigned i = kFirstTranslated; i < 256; ++i) {
        char in = static_cast<char>(i);
        char out[8];
        char* inp = &in;
        char* outp = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) continue;
        // A stateful page might still owe a closing sequence.
        if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1)) continue;
        if (inLeft == 0 && sizeof out - outLeft == 1 && static_cast<unsigned char>(out[0]) >= kFirstTranslated)
            t.table_[i] = static_cast<unsigned char>(out[0]);
    }
    iconv_close(cd);
    return t;
}

bool ConvertCodePage(EditBuffer& b, int from, int to, std::string& error)
{
    const std::optional<CodePageTranslation> t = CodePageTranslation::Make(from, to, error);
    if (!t) return false;
    constexpr Pos kWindow = 1 << 16;
    std::vector<unsigned char> bytes;
    ReadPoint reader;
    LineNo line = 1;
    const UndoGroup group(b);
    for (Pos at = 0; at < b.length(); at += kWindow) {
        const Pos n = std::min(kWindow, b.length() - at);
        bytes.resize(static_cast<std::size_t>(n));
        b.chunks.copyOut(reader, at, n, bytes.data());
        // One overwrite from the first to the last byte that changes here.
        Pos first = -1;
        Pos last = -1;
        LineNo firstLine = line;
        for (Pos i = 0; i < n; ++i) {
            unsigned char& c = bytes[static_cast<std::size_t>(i)];
            const unsigned char u = (*t)(c);
            if (u != c) {
                if (first < 0) {
                    first = i;
                    firstLine = line;
                }
                last = i;
                c = u;
            }
            if (c == '\n') ++line;
        }
        if (first >= 0)
            OverwriteText(b, at + first, bytes.data() + first, last - first + 1, last - first + 1, firstLine);
    }
    MarkModified(b);
    return true;
}

LastCodePages& LastCodePageChoice()
{
    return gLast;
}

void RegisterCodePageCommand()
{
    SetCommandHandler(cmd::ConvertCodepage, [](EditBuffer& b, const CommandCall& c) {
        if (!c.argument) return CommandStatus::RefusedNoArgument;
        ArgReader r(*c.argument);
        const std::optional<std::int16_t> from = r.int16();
        const std::optional<std::int16_t> to = r.int16();
        if (!from || !to) return CommandStatus::RefusedBadArgument;
        gLast = {*from, *to};
        std::string error;
        if (!ConvertCodePage(b, *from, *to, error)) {
            shell().showMessage(b.slot, "Convert codepage", error, MessageIcon::Warning);
            b.refusal = error;
            return CommandStatus::Failed;
        }
        b.repaintPending = true;
        return CommandStatus::Done;
    });
}

void UnregisterCodePageCommand()
{
    SetCommandHandler(cmd::ConvertCodepage, nullptr);
}

}  // namespace tev
