// The pattern compiler and the matcher over any bytes: "PATTERN\0TEXT",
// the first byte choosing the options and the chunk sizes. Every search
// ends, stays inside its range and its scope, and a plain hit holds the
// pattern's bytes. A regular-expression hit is what matchAt gives at its
// start, no start between the search's start and it matches (small texts),
// a backward hit lies before the search's start, and a repeated forward
// search does not stand on an empty hit at its start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/TextChunk.h"
#include "search/Matcher.h"
#include "search/Pattern.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

void checkMatch(const std::optional<TextMatch>& m, Pos lo, Pos hi, const PreparedPattern& p, const std::string& text)
{
    if (!m) return;
    TEV_FUZZ_CHECK(m->start >= lo && m->start <= m->end && m->end <= hi);
    if (!p.options.regularExpressions) {
        TEV_FUZZ_CHECK(static_cast<std::size_t>(m->end - m->start) == p.text.size());
        for (std::size_t i = 0; i < p.text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(m->start) + i]);
            if (!p.options.caseSensitive) c = FoldCase(c);
            TEV_FUZZ_CHECK(c == static_cast<unsigned char>(p.text[i]));
        }
    }
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    if (size < 2) return 0;
    const unsigned flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view pattern = rest.substr(0, nul);
    const std::string text(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));
    if (text.size() > 4096 || pattern.size() > 512) return 0;

    SearchOptions o;
    o.caseSensitive = !(flags & 1);
    o.wholeWords = flags & 2;
    o.regularExpressions = flags & 4;
    o.escapeCharacters = flags & 8;
    const PreparedPattern p = PreparePattern(pattern, o, SeparatorClass(" .,;()\t\n"));
    for (const PatternItem& it : p.items) TEV_FUZZ_CHECK(it.kind != ItemKind::Literal || !it.literal.empty());
    const Matcher m(p);

    ChunkChain ch;
    const std::size_t cut = 1 + (flags >> 4);
    for (std::size_t at = 0; at < text.size(); at += cut)
        ch.append(reinterpret_cast<const unsigned char*>(text.data() + at),
                  static_cast<std::int32_t>(std::min(cut, text.size() - at)));
    if (ch.head() < 0) ch.append(nullptr, 0);

    const auto n = static_cast<Pos>(text.size());
    const Pos lo = n / 5;
    const Pos hi = n - n / 7;
    ReadPoint rp{ch.head(), 0, 0};
    for (const Pos from : {Pos{0}, lo, n / 2, hi, n}) {
        const bool skipEmpty = flags & 0x10;
        const auto forward = m.findForward(ch, rp, from, lo, hi, skipEmpty);
        fuzz::checkMatch(forward, lo, hi, p, text);
        const auto whole = m.findForward(ch, rp, from, 0, n, false);
        fuzz::checkMatch(whole, 0, n, p, text);
        const auto backward = m.findBackward(ch, rp, from, lo, hi);
        fuzz::checkMatch(backward, lo, hi, p, text);
        if (!o.regularExpressions) continue;
        if (from < n) {
            const std::optional<Pos> end = m.matchAt(ch, rp, from);
            if (end) TEV_FUZZ_CHECK(*end >= from && *end <= n);
        }
        if (forward) TEV_FUZZ_CHECK(!(skipEmpty && forward->start == from && forward->end == from));
        if (backward) TEV_FUZZ_CHECK(backward->start < from);
        if (whole) {
            const std::optional<Pos> end = m.matchAt(ch, rp, whole->start);
            TEV_FUZZ_CHECK(end && *end == whole->end);
            if (n <= 256)
                for (Pos s = from; s < whole->start; ++s) TEV_FUZZ_CHECK(!m.matchAt(ch, rp, s));
        }
    }
    return 0;
}
