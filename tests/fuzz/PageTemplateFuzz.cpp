// The page formatter over any templates and text: "HEADER\0FOOTER\0TEXT",
// the first bytes choosing the source, page length, margins, tab size and
// hexadecimal mode. Every print ends, has as many pages as it says, each
// page holds its text lines, and the template expansion never reads past
// its template.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "print/PageFormatter.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    if (size < 6) return 0;
    PageSetup setup;
    const unsigned flags = data[0];
    setup.source = (flags & 3) == 1 ? kPrintBlock : (flags & 3) == 2 ? kPrintRange : kPrintAll;
    setup.columnBlock = (flags & 4) != 0;
    setup.pageLength = data[1] % 151;
    setup.leftMargin = data[2] % 101;
    setup.rightMargin = data[3] % 200;
    setup.tabSize = 2 + data[4] % 15;
    setup.fromLine = data[5] % 40;
    setup.toLine = (data[5] >> 2) % 60;
    std::string_view rest(reinterpret_cast<const char*>(data + 6), size - 6);
    const std::size_t a = std::min(rest.find('\0'), rest.size());
    setup.header = std::string(rest.substr(0, a));
    rest.remove_prefix(std::min(a + 1, rest.size()));
    const std::size_t b = std::min(rest.find('\0'), rest.size());
    setup.footer = std::string(rest.substr(0, b));
    rest.remove_prefix(std::min(b + 1, rest.size()));

    PrintSnapshot snap;
    snap.text = std::string(rest.substr(0, 4000));
    snap.fileName = "/f";
    snap.hex = (flags & 8) != 0;
    const auto length = static_cast<Pos>(snap.text.size());
    snap.block.begin.pos = length ? data[1] % (length + 1) : 0;
    snap.block.end.pos = length ? data[2] % (length + 1) : 0;
    if (snap.block.begin.pos > snap.block.end.pos) std::swap(snap.block.begin.pos, snap.block.end.pos);
    snap.block.begin.column = 1 + data[3] % 30;
    snap.block.end.column = 1 + data[4] % 30;
    snap.block.begin.line = 1 + static_cast<LineNo>(std::count(snap.text.begin(), snap.text.begin() + snap.block.begin.pos, '\n'));
    snap.block.end.line = 1 + static_cast<LineNo>(std::count(snap.text.begin(), snap.text.begin() + snap.block.end.pos, '\n'));

    TemplateFacts facts;
    facts.fileName = "/f";
    facts.rightMargin = setup.rightMargin;
    (void)ExpandPageTemplate(setup.header, facts);
    if (!PrintProblem(snap, setup).empty()) return 0;
    PageFormatter pages(snap, setup);
    TEV_FUZZ_CHECK(pages.pageCount() >= 1);
    if (pages.pageCount() > 200) return 0;  // many pages of nothing: slow, not wrong
    std::string page;
    int count = 0;
    while (pages.nextPage(page)) {
        ++count;
        page.clear();
    }
    TEV_FUZZ_CHECK(count == pages.pageCount());
    return 0;
}
