#include "search/FindRun.h"

#include <cstring>
#include <mutex>

#include "text/BufferWatcher.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

namespace {

ReplacePromptHandler gPrompt;

const ResetRegistration kReset{6, [] { gPrompt = nullptr; }};

// Replacements made in one hold of the lock; the window paints between,
// and the status line shows the count so far.
constexpr int kReplacementsPerStep = 500;

struct Scope {
    Pos lo = 0;
    Pos hi = 0;
};

// The searchable range: the marked block, or the whole text. A block scope
// without a block searches nothing.
Scope scopeOf(const EditBuffer& b, bool block)
{
    if (!block) return {0, b.length()};
    if (b.block.begin.pos < 0 || b.block.end.pos < b.block.begin.pos) return {0, 0};
    return {std::min(b.block.begin.pos, b.length()), std::min(b.block.end.pos, b.length())};
}

Pos startOf(const EditBuffer& b, const SearchRun& run, const Scope& s)
{
    if (!run.fromScopeStart) return b.cursor.pos;
    return run.backward ? s.hi : s.lo;
}

bool hasLineFeedOrTab(const unsigned char* p, std::size_t n)
{
    return std::memchr(p, kLineFeed, n) || std::memchr(p, kTab, n);
}

// The line of positions met in ascending order, counted on from the last.
class LineTracker {
public:
    LineNo lineOf(EditBuffer& b, ReadPoint& rp, Pos pos)
    {
        if (known_ && pos >= pos_) line_ += b.chunks.countLineFeeds(rp, pos_, pos);
        else line_ = LineOfPosition(b, pos);
        known_ = true;
        pos_ = pos;
        return line_;
    }
    void forget() { known_ = false; }

private:
    bool known_ = false;
    Pos pos_ = 0;
    LineNo line_ = 1;
};

// Whether bytes put in place of as many others leave every column of a
// UTF-8 text where it was: both are whole characters, one for one of the
// same length and width (ASCII for ASCII, "é" for "ü"), so neither joins
// a neighbouring byte into a character nor splits one.
bool sameCharacterWidths(const unsigned char* a, const unsigned char* b, std::int32_t n)
{
    for (std::int32_t i = 0; i < n;) {
        char32_t ca = 0;
        char32_t cb = 0;
        const int la = Utf8SequenceAt(a + i, static_cast<std::size_t>(n - i), &ca);
        const int lb = Utf8SequenceAt(b + i, static_cast<std::size_t>(n - i), &cb);
        if (la == 0 || la != lb || CharColumns(ca) != CharColumns(cb)) return false;
        i += la;
    }
    return true;
}

// Replaces [m.start, m.end). A replacement of the same length without line
// feeds or tabs on either side (in a UTF-8 text, of the same characters'
// widths) is written over the bytes in place: no line, column or stored
// position moves. Anything else goes through the store, which moves only
// the difference.
template <class LineOf>
bool replaceAt(EditBuffer& b, ReadPoint& rp, const TextMatch& m, const std::string& repl, LineOf&& lineOf, bool journal)
{
    const Pos oldLen = m.end - m.start;
    const auto newLen = static_cast<std::int32_t>(repl.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(repl.data());
    if (oldLen == newLen && oldLen > 0) {
        b.chunks.seek(rp, m.start);
        const std::int32_t chunk = rp.chunk;  // rp may move while the journal reads the text
        const std::int32_t offset = rp.offset;
        TextChunk& k = b.chunks[chunk];
        unsigned char* at = k.data + offset;
        if (rp.offset + oldLen <= k.length && !hasLineFeedOrTab(at, static_cast<std::size_t>(oldLen)) &&
            !hasLineFeedOrTab(bytes, static_cast<std::size_t>(newLen)) &&
            (!b.utf8 || sameCharacterWidths(at, bytes, newLen))) {
            if (journal) {
                const LineNo line = lineOf();
                JournalAppend(b, m.start, line, oldLen, 0, at, kJournalDeletion);
                JournalAppend(b, m.start, line, newLen, 0, bytes, kJournalInsertion);
            }
            WriteOverInChunk(b.chunks, chunk, offset, bytes, newLen);
            MarkModified(b);
            return true;
        }
    }
    const bool done = OverwriteText(b, m.start, bytes, oldLen, newLen, lineOf()) == 1;
    // The store may have split or freed chunks: a point of ours could name
    // one that is gone. The store's own point is right again.
    rp = b.point;
    return done;
}

// The window hears of in-place writes once per step.
void announceStep(EditBuffer& b, bool& changed)
{
    if (!changed) return;
    changed = false;
    b.chunks.touch();
    AnnounceTextChange(b, BufferChange{TextPos(0), TextPos(0), TextLine(1), LineDelta(0)});
}

// Puts back what showing an occurrence as the block changed: the corners
// and the hiding.
void putBlock(EditBuffer& b, const Block& saved)
{
    b.block.begin = saved.begin;
    b.block.end = saved.end;
    b.block.hidden = saved.hidden;
}

void setBlock(EditBuffer& b, const Scope& s)
{
    b.block.begin.pos = s.lo;
    b.block.begin.line = LineOfPosition(b, s.lo);
    b.block.begin.column = ColumnOfPosition(b, LineStartOf(b, s.lo), s.lo);
    b.block.end.pos = s.hi;
    b.block.end.line = LineOfPosition(b, s.hi);
    b.block.end.column = ColumnOfPosition(b, LineStartOf(b, s.hi), s.hi);
}

// Candidate starts tried in one hold of the lock: a long search lets the
// window paint between its parts.
constexpr Pos kSearchWindow = 8 << 20;

// Searches from `from` in parts, calling `between` (which lets the lock go
// and takes it back) between them.
template <class Between>
std::optional<TextMatch> searchInParts(EditBuffer& b, const Matcher& m, ReadPoint& rp, Pos from, const Scope& scope,
                                       bool skipEmpty, bool backward, const StopTest& stop, Between&& between)
{
    Pos ceiling = kMaxTextLength;  // backward: the starts left to try lie below it
    for (;;) {
        bool ended = false;
        std::optional<TextMatch> r;
        bool last;
        if (!backward) {
            const Pos limit = from >= kMaxTextLength - kSearchWindow ? kMaxTextLength : from + kSearchWindow;
            r = m.findForward(b.chunks, rp, from, scope.lo, scope.hi, skipEmpty, stop, limit, &ended);
            last = limit >= scope.hi;
            if (!last) from = limit + 1;
            skipEmpty = false;
        } else {
            // Each part takes the starts below the one before; an
            // occurrence must still lie before the run's own start.
            const Pos floor = std::max(scope.lo, std::min(from, ceiling) - kSearchWindow);
            r = m.findBackward(b.chunks, rp, from, scope.lo, scope.hi, stop, floor, &ended, ceiling);
            last = floor <= scope.lo;
            ceiling = floor;
        }
        if (r || ended || last || stop()) return r;
        between();
    }
}

int askJournal(RunControl& control, int slot, std::int64_t replaced)
{
    return control.ask([slot, replaced](std::function<void(int)> answer) {
        const std::string text = "The replacements no longer fit into the undo buffer. The " + std::to_string(replaced) +
                                 " made so far can be undone as one step if the run stops here.\n\n"
                                 "Go on without the way back?";
        answer(shell().ask(slot, "Replace text", text, QuestionButtons::YesNo) == Answer::Yes ? 1 : 0);
    });
}

}  // namespace

void SetReplacePrompt(ReplacePromptHandler handler)
{
    gPrompt = std::move(handler);
}

void ShowReplacePrompt(EditBuffer& b, TextMatch occurrence, std::function<void(int)> answer)
{
    if (gPrompt) {
        gPrompt(b, occurrence, std::move(answer));
        return;
    }
    switch (shell().ask(b.slot, "Replace string", "Do you want to replace the string?", QuestionButtons::YesNoCancel)) {
    case Answer::Yes:
    case Answer::Ok: answer(kPromptReplace); break;
    case Answer::No: answer(kPromptSkip); break;
    default: answer(kPromptCancel); break;
    }
}

SearchOutcome RunFind(EditBuffer& b, const SearchRun& run, RunControl& control)
{
    SearchOutcome out;
    {
        std::unique_lock<std::recursive_mutex> lock(b.lock);
        const Scope scope = scopeOf(b, run.blockScope);
        const Pos from = startOf(b, run, scope);
        const Matcher matcher(run.pattern);
        ReadPoint rp = b.point;
        const StopTest stop = [&control] { return control.stopRequested() || TerminateRequested(); };
        auto letGo = [&] {
            lock.unlock();
            lock.lock();
            rp = b.point;
        };
        std::optional<TextMatch> m = searchInParts(b, matcher, rp, from, scope, !run.fromScopeStart, run.backward, stop, letGo);
        // An empty match on the LF of a CR LF pair puts the cursor before
        // the CR; where that is not past the start, a repeated find would
        // stand still there: it goes on after the match.
        auto standsStill = [&](const TextMatch& x) {
            return !run.backward && x.start == x.end && x.end - 1 <= from && x.end < b.length() &&
                   b.chunks.byteAt(rp, x.end) == kLineFeed && b.chunks.byteAt(rp, x.end - 1) == kCarriageReturn;
        };
        while (m && standsStill(*m)) m = searchInParts(b, matcher, rp, m->end, scope, true, false, stop, letGo);
        if (m) {
            out.found = true;
            GotoPosition(b, run.backward ? m->start : m->end, true, true);
        } else {
            out.stopped = stop();
        }
    }
    control.stepDone();
    return out;
}

SearchOutcome RunReplace(EditBuffer& b, const SearchRun& run, RunControl& control)
{
    SearchOutcome out;
    const Matcher matcher(run.pattern);
    const StopTest stop = [&control] { return control.stopRequested() || TerminateRequested(); };
    const auto replLen = static_cast<Pos>(run.replacement.size());
    const std::int64_t undoSize = EffectiveUndoBufferSize();
    const std::int64_t margin = 4 * kJournalHeaderSize + 64;

    std::unique_lock<std::recursive_mutex> lock(b.lock);
    HoldChangeAnnouncements(b);
    bool journal = run.journal;
    if (run.journal) BeginGroup(b);
    Scope scope = scopeOf(b, run.blockScope);
    Pos from = startOf(b, run, scope);
    bool skipEmpty = !run.fromScopeStart;
    bool prompt = run.prompt;
    bool replaceAll = run.replaceAll;
    std::int64_t iterations = 0;
    std::int64_t journalled = 0;
    int inStep = 0;
    bool changed = false;
    bool replacedLast = false;
    ReadPoint rp = b.point;
    LineTracker lines;
    // Lets the lock go for the window (and a question), then takes it back.
    std::int64_t shownCount = 0;
    auto pause = [&](auto&& whileUnlocked) {
        announceStep(b, changed);
        // Where the run stood: taken up again when nothing changed the text
        // meanwhile, so that neither the line count nor a chunk walk starts
        // over from the beginning of the text after every pause.
        const std::uint64_t generation = b.chunks.generation();
        const ReadPoint storePoint = b.point;
        lock.unlock();
        control.stepDone();
        // The count so far, after every 500th replacement.
        if (out.replaced / kReplacementsPerStep > shownCount / kReplacementsPerStep) {
            shownCount = out.replaced / kReplacementsPerStep * kReplacementsPerStep;
            control.progress(shownCount);
        }
        const auto result = whileUnlocked();
        lock.lock();
        if (b.chunks.generation() == generation) {
            b.point = storePoint;
        } else {
            rp = b.point;
            lines.forget();
        }
        inStep = 0;
        return result;
    };

    for (;;) {
        if (inStep >= kReplacementsPerStep && pause([&] { return stop(); })) {
            out.stopped = true;
            break;
        }
        const std::optional<TextMatch> m = searchInParts(b, matcher, rp, from, scope, skipEmpty, run.backward, stop,
                                                         [&] { pause([] { return 0; }); });
        if (!m) {
            out.stopped = out.stopped || stop();
            break;
        }
        out.found = true;
        int answer = kPromptReplace;
        if (prompt) {
            GotoPosition(b, m->start, true, true);
            // The occurrence shows as the block while the prompt asks.
            const Block saved = b.block;
            setBlock(b, Scope{m->start, m->end});
            b.block.hidden = 0;
            answer = pause([&] {
                return control.ask([&b, m](std::function<void(int)> a) { ShowReplacePrompt(b, *m, std::move(a)); });
            });
            putBlock(b, saved);
            if (answer < 0) {
                out.stopped = true;
                break;
            }
        }
        if (answer == kPromptAll) {
            prompt = false;
            replaceAll = true;
            answer = kPromptReplace;
        }
        if (answer == kPromptReplace) {
            const std::int64_t need = 2 * kJournalHeaderSize + (m->end - m->start) + replLen;
            if (journal && journalled + need + margin >= undoSize) {
                const int goOn = run.askAtJournalLimit ? pause([&] { return askJournal(control, b.slot, out.replaced); }) : 1;
                if (goOn != 1) {
                    out.stopped = true;
                    break;
                }
                // The run's records would push its own beginning out of the
                // journal: undo would restore only part of it. Nothing of
                // the run is kept instead, and the user has said so.
                out.undoDropped = true;
                journal = false;
                ResetJournal(b);
            }
            // Only a journal record or a change of lines needs the line.
            auto lineOf = [&] { return run.backward ? LineOfPosition(b, m->start) : lines.lineOf(b, rp, m->start); };
            if (!replaceAt(b, rp, *m, run.replacement, lineOf, journal)) {
                out.stopped = true;
                break;
            }
            if (journal) journalled += need;
            changed = true;
            replacedLast = true;
            ++out.replaced;
            // The scope's end follows the replacements; the block's corners
            // would not (text put in at a corner stays outside the block).
            scope.hi += replLen - (m->end - m->start);
            ++inStep;
            from = run.backward ? m->start : m->start + replLen;
        } else {
            from = run.backward ? m->start : m->end;
            replacedLast = false;
            ++inStep;
        }
        skipEmpty = true;
        if (answer == kPromptCancel) {
            out.stopped = true;
            break;
        }
        if (stop()) {
            out.stopped = true;
            break;
        }
        if (run.repeatCount != 0 && ++iterations < run.repeatCount) continue;
        if (!replaceAll) break;
    }

    announceStep(b, changed);
    if (run.journal) EndGroup(b);
    // Replacements no journal holds leave older records that no longer fit
    // the text: none may be undone.
    if ((!journal || out.undoDropped) && out.replaced > 0) ResetJournal(b);
    if (run.blockScope && out.replaced > 0) setBlock(b, scope);
    // After a replacement the cursor stands where the run would go on; after
    // an occurrence left alone, at that occurrence, where the prompt showed it.
    if (replacedLast) GotoPosition(b, from, true, true);
    ReleaseChangeAnnouncements(b);
    lock.unlock();
    control.stepDone();
    return out;
}

SearchTexts PrepareSearchTexts(SearchOperation op)
{
    const FindAndReplace& f = CurrentProfile().findAndReplace;
    SearchOptions o;
    o.caseSensitive = f.CaseSensitive != 0;
    o.wholeWords = f.WholeWords != 0;
    o.regularExpressions = f.RegularExpressions != 0;
    o.escapeCharacters = f.EscapeCharacters != 0;
    SearchTexts t;
    t.pattern = PreparePattern(CurrentFindText(f), o, SeparatorClass(CurrentProfile().WordSeparators.str()));
    if (op == SearchOperation::Replace) t.replacement = PrepareReplacement(CurrentReplaceText(f), o.escapeCharacters);
    return t;
}

}  // namespace tev
