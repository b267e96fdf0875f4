/*
 * Decides whether this thread may call or paint the window, records lines to repaint, builds the
 * word separator table and tests for line ends.
 */
#include "commands/CommandSupport.h"

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/TextStore.h"
#include "commands/BufferHost.h"
#include "commands/WindowCatchUp.h"

namespace tev {

BufferHost* WindowOf(EditBuffer& b)
{
    return OnWorkerThread() ? nullptr : b.host;
}

BufferHost* PaintingHost(EditBuffer& b)
{
    return b.view.screenOff > 0 ? nullptr : WindowOf(b);
}

void RepaintLines(EditBuffer& b, LineNo first, LineNo last)
{
    if (WindowPaints(b)) b.repaint.addLines(first, last);
}

WordSeparators::WordSeparators(const EditBuffer& b)
{
    for (const char c : CurrentProfile().WordSeparators.str()) table_[static_cast<unsigned char>(c)] = true;
    // Clears bytes 0x80 and above even where the settings list them, so they count as word bytes.
    if (b.utf8)
        for (std::size_t c = 0x80; c < table_.size(); ++c) table_[c] = false;
}

bool IsLineEnd(EditBuffer& b, Pos pos)
{
    if (pos >= b.length()) return true;
    const unsigned char c = CharAt(b, pos);
    if (c == kLineFeed) return true;
    // A lone carriage return is no line end; the length check keeps the look-ahead inside the
    // text.
    return c == kCarriageReturn && pos < b.length() - 1 && CharAt(b, pos + 1) == kLineFeed;
}

}  // namespace tev
