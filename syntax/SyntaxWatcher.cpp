#include "syntax/SyntaxWatcher.h"

#include <algorithm>
#include <mutex>

#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "commands/BufferHost.h"
#include "commands/WindowCatchUp.h"
#include "platform/Shell.h"
#include "syntax/LineHighlighter.h"

namespace tev {

namespace {

// The first range that a scan from `point` could still change: open, or
// ending after it. Ranges never overlap, so their ends are sorted too.
std::size_t firstAfter(const std::vector<SyntaxRange>& list, Pos point)
{
    return static_cast<std::size_t>(std::partition_point(list.begin(), list.end(), [point](const SyntaxRange& r) {
                                        return !r.open && r.end <= point;
                                    }) -
                                    list.begin());
}

std::size_t firstStartingAt(const std::vector<SyntaxRange>& list, Pos point)
{
    return static_cast<std::size_t>(
        std::partition_point(list.begin(), list.end(), [point](const SyntaxRange& r) { return r.start < point; }) - list.begin());
}

}  // namespace

SyntaxWatcher::SyntaxWatcher(std::shared_ptr<const SyntaxDefinition> def, EditBuffer& b, SyntaxOptions options)
    : def_(std::move(def)), buffer_(&b), options_(options), separators_(CurrentSeparators()), length_(b.length())
{
}

// A scan of the whole text passes every line start outside a range and
// every range's end: from the later of those before pos, a scan goes on as
// that one would. (Range ends keep the rescan of a long line short.)
std::pair<Pos, std::size_t> SyntaxWatcher::restartPoint(RangeScanner& sc, const std::vector<SyntaxRange>& list, Pos pos) const
{
    auto endBefore = [&](std::size_t k) { return k > 0 ? list[k - 1].end : 0; };
    Pos w = std::max(sc.lineStart(pos), endBefore(firstAfter(list, pos)));
    for (;;) {
        const std::size_t k = firstAfter(list, w);
        if (k < list.size() && list[k].start < w) {
            w = std::max(sc.lineStart(list[k].start), endBefore(k));
            continue;
        }
        return {w, k};
    }
}

void SyntaxWatcher::rescanAll(EditBuffer& b)
{
    length_ = b.length();
    partial_.clear();
    scanPos_ = 0;
    if (!def_->anyMultiLine) {
        ranges_.clear();
        pending_ = false;
        return;
    }
    if (b.length() <= options_.wholeScanAtOnce) {
        ranges_ = ScanAllRanges(*def_, b.chunks, separators_);
        pending_ = false;
        b.repaint.whole = true;
        return;
    }
    pending_ = true;
    scheduleSlice();
}

// The ranges that touch the window's lines: from its top line to the
// start of the line after its last row.
std::vector<SyntaxRange> SyntaxWatcher::visibleRanges(EditBuffer& b) const
{
    const Pos top = std::clamp<Pos>(b.view.topPos, 0, b.length());
    const Pos bottom = PositionOfLine(b, b.view.topLine + std::max(b.view.rows, 1));
    std::vector<SyntaxRange> out;
    for (std::size_t k = firstAfter(ranges_, top); k < ranges_.size() && ranges_[k].start <= bottom; ++k)
        out.push_back(ranges_[k]);
    return out;
}

bool SyntaxWatcher::continueScan(EditBuffer& b)
{
    if (!pending_) return true;
    const std::vector<SyntaxRange> shownBefore = visibleRanges(b);
    const std::size_t known = partial_.size();
    RangeScanner sc(*def_, b.chunks, separators_);
    const std::int64_t stop = std::int64_t{scanPos_} + std::max<Pos>(options_.sliceBytes, 1);
    const Pos from = scanPos_;
    scanPos_ = sc.scan(scanPos_, static_cast<Pos>(std::min<std::int64_t>(stop, kMaxTextLength)), partial_);
    if (scanPos_ < b.length()) {
        // What the slice scanned is right from now on: the ranges shown
        // there are replaced by the ones it found, the rough ones after it
        // stay, and the window repaints when its own lines' ranges changed.
        const auto first = std::partition_point(ranges_.begin(), ranges_.end(), [from](const SyntaxRange& r) {
            return !r.open && r.end <= from;
        });
        const auto last = std::partition_point(first, ranges_.end(), [this](const SyntaxRange& r) { return r.start < scanPos_; });
        const auto at = ranges_.erase(first, last);
        ranges_.insert(at, partial_.begin() + static_cast<std::ptrdiff_t>(known), partial_.end());
        if (visibleRanges(b) != shownBefore) b.repaint.whole = true;
        return false;
    }
    ranges_.swap(partial_);
    partial_.clear();
    pending_ = false;
    b.repaint.whole = true;
    return true;
}

void SyntaxWatcher::scheduleSlice()
{
    if (slicePosted_) return;
    slicePosted_ = true;
    std::weak_ptr<SyntaxWatcher> self = weak_from_this();
    shell().post([self] {
        if (const auto w = self.lock()) w->runSlice();
    });
}

// On the main thread: a live watcher means a live buffer, since buffers
// (and with them their watchers) are freed there.
void SyntaxWatcher::runSlice()
{
    EditBuffer& b = *buffer_;
    std::unique_lock lock(b.lock);
    slicePosted_ = false;
    if (!attached_ || !pending_) return;
    if (!continueScan(b)) scheduleSlice();
    // Painted now when it is this slice that asked; otherwise the request
    // waits for the next command's follow-up or catch-up.
    if (b.repaint.whole && shell().onMainThread() && !OnWorkerThread()) UpdateWindow(b);
}

void SyntaxWatcher::textChanged(EditBuffer& b, const BufferChange& change)
{
    const Pos newLength = b.length();
    const Pos from = change.from.value;
    const Pos to = change.to.value;
    const std::int64_t removed = std::int64_t{to - from} - (std::int64_t{newLength} - length_);
    if (removed < 0 || from < 0 || from + removed > length_ || to > newLength) {
        // Not an edit of the text this list belongs to: start afresh.
        rescanAll(b);
        return;
    }
    length_ = newLength;
    if (!def_->anyMultiLine) return;
    const Edit e{from, static_cast<Pos>(from + removed), to};
    if (pending_) adjustPending(b, e);
    else incremental(b, e);
}

void SyntaxWatcher::incremental(EditBuffer& b, const Edit& e)
{
    RangeScanner sc(*def_, b.chunks, separators_);
    const std::vector<SyntaxRange>& old = ranges_;
    const auto [restart, k] = restartPoint(sc, old, e.from);
    const Pos delta = e.delta();

    // The range that began before the edit may keep its end word.
    RangeEditHint hint;
    const std::size_t before = firstStartingAt(old, e.from);
    if (before > k) {
        const SyntaxRange& r = old[before - 1];
        hint.valid = true;
        hint.old = r;
        hint.editFrom = e.from;
        hint.editTo = e.newTo;
        if (!r.open) {
            const auto n = static_cast<Pos>(def_->pairs[static_cast<std::size_t>(r.pair)].end.size());
            const Pos q = r.end - n;
            hint.closeTouched = !(q + n <= e.from || q - 2 >= e.oldTo);
            hint.closeAt = q + n <= e.from ? q : q + delta;
        }
    }

    std::size_t resume = old.size();
    bool converged = false;
    const std::function<bool(Pos, bool)> agrees = [&](Pos point, bool lineStart) {
        const Pos oldPoint = point - delta;
        const std::size_t j = firstStartingAt(old, oldPoint);
        if (j > 0) {
            const SyntaxRange& r = old[j - 1];
            if (r.open || r.end > oldPoint) return false;
            if (!lineStart && r.end != oldPoint) return false;
        } else if (!lineStart) {
            return false;
        }
        resume = j;
        converged = true;
        return true;
    };
    std::vector<SyntaxRange> found;
    sc.scan(restart, kMaxTextLength, found, &agrees, e.newTo, &hint);
    if (!converged) resume = old.size();

    // Whether anything but a shift changed: only then the whole window
    // needs painting again.
    auto mapped = [&](SyntaxRange r) {
        auto map = [&](Pos p, bool isEnd) {
            if (p < e.from || (isEnd && p == e.from)) return p;
            return p >= e.oldTo ? p + delta : e.from;
        };
        r.start = map(r.start, false);
        r.startWordEnd = map(r.startWordEnd, false);
        r.end = r.open ? length_ : map(r.end, true);
        return r;
    };
    bool changed = found.size() != resume - k;
    for (std::size_t i = 0; !changed && i < found.size(); ++i) changed = !(mapped(old[k + i]) == found[i]);

    // In place: the kept ranges after the scan move by the edit's size,
    // and the scanned stretch is replaced.
    if (delta != 0) {
        for (std::size_t i = resume; i < ranges_.size(); ++i) {
            SyntaxRange& r = ranges_[i];
            r.start += delta;
            r.startWordEnd += delta;
            r.end += delta;
        }
    }
    const auto first = ranges_.begin() + static_cast<std::ptrdiff_t>(k);
    if (found.size() == resume - k) {
        std::copy(found.begin(), found.end(), first);
    } else {
        ranges_.erase(first, ranges_.begin() + static_cast<std::ptrdiff_t>(resume));
        ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(k), found.begin(), found.end());
    }
    if (changed) b.repaint.whole = true;
}

void SyntaxWatcher::adjustPending(EditBuffer& b, const Edit& e)
{
    // The ranges shown meanwhile follow the text roughly: those the edit
    // touched go, the later ones move.
    const Pos delta = e.delta();
    std::erase_if(ranges_, [&](const SyntaxRange& r) { return r.end > e.from && r.start < std::max(e.oldTo, e.from + 1); });
    for (SyntaxRange& r : ranges_) {
        if (r.start >= e.oldTo) {
            r.start += delta;
            r.startWordEnd += delta;
        }
        if (r.end >= e.oldTo) r.end += delta;
    }
    // The scan is right about everything before its position; an edit
    // there sets it back to a restart point before the edit.
    if (e.from < scanPos_) {
        RangeScanner sc(*def_, b.chunks, separators_);
        const auto [restart, k] = restartPoint(sc, partial_, e.from);
        partial_.resize(k);
        scanPos_ = restart;
    }
}

void SyntaxWatcher::wholeTextChanged(EditBuffer& b)
{
    rescanAll(b);
}

void SyntaxWatcher::emptied(EditBuffer& b)
{
    // The buffer takes another file, which is bound again when it is read.
    attached_ = false;
    pending_ = false;
    ranges_.clear();
    RemoveWatcher(b, this);
}

void AttachSyntax(EditBuffer& b, std::shared_ptr<const SyntaxDefinition> def, SyntaxOptions options)
{
    std::lock_guard lock(b.lock);
    if (SyntaxWatcher* old = SyntaxOf(b)) {
        old->emptied(b);
    }
    if (!def) {
        b.repaint.whole = true;
        return;
    }
    auto w = std::make_shared<SyntaxWatcher>(std::move(def), b, options);
    AddWatcher(b, w);
    w->rescanAll(b);
    b.repaint.whole = true;
}

SyntaxWatcher* SyntaxOf(EditBuffer& b)
{
    for (const auto& w : b.watchers)
        if (auto* s = dynamic_cast<SyntaxWatcher*>(w.get())) return s;
    return nullptr;
}

}  // namespace tev
