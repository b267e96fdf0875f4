// Any bytes read as a UTF-8 document: every row the window would paint has
// a character for each cell, no more cells than the window has, a wide
// character's continuation only after its first cell, ASCII cells as they
// are, and rows that walk forward through the whole text.
//
// The first byte chooses: bits 0-2 the columns scrolled out to the left
// (times three), bit 3 tabs shown, bits 4-7 the tab size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/EditBuffer.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "tests/fuzz/FuzzCheck.h"
#include "view/RowBuilder.h"

namespace tev::fuzz {
namespace {

void checkRow(const Row& row, int width)
{
    TEV_FUZZ_CHECK(!row.text.empty());
    TEV_FUZZ_CHECK(row.chars.size() == row.text.size());
    TEV_FUZZ_CHECK(static_cast<int>(row.text.size()) <= width);
    TEV_FUZZ_CHECK(static_cast<int>(row.attrs.size()) == width);
    for (std::size_t i = 0; i < row.chars.size(); ++i) {
        const char32_t c = row.chars[i];
        const auto byte = static_cast<unsigned char>(row.text[i]);
        if (c == kWideContinuation) {
            TEV_FUZZ_CHECK(i > 0 && row.chars[i - 1] != kWideContinuation && CharColumns(row.chars[i - 1]) == 2);
            TEV_FUZZ_CHECK(byte == kNonAsciiCell);
        } else if (c == kTabMarkGlyph && byte == kTabMark) {
            // a tab's mark
        } else if (c >= 0x80) {
            TEV_FUZZ_CHECK(byte == kNonAsciiCell);
        } else {
            TEV_FUZZ_CHECK(byte == c);
        }
    }
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    if (size == 0 || size > 4096) return 0;
    const std::uint8_t options = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    EditBuffer b;
    ResetBuffer(b, 1);
    if (!text.empty()) InsertText(b, 0, text.data(), static_cast<std::int32_t>(text.size()), 1, kSkipJournal);
    b.utf8 = true;

    RowStyle style;
    style.utf8 = true;
    style.showTabs = (options & 8) != 0;
    style.tabSize = 2 + (options >> 4);
    RowContext ctx;
    ctx.leftColumn = (options & 7) * 3;
    ctx.visibleColumns = 12;
    const int width = ctx.visibleColumns + 1;
    TextReader reader(b.chunks);
    Pos pos = 0;
    LineNo line = 1;
    while (pos <= b.length()) {
        const Row row = BuildTextRow(reader, b.length(), pos, line, style, ctx);
        fuzz::checkRow(row, width);
        TEV_FUZZ_CHECK(row.next > pos);
        pos = row.next;
        ++line;
    }
    return 0;
}
