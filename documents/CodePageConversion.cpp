/*
 * Converts a buffer's text between code pages, using iconv for single-byte tables and a page's
 * character list for conversions to and from UTF-8. ConvertCodePage picks the path. Between two
 * pages it builds a CodePageTranslation byte table and rewrites the text in windows of same-length
 * overwrites. With UTF-8 on one side, utf8Changes collects replaced runs and convertWithUtf8
 * applies them from the end. Both paths group the edits, count unmappable characters in Unmapped
 * with the first one's line, and mark the buffer modified; the command also remembers the last
 * pair in gLast, which a program reset clears.
 */
#include "documents/CodePageConversion.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/CommandTable.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"
#include "settings/CodePages.h"
#include "text/Utf8.h"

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

// Whether the byte is a whole character of the page (a lead byte or a
// gap of the page is none).
bool isCharacter(int page, unsigned char byte)
{
    // The first page name that opens decides: a byte is a character when it converts wholly to
    // exactly one 4-byte UTF-32 unit.
    for (const char* prefix : {"CP", "IBM"}) {
        const std::string name = prefix + std::to_string(page);
        iconv_t cd = iconv_open("UTF-32LE", name.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(byte);
        char out[16];
        char* inp = &in;
        char* outp = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                        sizeof out - outLeft == 4;
        iconv_close(cd);
        return ok;
    }
    return false;
}

bool known(int page)
{
    // A page is known when iconv can open it to itself under either prefix.
    iconv_t cd = openPair(page, page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// The characters of a single-byte page above ASCII; 0 where the page has none.
std::optional<std::array<char32_t, 128>> upperHalf(int page)
{
    const auto all = SingleByteCharacters(page);
    if (!all) return std::nullopt;
    std::array<char32_t, 128> half{};
    // Entries from 128 on are copied, so half[i] holds the character of byte 0x80 + i.
    std::copy(all->begin() + 128, all->end(), half.begin());
    return half;
}

// One replacement of the conversion to or from UTF-8.
struct Change {
    Pos pos;
    std::int32_t oldCount;
    std::string bytes;
    LineNo line;
};

// The replacements of a conversion between UTF-8 and a single-byte page;
// ASCII bytes never change, so only runs of high bytes are looked at.
std::vector<Change> utf8Changes(EditBuffer& b, bool toUtf8, const std::array<char32_t, 128>& half, Unmapped& unmapped)
{
    // This reverse map serves conversion back from UTF-8; emplace keeps the first, lowest byte
    // when two bytes share a character.
    std::unordered_map<char32_t, unsigned char> byteOf;
    for (unsigned i = 0; i < 128; ++i)
        if (half[i]) byteOf.emplace(half[i], static_cast<unsigned char>(0x80 + i));
    const auto missing = [&](LineNo line) {
        if (unmapped.count++ == 0) unmapped.firstLine = line;
    };
    std::vector<Change> changes;
    ReadPoint reader;
    LineNo line = 1;
    const Pos length = b.length();
    Pos p = 0;
    while (p < length) {
        const unsigned char c = b.chunks.byteAt(reader, p);
        if (c < 0x80) {
            if (c == '\n') ++line;
            ++p;
            continue;
        }
        // A run of characters beyond ASCII, replaced at once.
        const Pos start = p;
        // A run never holds a line break, since '\n' is below 0x80, so line is the run's own line.
        std::string out;
        bool changed = false;
        while (p < length) {
            const unsigned char d = b.chunks.byteAt(reader, p);
            if (d < 0x80) break;
            if (toUtf8) {
                const char32_t u = half[d - 0x80];
                if (u) {
                    AppendUtf8(out, u);
                    changed = true;
                } else {
                    missing(line);
                    out.push_back(static_cast<char>(d));
                }
                ++p;
                continue;
            }
            char32_t code = 0;
            // n is the length of the UTF-8 sequence starting at p, or 0 when none starts there.
            const int n = Utf8SequenceAt(b.chunks, reader, p, &code);
            if (n == 0) {
                // A byte outside any sequence is a byte of the page already.
                out.push_back(static_cast<char>(d));
                ++p;
                continue;
            }
            const auto it = byteOf.find(code);
            if (it != byteOf.end()) {
                out.push_back(static_cast<char>(it->second));
                changed = true;
            } else {
                missing(line);
                // An unmapped character keeps its n bytes and is counted once.
                for (int k = 0; k < n; ++k) out.push_back(static_cast<char>(b.chunks.byteAt(reader, p + k)));
            }
            p += n;
        }
        // A run with no change yields no Change; oldCount is the run's byte length, which the new
        // bytes may differ from.
        if (changed) changes.push_back(Change{start, static_cast<std::int32_t>(p - start), std::move(out), line});
    }
    return changes;
}

bool convertWithUtf8(EditBuffer& b, int from, int to, std::string& error, Unmapped& unmapped)
{
    const bool toUtf8 = to == kUtf8CodePage;
    const int page = toUtf8 ? from : to;
    const std::optional<std::array<char32_t, 128>> half = page > 0 ? upperHalf(page) : std::nullopt;
    if (!half) {
        error = "Code page " + std::to_string(page) + " is not known.";
        return false;
    }
    std::vector<Change> changes = utf8Changes(b, toUtf8, *half, unmapped);
    std::int64_t growth = 0;
    // For example, two page bytes that each become two UTF-8 bytes give growth +2; the check runs
    // before any edit.
    for (const Change& c : changes) growth += static_cast<std::int64_t>(c.bytes.size()) - c.oldCount;
    // All or nothing: a text half converted would be in neither page.
    if (b.length() + growth > kMaxTextLength) {
        error = "The converted text would be too long.";
        return false;
    }
    // The UndoGroup lives until return, around all the overwrites.
    const UndoGroup group(b);
    // From the end, so that the positions and lines before stay right.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        OverwriteText(b, it->pos, it->bytes.data(), it->oldCount, static_cast<std::int32_t>(it->bytes.size()), it->line);
    }
    // The buffer's UTF-8 setting follows the direction of the conversion.
    ChangeTextSetting(b, TextSetting::Utf8, toUtf8 ? 1 : 0);
    MarkModified(b);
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
    // The table starts as identity: bytes below kFirstTranslated, and any byte not taken below,
    // map to themselves.
    for (unsigned i = 0; i < 256; ++i) t.table_[i] = static_cast<unsigned char>(i);
    // For the same page the table stays identity, with nothing lacking.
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
        // Resets the conversion state so that each byte converts as if it stood alone.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A stateful page might still owe a closing sequence.
        const bool converted = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                               iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<std::size_t>(-1);
        // Only a single output byte at or above kFirstTranslated is taken, so controls are never
        // produced and lengths never change.
        if (converted && inLeft == 0 && sizeof out - outLeft == 1 && static_cast<unsigned char>(out[0]) >= kFirstTranslated)
            t.table_[i] = static_cast<unsigned char>(out[0]);
        else
            t.lacking_[i] = isCharacter(from, static_cast<unsigned char>(i));
    }
    iconv_close(cd);
    return t;
}

bool ConvertCodePage(EditBuffer& b, int from, int to, std::string& error, Unmapped* unmapped)
{
    Unmapped ignored;
    Unmapped& u = unmapped ? *unmapped : ignored;
    // Nothing to convert: only the UTF-8 setting is switched on.
    if (from == kUtf8CodePage && to == kUtf8CodePage) {
        ChangeTextSetting(b, TextSetting::Utf8, 1);
        return true;
    }
    if (from == kUtf8CodePage || to == kUtf8CodePage) return convertWithUtf8(b, from, to, error, u);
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
            // Lacking bytes are counted whether or not they change; the first one's line is kept.
            if (t->lacks(c) && u.count++ == 0) u.firstLine = line;
            const unsigned char mapped = (*t)(c);
            if (mapped != c) {
                if (first < 0) {
                    first = i;
                    firstLine = line;
                }
                last = i;
                c = mapped;
            }
            // Lines are counted on the mapped byte; bytes below kFirstTranslated map to
            // themselves, so line breaks stay where they are.
            if (c == '\n') ++line;
        }
        // One same-length overwrite per window, from the first to the last changed byte; unchanged
        // bytes between them are written back as they were.
        if (first >= 0)
            OverwriteText(b, at + first, bytes.data() + first, last - first + 1, last - first + 1, firstLine);
    }
    // The buffer is marked modified even when no byte changed.
    MarkModified(b);
    return true;
}

std::string UnmappedText(const Unmapped& u)
{
    const std::string what = u.count == 1 ? "1 character could not be converted; it is" : std::to_string(u.count) + " characters could not be converted; the first is";
    return what + " in line " + std::to_string(u.firstLine) + ".";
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
        // The pair is remembered before converting, so a failed conversion is remembered too.
        gLast = {*from, *to};
        std::string error;
        Unmapped unmapped;
        if (!ConvertCodePage(b, *from, *to, error, &unmapped)) {
            shell().showMessage(b.slot, "Convert codepage", error, MessageIcon::Warning);
            b.refusal = error;
            return CommandStatus::Failed;
        }
        if (unmapped.count > 0) shell().showMessage(b.slot, "Convert codepage", UnmappedText(unmapped), MessageIcon::Information);
        // The whole window repaints, since any byte may have changed.
        b.repaint.whole = true;
        return CommandStatus::Done;
    });
}

void UnregisterCodePageCommand()
{
    SetCommandHandler(cmd::ConvertCodepage, nullptr);
}

}  // namespace tev
