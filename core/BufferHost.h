// The narrow seam through which a document's engine reaches its window:
// window duties only (painting, caret, bars, status, menus, the window
// list, messages). A buffer without a window has no host and does none of
// this follow-up. Every call is made on the main thread, never from a
// worker; implementations that touch a toolkit rely on that. Other
// subsystems hear of edits as watchers of the buffer, not through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Types.h"

namespace tev {

class BufferHost {
public:
    virtual ~BufferHost() = default;

    // Painting.
    virtual void repaintAll() = 0;
    // After an edit that changed the number of lines: rows from `line` on move
    // by rowDelta; the line holding `pos` is painted again.
    virtual void repaintChange(TextLine line, TextPos pos, LineDelta rowDelta) = 0;
    virtual void repaintLines(TextLine firstLine, TextLine lastLine) = 0;
    virtual void scrollRowImage(std::int32_t delta) = 0;
    virtual void scrollColumnImage(std::int32_t delta) = 0;

    // Caret, scroll bars, status line and menus.
    virtual void hideCaret() = 0;
    virtual void showCaret() = 0;
    virtual void refreshCaret() = 0;
    virtual void refreshScrollBars() = 0;
    virtual void refreshStatus() = 0;
    virtual void refreshMenus() = 0;

    // The modified mark of this document changed: every window list shows it.
    virtual void windowListChanged() = 0;
    // A refused change or other failure the user must see.
    virtual void reportError(const std::string& text) = 0;

    // The message field of the status line (error list texts and the like).
    // A window without a status line ignores them.
    virtual void showStatusMessage(const std::string& text) {}
    virtual void clearStatusMessage() {}
    // Paint what has been invalidated now rather than later (the view has
    // scrolled and must not show a stale image while the next command runs).
    virtual void processPendingRepaint() {}
    // Asks the user for the argument of command `id` in its dialog and stores
    // the answer as an argument block (items of a 32-bit length followed by
    // that many bytes). False: cancelled, or the command has no dialog.
    virtual bool askCommandArgument(std::int32_t id, std::vector<unsigned char>& argument) { return false; }
};

}  // namespace tev
