/*
 * Hands a buffer's announcements to its registered watchers and moves the buffer's generation
 * counter on with each one. While announcements are held, single text changes still move the
 * generation but reach no watcher; the release then announces the whole text once. Registration
 * shares ownership through the buffer's watcher list.
 */
#include "text/BufferWatcher.h"

#include <algorithm>

#include "text/EditBuffer.h"

namespace tev {

namespace {

// A watcher may unregister itself or another while hearing: the loop runs
// over a copy of the list.
template <class F>
void tellAll(EditBuffer& b, F&& tell)
{
    if (b.watchers.empty()) return;
    // The copied shared pointers also keep a watcher that is removed while hearing alive until the
    // loop ends.
    const std::vector<std::shared_ptr<BufferWatcher>> watchers = b.watchers;
    for (const auto& w : watchers) tell(*w);
}

}  // namespace

void AddWatcher(EditBuffer& b, std::shared_ptr<BufferWatcher> watcher)
{
    // A null watcher is ignored; one added twice hears every announcement twice, and RemoveWatcher
    // drops both entries.
    if (watcher) b.watchers.push_back(std::move(watcher));
}

void RemoveWatcher(EditBuffer& b, const BufferWatcher* watcher)
{
    std::erase_if(b.watchers, [watcher](const std::shared_ptr<BufferWatcher>& w) { return w.get() == watcher; });
}

void AnnounceTextChange(EditBuffer& b, const BufferChange& change)
{
    // The generation moves on even while held, so a window catching up still sees the change.
    ++b.generation;
    if (b.announcementsHeld) return;
    tellAll(b, [&](BufferWatcher& w) { w.textChanged(b, change); });
}

void AnnounceWholeText(EditBuffer& b)
{
    ++b.generation;
    tellAll(b, [&](BufferWatcher& w) { w.wholeTextChanged(b); });
}

void AnnounceModified(EditBuffer& b)
{
    ++b.generation;
    tellAll(b, [&](BufferWatcher& w) { w.modifiedChanged(b); });
}

void AnnounceEmptied(EditBuffer& b)
{
    ++b.generation;
    tellAll(b, [&](BufferWatcher& w) { w.emptied(b); });
}

void HoldChangeAnnouncements(EditBuffer& b)
{
    b.announcementsHeld = true;
}

void ReleaseChangeAnnouncements(EditBuffer& b)
{
    // A release without a hold announces nothing.
    if (!b.announcementsHeld) return;
    b.announcementsHeld = false;
    AnnounceWholeText(b);
}

}  // namespace tev
