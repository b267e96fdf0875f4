// The narrow seam through which a document's engine reaches its window.
// The engine never paints: commands and the store record what changed in
// the buffer's RepaintRequest, and one WindowUpdate carries it, with the
// refreshes the follow-up asks for, to the window (UpdateWindow in
// WindowCatchUp.h is the only caller of applyUpdate). Messages and the argument
// dialog are the other duties. A buffer without a window has no host.
// Every call is made on the main thread, never from a worker;
// implementations that touch a toolkit rely on that. Other subsystems hear
// of edits as watchers of the buffer, not through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/BufferState.h"

namespace tev {

// Everything a window is to do after a command or a worker's step.
struct WindowUpdate {
    RepaintRequest paint;
    // The view moved and nothing else asked for paint: paint what the move
    // invalidated now, so that no stale image shows while the next command
    // runs.
    bool paintPending = false;
    bool caret = false;
    bool scrollBars = false;
    bool status = false;
    bool menus = false;

    // The whole window and everything around it.
    static WindowUpdate everything()
    {
        WindowUpdate u;
        u.paint.whole = true;
        u.caret = u.scrollBars = u.status = u.menus = true;
        return u;
    }
    bool any() const { return paint.any() || paintPending || caret || scrollBars || status || menus; }
};

class BufferHost {
public:
    virtual ~BufferHost() = default;

    // Paints and refreshes what the update names, once.
    virtual void applyUpdate(const WindowUpdate& u) = 0;

    // The modified mark of this document changed: every window list shows it.
    virtual void windowListChanged() = 0;
    // A refused change or other failure the user must see.
    virtual void reportError(const std::string& text) = 0;

    // The message field of the status line (error list texts and the like).
    // A window without a status line ignores them.
    virtual void showStatusMessage(const std::string& text) {}
    virtual void clearStatusMessage() {}
    // Asks the user for the argument of command `id` in its dialog and stores
    // the answer as an argument block (items of a 32-bit length followed by
    // that many bytes). False: cancelled, or the command has no dialog.
    virtual bool askCommandArgument(std::int32_t id, std::vector<unsigned char>& argument) { return false; }
};

}  // namespace tev
