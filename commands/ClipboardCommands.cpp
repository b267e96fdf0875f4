/*
 * Moves the buffer's marked block between the editor and the shell's clipboard: copy, optionally
 * appended to the clipboard's existing text, cut as a copy followed by a delete, and paste. Each
 * clipboard operation holds a ClipboardUtf8Scope built from the buffer's utf8 flag. While any
 * SelectionPasteScope lives, a file-level counter makes paste read the shell's selection block
 * instead of the clipboard.
 */
#include "commands/ClipboardCommands.h"

#include <string>

#include "text/Journal.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// Number of live SelectionPasteScope objects; any value above zero makes PasteBlockFromClipboard
// read the selection block.
int gSelectionPastes = 0;

int pasteBlock(EditBuffer& b, const Shell::ClipboardBlock& clip)
{
    if (!clip.present || clip.bytes.empty()) return 0;
    // A clip marked as columns is pasted as a column block only outside hex mode; the buffer's own
    // column mode forces it either way.
    const bool columns = ColumnBlockMode(b) || (clip.column && !b.hexMode);
    InsertBlockText(b, clip.bytes, columns);
    return 1;
}

}  // namespace

int BlockToClipboard(EditBuffer& b, bool append)
{
    if (!HasBlock(b)) return 0;
    const ClipboardUtf8Scope page(b.utf8);
    const bool columns = ColumnBlockMode(b);
    std::string text = BlockText(b);
    if (append) {
        Shell::ClipboardBlock old = shell().takeBlock();
        if (old.present) {
            // Column text appended to a text goes on a line of its own.
            if (columns && !old.bytes.empty() && old.bytes.back() != '\n') old.bytes += "\r\n";
            text.insert(0, old.bytes);
        }
    }
    if (!shell().putBlock(std::move(text), columns)) {
        shell().beep(1000, 100);
        return 0;
    }
    return 1;
}

int CutBlockToClipboard(EditBuffer& b, bool append)
{
    if (!BlockToClipboard(b, append)) return 0;
    UndoGroup group(b);
    DeleteBlock(b);
    return 1;
}

int PasteBlockFromClipboard(EditBuffer& b)
{
    const ClipboardUtf8Scope page(b.utf8);
    return pasteBlock(b, gSelectionPastes > 0 ? shell().selectionBlock() : shell().takeBlock());
}

SelectionPasteScope::SelectionPasteScope()
{
    ++gSelectionPastes;
}

SelectionPasteScope::~SelectionPasteScope()
{
    --gSelectionPastes;
}

}  // namespace tev
