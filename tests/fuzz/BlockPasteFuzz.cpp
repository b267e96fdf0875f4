// Text from other programs pasted as a block: any bytes, inserted as a
// normal or a column block at any place of a small document, then copied,
// cut and deleted again, leave a sound buffer: its length and line count
// match its bytes, the block and the cursor lie inside the text, and
// cutting a pasted normal block gives the document back.
//
// The first byte chooses: bit 0 column mode, bit 1 hexadecimal mode, bits
// 2-7 where the cursor goes (a position, or a line and a free column).
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/Settings.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/HexCommands.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

const std::string kDocument = "abc\n\tdef\r\n\nghij klm\n";

void load(EditBuffer& b, const std::string& text)
{
    ResetBuffer(b, 1);
    if (!text.empty()) InsertText(b, 0, text.data(), static_cast<std::int32_t>(text.size()), 1, kSkipJournal);
    GotoPosition(b, 0, false, true);
}

void checkSound(EditBuffer& b)
{
    const std::string text = TextOf(b);
    TEV_FUZZ_CHECK(static_cast<Pos>(text.size()) == b.length());
    LineNo lines = 1;
    for (const char c : text) lines += c == '\n';
    TEV_FUZZ_CHECK(lines == b.lineCount);
    TEV_FUZZ_CHECK(b.cursor.pos >= 0 && b.cursor.pos <= b.length());
    TEV_FUZZ_CHECK(b.cursor.line >= 1 && b.cursor.line <= b.lineCount);
    TEV_FUZZ_CHECK(b.cursor.column >= 1);
    if (b.block.begin.pos >= 0 && b.block.end.pos >= 0) {
        TEV_FUZZ_CHECK(b.block.begin.pos <= b.block.end.pos);
        TEV_FUZZ_CHECK(b.block.end.pos <= b.length());
        TEV_FUZZ_CHECK(b.block.begin.line >= 1 && b.block.end.line <= b.lineCount);
    }
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    if (size == 0 || size > 4096) return 0;
    static EditBuffer b;
    SetBuiltInDefaults();
    const std::uint8_t choice = data[0];
    const std::string pasted(reinterpret_cast<const char*>(data + 1), size - 1);
    gSettings.ColumnBlocks = choice & 1;
    gSettings.PersistentBlocks = 1;
    fuzz::load(b, fuzz::kDocument);
    const int place = choice >> 2;
    if (place < 32) {
        GotoPosition(b, place % (b.length() + 1), false, true);
    } else {
        GotoLine(b, 1 + place % 5, false);
        b.cursor.column = 1 + place % 13;
        CursorToColumn(b, 1);
    }
    if (choice & 2) ToggleHexMode(b);
    const Pos before = b.length();
    InsertBlockText(b, pasted);
    fuzz::checkSound(b);
    if (!ColumnBlockMode(b) && !pasted.empty()) {
        TEV_FUZZ_CHECK(b.block.end.pos - b.block.begin.pos == static_cast<Pos>(pasted.size()));
        TEV_FUZZ_CHECK(BlockText(b) == pasted);
    }
    const std::string copied = BlockText(b);
    fuzz::checkSound(b);
    DeleteBlock(b);
    fuzz::checkSound(b);
    if (!ColumnBlockMode(b) && !(choice & 2) && place < 32) TEV_FUZZ_CHECK(b.length() == before);
    InsertBlockText(b, copied);
    fuzz::checkSound(b);
    return 0;
}
