// Model-level listeners of one buffer's edits: syntax ranges, autosave,
// search marks. Every change of the text is announced to them, whoever
// makes it (a command on the main thread, a worker, a load), so a
// subsystem that keeps something about the text never needs a window to
// hear of it.
//
// Announcements are made under the buffer's lock on the thread that edits;
// a watcher must not touch a window (windows catch up on the main thread,
// see WindowCatchUp.h) and must not edit the buffer it watches.
#pragma once

#include <cstdint>
#include <memory>

#include "text/Types.h"

namespace tev {

struct EditBuffer;

// One edit as the watchers see it, after the bytes are final.
struct BufferChange {
    TextPos from;          // [from, to) holds the new bytes; from == to: bytes went at from
    TextPos to;
    TextLine line{1};      // the line the change starts on
    LineDelta lineDelta;   // lines inserted (> 0) or removed (< 0)
};

class BufferWatcher {
public:
    virtual ~BufferWatcher() = default;

    virtual void textChanged(EditBuffer& b, const BufferChange& change) {}
    // Anything may have changed: after a load, and after a long step
    // (an undo of many records, a column block deletion) whose single
    // changes were held back (see HoldChangeAnnouncements).
    virtual void wholeTextChanged(EditBuffer& b) {}
    // b.modified went from 0 to 1 or back.
    virtual void modifiedChanged(EditBuffer& b) {}
    // The buffer is emptied to take another file; its old text is gone.
    virtual void emptied(EditBuffer& b) {}
};

// Registration; the buffer shares ownership, so a watcher lives as long as
// it is registered. Take the buffer's lock around these when another
// thread may be editing.
void AddWatcher(EditBuffer& b, std::shared_ptr<BufferWatcher> watcher);
void RemoveWatcher(EditBuffer& b, const BufferWatcher* watcher);

// The announcements, made by the store and the buffer's own bookkeeping.
// Each change of text or modified mark also moves b.generation on.
void AnnounceTextChange(EditBuffer& b, const BufferChange& change);
void AnnounceWholeText(EditBuffer& b);
void AnnounceModified(EditBuffer& b);
void AnnounceEmptied(EditBuffer& b);

// A step of many edits may hold the single announcements back; the
// watchers then hear one wholeTextChanged when the hold is released.
void HoldChangeAnnouncements(EditBuffer& b);
void ReleaseChangeAnnouncements(EditBuffer& b);

}  // namespace tev
