// Syntax definition files: any bytes give a definition or a fatal
// message, and a definition that parsed colours lines and scans a text
// (the input itself) within bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextChunk.h"
#include "syntax/LineHighlighter.h"
#include "syntax/RangeScanner.h"
#include "syntax/SyntaxDefinition.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

// Checks a first-byte lookup table against the table it indexes; `key` picks the string each entry
// is filed under, so one template serves the word lists and the pairs.
template <class Entry, class Key>
void checkIndex(const std::vector<Entry>& table, const FirstByteIndex& index, Key key)
{
    for (int b = 0; b < 256; ++b) {
        const IndexSlot s = index[static_cast<std::size_t>(b)];
        // A slot with a negative first index is empty, and then its last index must be negative
        // too.
        if (s.first < 0) {
            TEV_FUZZ_CHECK(s.last < 0);
            continue;
        }
        // A filled slot names a run from first to last, in order and inside the table.
        TEV_FUZZ_CHECK(s.first <= s.last && static_cast<std::size_t>(s.last) < table.size());
        for (std::int32_t k = s.first; k <= s.last; ++k) {
            const std::string& w = key(table[static_cast<std::size_t>(k)]);
            // Every entry in the run is non-empty, fits kSyntaxWordLength and starts with byte b:
            // a slot for 'i' covering entries 3 to 5 needs all three to begin with 'i'.
            TEV_FUZZ_CHECK(!w.empty() && w.size() <= kSyntaxWordLength && static_cast<unsigned char>(w[0]) == b);
        }
    }
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SyntaxParse p = ParseSyntaxText(text, "FUZZ.SYN");
    for (const SyntaxFileMessage& m : p.messages) TEV_FUZZ_CHECK(m.line >= 1 && !m.text.empty());
    if (!p.definition) {
        // A failed parse ends with a fatal message.
        TEV_FUZZ_CHECK(!p.messages.empty() && p.messages.back().fatal);
        return 0;
    }
    const SyntaxDefinition& d = *p.definition;
    auto text_ = [](const SyntaxWord& w) -> const std::string& { return w.text; };
    fuzz::checkIndex(d.keywords, d.keywordIndex, text_);
    fuzz::checkIndex(d.toEndOfLine, d.toEndOfLineIndex, text_);
    fuzz::checkIndex(d.symbols, d.symbolIndex, text_);
    fuzz::checkIndex(d.pairs, d.pairIndex, [](const SyntaxPair& x) -> const std::string& { return x.start; });
    for (const SyntaxPair& x : d.pairs) TEV_FUZZ_CHECK(!x.end.empty() && x.end.size() <= kSyntaxWordLength);

    // Colour the input's lines by the definition it gave.
    const SeparatorTable separators = CurrentSeparators();
    std::size_t from = 0;
    // The loop runs while from equals the size, so "a\n" gives the lines "a" and "", and an empty
    // input gives one empty line; with no newline left, lf is the size and from then passes it.
    while (from <= text.size()) {
        const std::size_t lf = std::min(text.find('\n', from), text.size());
        std::string line(text.substr(from, lf - from));
        // An empty line is coloured as one space, so HighlightLine always gets at least one byte.
        if (line.empty()) line = " ";
        std::vector<SyntaxAttr> attrs(line.size(), 0x70);
        HighlightLine(d, separators, reinterpret_cast<const unsigned char*>(line.data()), attrs.data(), static_cast<int>(line.size()));
        from = lf + 1;
    }

    // Scan the input as a text in small chunks: the ranges are in order,
    // apart and within the text.
    ChunkChain chain;
    // Chunks of 97 bytes let words and pair delimiters fall across chunk boundaries.
    for (std::size_t i = 0; i < size; i += 97) chain.append(data + i, static_cast<std::int32_t>(std::min<std::size_t>(97, size - i)));
    // An empty input still gets one empty chunk, so the chain has a head.
    if (chain.head() < 0) chain.append(nullptr, 0);
    const std::vector<SyntaxRange> ranges = ScanAllRanges(d, chain, separators);
    Pos previousEnd = 0;
    for (const SyntaxRange& r : ranges) {
        // Ranges must not overlap, each start word takes at least one byte, and every range ends
        // within the text.
        TEV_FUZZ_CHECK(r.start >= previousEnd && r.start < r.startWordEnd && r.startWordEnd <= r.end && r.end <= chain.length());
        TEV_FUZZ_CHECK(d.pairs[static_cast<std::size_t>(r.pair)].multiLine);
        previousEnd = r.end;
    }
    return 0;
}
