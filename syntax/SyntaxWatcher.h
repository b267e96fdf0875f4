// The multi-line ranges of one document, kept by a watcher of its buffer:
// every edit (a command, a worker, a load) updates them under the
// document's lock, with or without a window.
//
// After each edit the list equals what a scan of the whole text would
// give. The edit's line is scanned again from a point where that scan
// would be outside any range, and the scan goes on until it reaches a line
// start (or range end) past the edit where the old list agrees that a scan
// stands outside any range; from there on the old ranges are kept,
// shifted. A range whose end moved is thus followed to wherever its
// change ends. The range around an edit finds its end word again only
// where the edit can have made or broken one, so typing inside an
// unclosed comment does not search the rest of the text.
//
// A whole scan (after a load, an undo of many steps, a replacement run)
// of a large text goes in slices on the main thread, each under the lock
// for a few milliseconds; meanwhile the ranges the scan has found are
// shown up to where it is, the old ones (shifted by the edits) after it,
// the window is repainted when a slice changed the ranges of its lines,
// and edits only set the scan back to their line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/BufferWatcher.h"
#include "syntax/RangeScanner.h"
#include "syntax/SyntaxDefinition.h"

namespace tev {

struct SyntaxOptions {
    Pos wholeScanAtOnce = 2 << 20;  // texts up to this size are scanned whole at once
    Pos sliceBytes = 2 << 20;       // bytes a slice of a larger scan advances at least (a few ms)
};

class SyntaxWatcher : public BufferWatcher, public std::enable_shared_from_this<SyntaxWatcher> {
public:
    SyntaxWatcher(std::shared_ptr<const SyntaxDefinition> def, EditBuffer& b, SyntaxOptions options);

    const SyntaxDefinition& definition() const { return *def_; }
    const std::shared_ptr<const SyntaxDefinition>& sharedDefinition() const { return def_; }
    const std::array<bool, 256>& separators() const { return separators_; }
    // The ranges to paint (under the document's lock).
    const std::vector<SyntaxRange>& ranges() const { return ranges_; }
    // A whole scan is under way in slices.
    bool scanPending() const { return pending_; }

    // Scans the whole text again (under the lock).
    void rescanAll(EditBuffer& b);
    // One slice of a pending scan (under the lock); true when none is left.
    bool continueScan(EditBuffer& b);

    void textChanged(EditBuffer& b, const BufferChange& change) override;
    void wholeTextChanged(EditBuffer& b) override;
    void emptied(EditBuffer& b) override;

private:
    struct Edit {
        Pos from;     // first byte changed
        Pos oldTo;    // end of the replaced bytes, old positions
        Pos newTo;    // end of the new bytes
        Pos delta() const { return newTo - oldTo; }
    };
    void incremental(EditBuffer& b, const Edit& e);
    void adjustPending(EditBuffer& b, const Edit& e);
    // The line start at or before pos from which a scan may restart over
    // `list`: no range of it covers that point. Returns it and the index
    // of the first range not before it.
    std::pair<Pos, std::size_t> restartPoint(RangeScanner& sc, const std::vector<SyntaxRange>& list, Pos pos) const;
    std::vector<SyntaxRange> visibleRanges(EditBuffer& b) const;
    void scheduleSlice();
    void runSlice();

    std::shared_ptr<const SyntaxDefinition> def_;
    EditBuffer* buffer_;
    SyntaxOptions options_;
    std::array<bool, 256> separators_;
    std::vector<SyntaxRange> ranges_;
    Pos length_ = 0;           // the text length the list belongs to
    bool pending_ = false;
    std::vector<SyntaxRange> partial_;  // the pending scan's ranges before scanPos_
    Pos scanPos_ = 0;
    bool slicePosted_ = false;
    bool attached_ = true;
};

// Binds a definition to a buffer (null: none) and scans its text; replaces
// an earlier binding. Takes the buffer's lock.
void AttachSyntax(EditBuffer& b, std::shared_ptr<const SyntaxDefinition> def, SyntaxOptions options = {});
// The buffer's syntax watcher, or null (under the lock).
SyntaxWatcher* SyntaxOf(EditBuffer& b);

}  // namespace tev
