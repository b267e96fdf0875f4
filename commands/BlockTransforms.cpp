#include "commands/BlockTransforms.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "commands/TypingCommands.h"
#include "commands/WindowCatchUp.h"
#include "platform/Shell.h"

namespace tev {

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// Replaces bytes of one line (never a line feed) keeping the cursor and the
// block corners on the text they were on: a corner at the start of the
// range stays there, one at or after its end moves by the change in
// length, one inside stays inside.
void replaceKeepingMarks(EditBuffer& b, Pos pos, std::string_view bytes, std::int32_t oldCount, LineNo line,
                         bool columnsMove = false)
{
    // A change of width before the cursor on its line moves its column (a
    // free column beyond the line's end keeps its distance from it).
    const bool cursorShifts = columnsMove && b.cursor.line == line && b.cursor.pos >= pos + oldCount;
    const Column beyondEnd = cursorShifts ? b.cursor.column - ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos) : 0;
    const auto newCount = static_cast<std::int32_t>(bytes.size());
    const Pos begin = b.block.begin.pos, end = b.block.end.pos;
    const LineNo beginLine = b.block.begin.line, endLine = b.block.end.line;
    const Column beginColumn = b.block.begin.column, endColumn = b.block.end.column;
    const Pos cursor = b.cursor.pos, lineStart = b.cursor.lineStart;
    const LineNo cursorLine = b.cursor.line;
    const Column cursorColumn = b.cursor.column;
    if (!OverwriteText(b, pos, bytes.data(), oldCount, newCount, line)) return;
    const auto map = [&](Pos p) -> Pos {
        if (p <= pos) return p;
        if (p >= pos + oldCount) return p + newCount - oldCount;
        return pos + std::min<Pos>(p - pos, newCount);
    };
    if (begin >= 0) b.block.begin.pos = map(begin);
    if (end >= 0) b.block.end.pos = map(end);
    b.block.begin.line = beginLine;
    b.block.end.line = endLine;
    b.block.begin.column = beginColumn;
    b.block.end.column = endColumn;
    b.cursor.pos = map(cursor);
    b.cursor.lineStart = map(lineStart);
    b.cursor.line = cursorLine;
    b.cursor.column = cursorColumn;
    if (cursorShifts) b.cursor.column = std::min<Column>(ColumnOfPosition(b, b.cursor.lineStart, b.cursor.pos) + beyondEnd, kMaxColumn);
}

// A column block's corner positions after its lines were shifted: the
// positions of its corner columns (the cursor is moved and to be put back).
void placeColumnCorners(EditBuffer& b)
{
    // Counted from the text's start: the cursor's line start may be stale.
    b.cursor.pos = 0;
    b.cursor.line = 1;
    b.cursor.lineStart = 0;
    GotoLine(b, b.block.begin.line, false);
    b.cursor.column = b.block.begin.column;
    CursorToColumn(b, 1);
    b.block.begin.pos = b.cursor.pos;
    GotoLine(b, b.block.end.line, false);
    b.cursor.column = b.block.end.column;
    CursorToColumn(b, 1);
    b.block.end.pos = std::max(b.cursor.pos, b.block.begin.pos);
}

Pos firstLineStart(EditBuffer& b)
{
    return LineStartOf(b, std::min(b.block.begin.pos, b.block.end.pos));
}

// The line's bytes up to its line feed. Read through the buffer's own
// point, which the store keeps valid across the edits between the reads
// (the one writer holds the lock; the painter reads with a point of its own).
std::string lineBytes(const EditBuffer& b, ReadPoint& p, Pos lineStart, Pos& lineEnd)
{
    const Pos lf = b.chunks.findLineFeed(p, lineStart, b.length());
    lineEnd = lf < 0 ? b.length() : lf;
    std::string out(static_cast<std::size_t>(lineEnd - lineStart), '\0');
    if (!out.empty()) b.chunks.copyOut(p, lineStart, lineEnd - lineStart, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// The offset in the line where display column `column` starts; a column
// inside a tab goes after the tab. The line's length when it is shorter.
std::size_t offsetOfColumn(const std::string& line, Column column)
{
    Column c = 1;
    std::size_t i = 0;
    while (i < line.size() && c < column) {
        if (line[i] == '\r' && i + 1 == line.size()) break;
        c = line[i] == '\t' ? NextTabColumn(c) : c + 1;
        ++i;
    }
    return i;
}

Column columnOfOffset(const std::string& line, std::size_t offset)
{
    Column c = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); ++i) c = line[i] == '\t' ? NextTabColumn(c) : c + 1;
    return c;
}

// Shifts one line: the blank run at `offset` (the indent point) is
// rewritten to reach `shift` columns further (negative: back). Returns the
// columns the run shrank by (0 when it grew or nothing changed).
Column reindentLine(EditBuffer& b, LineNo line, Pos lineStart, const std::string& bytes, std::size_t at, Column shift,
                    bool columnMode)
{
    std::size_t s = at;
    if (shift < 0)
        while (s > 0 && isBlank(static_cast<unsigned char>(bytes[s - 1]))) --s;
    std::size_t e = at;
    while (e < bytes.size() && isBlank(static_cast<unsigned char>(bytes[e]))) ++e;
    // Nothing to shift: an empty or blank line, or a column block's line
    // that does not reach its left column.
    if (e >= bytes.size() || (bytes[e] == '\r' && e + 1 == bytes.size())) return 0;
    const Column from = columnOfOffset(bytes, s);
    const Column to = columnOfOffset(bytes, e);
    Column target;
    if (shift > 0) {
        target = std::min<Column>(to + shift, kMaxColumn);
    } else {
        const Column steps = -shift;
        const bool wider = columnMode ? to - from > steps : to > steps;
        target = wider ? to - steps : from;
    }
    const std::string fill = BlankFill(from, target, CurrentSettings().OptimalFill != 0);
    const std::string_view old(bytes.data() + s, e - s);
    if (fill != old) replaceKeepingMarks(b, lineStart + static_cast<Pos>(s), fill, static_cast<std::int32_t>(e - s), line, true);
    return to > target ? to - target : 0;
}

// Runs `each(line, lineStart, bytes, indentOffset)` over the block's lines.
template <class Each>
void forEachBlockLine(EditBuffer& b, Each each)
{
    const bool columnMode = ColumnBlockMode(b);
    const ColumnRect r = ColumnRectOf(b);
    const Pos begin = std::min(b.block.begin.pos, b.block.end.pos);
    ReadPoint& p = b.point;  // the store keeps it valid across the edits below
    Pos lineStart = firstLineStart(b);
    LineNo line = r.first;
    for (;;) {
        Pos lineEnd = 0;
        const std::string bytes = lineBytes(b, p, lineStart, lineEnd);
        std::size_t at = 0;
        if (columnMode) at = offsetOfColumn(bytes, r.left);
        else if (lineStart < begin) at = static_cast<std::size_t>(begin - lineStart);
        const Pos lengthBefore = b.length();
        each(line, lineStart, bytes, at);
        const Pos next = lineEnd + (b.length() - lengthBefore) + 1;
        ++line;
        if (lineEnd >= lengthBefore) break;
        if (columnMode ? line > r.last : next >= std::max(b.block.begin.pos, b.block.end.pos)) break;
        lineStart = next;
    }
}

int reindentBlock(EditBuffer& b, bool indent)
{
    if (!HasBlock(b)) return 0;
    const bool columnMode = ColumnBlockMode(b);
    const Column steps = std::clamp(CurrentSettings().IndentSteps, 1, 20);
    UndoGroup group(b);
    Column removed = 0;
    forEachBlockLine(b, [&](LineNo line, Pos lineStart, const std::string& bytes, std::size_t at) {
        removed = std::max(removed, reindentLine(b, line, lineStart, bytes, at, indent ? steps : -steps, columnMode));
    });
    const Column delta = indent ? steps : -removed;
    b.block.begin.column = std::clamp<Column>(b.block.begin.column + delta, 1, kMaxColumn);
    b.block.end.column = std::clamp<Column>(b.block.end.column + delta, 1, kMaxColumn);
    if (columnMode) {
        // The cursor was kept by the replacements; the corners move it.
        const Pos cursor = b.cursor.pos, lineStart = b.cursor.lineStart;
        const LineNo line = b.cursor.line;
        const Column column = b.cursor.column;
        placeColumnCorners(b);
        b.cursor.pos = cursor;
        b.cursor.lineStart = lineStart;
        b.cursor.line = line;
        b.cursor.column = column;
    }
    RepaintBlock(b);
    return 1;
}

// Rewrites the blank runs of bytes [from, to) of a line; the new bytes of
// that range.
std::string convertRange(const std::string& line, std::size_t from, std::size_t to, bool useTabs)
{
    std::string out;
    out.reserve(to - from);
    std::size_t i = from;
    while (i < to) {
        if (!isBlank(static_cast<unsigned char>(line[i]))) {
            out += line[i++];
            continue;
        }
        std::size_t e = i;
        while (e < to && isBlank(static_cast<unsigned char>(line[e]))) ++e;
        out += BlankFill(columnOfOffset(line, i), columnOfOffset(line, e), useTabs);
        i = e;
    }
    return out;
}

void showProgress(EditBuffer& b, int percent)
{
    std::weak_ptr<EditBuffer> weak = b.weak_from_this();
    if (weak.expired()) return;
    shell().post([weak, percent] {
        const std::shared_ptr<EditBuffer> p = weak.lock();
        if (!p) return;
        std::lock_guard lock(p->lock);
        if (BufferHost* h = WindowOf(*p)) {
            char text[32];
            std::snprintf(text, sizeof text, "Converting %d%%...", percent);
            h->showStatusMessage(text);
        }
    });
}

}  // namespace

int IndentBlock(EditBuffer& b)
{
    return reindentBlock(b, true);
}

int UnindentBlock(EditBuffer& b)
{
    return reindentBlock(b, false);
}

void ChangeCase(std::string& bytes, CaseChange how)
{
    for (char& ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        switch (how) {
        case CaseChange::Upper:
            if (lower) ch = static_cast<char>(c - 32);
            break;
        case CaseChange::Lower:
            if (upper) ch = static_cast<char>(c + 32);
            break;
        case CaseChange::Toggle:
            if (lower) ch = static_cast<char>(c - 32);
            else if (upper) ch = static_cast<char>(c + 32);
            break;
        }
    }
}

int ChangeBlockCase(EditBuffer& b, CaseChange how)
{
    if (!HasBlock(b)) return 0;
    // Same length in, same length out: the bytes are overwritten where they
    // lie, so neither the block nor the cursor moves.
    UndoGroup group(b);
    if (ColumnBlockMode(b)) {
        const ColumnRect r = ColumnRectOf(b);
        forEachBlockLine(b, [&](LineNo line, Pos lineStart, const std::string& bytes, std::size_t) {
            const std::size_t from = offsetOfColumn(bytes, r.left);
            const std::size_t to = std::max(from, offsetOfColumn(bytes, r.right));
            std::string slice = bytes.substr(from, to - from);
            ChangeCase(slice, how);
            if (slice != std::string_view(bytes).substr(from, to - from))
                replaceKeepingMarks(b, lineStart + static_cast<Pos>(from), slice, static_cast<std::int32_t>(slice.size()), line);
        });
    } else {
        constexpr Pos kPiece = 1 << 16;
        LineNo line = b.block.begin.line;
        ReadPoint& p = b.point;  // the store keeps it valid across the edits below
        for (Pos at = b.block.begin.pos; at < b.block.end.pos; at += kPiece) {
            const auto n = static_cast<std::int32_t>(std::min(kPiece, b.block.end.pos - at));
            std::string piece(static_cast<std::size_t>(n), '\0');
            b.chunks.copyOut(p, at, n, reinterpret_cast<unsigned char*>(piece.data()));
            std::string changed = piece;
            ChangeCase(changed, how);
            if (changed != piece) replaceKeepingMarks(b, at, changed, n, line);
            line += static_cast<LineNo>(std::count(piece.begin(), piece.end(), '\n'));
        }
    }
    RepaintBlock(b);
    return 1;
}

std::string BlankFill(Column from, Column to, bool useTabs)
{
    std::string out;
    for (Column k = from; k < to;) {
        const Column next = NextTabColumn(k);
        if (useTabs && next <= to) {
            out += '\t';
            k = next;
        } else {
            out += ' ';
            ++k;
        }
    }
    return out;
}

BlankConversion StartBlankConversion(const EditBuffer& b, bool useTabs)
{
    BlankConversion job;
    if (!HasBlock(b)) return job;
    job.useTabs = useTabs;
    job.column = ColumnBlockMode(b);
    const ColumnRect r = ColumnRectOf(b);
    job.line = r.first;
    job.last = r.last;
    job.left = r.left;
    job.right = r.right;
    return job;
}

bool BlankConversionStep(EditBuffer& b, BlankConversion& job, std::int32_t lines)
{
    if (job.line <= 0 || !HasBlock(b)) return true;
    if (!job.started) {
        job.started = true;
        BeginGroup(b);
        job.lineStart = firstLineStart(b);
        job.cursorLine = b.cursor.line;
        job.cursorColumn = b.cursor.column;
    }
    // The step's lines are rewritten as one change: one journal record per
    // step, however many lines it holds.
    ReadPoint& p = b.point;  // the store keeps it valid across the edits below
    const Pos spanStart = job.lineStart;
    const LineNo spanLine = job.line;
    std::string converted;
    Pos spanEnd = spanStart;
    Pos lineStart = spanStart;
    bool done = false;
    // A slice ends after `lines` lines or once it has read kSliceBytes, so
    // that a worker's hold on the lock stays short on long lines too (one
    // line longer than that is still read whole).
    for (std::int32_t n = 0; n < lines && !done && converted.size() < kBlankSliceBytes; ++n) {
        if (job.line > job.last) {
            done = true;
            break;
        }
        Pos lineEnd = 0;
        const std::string bytes = lineBytes(b, p, lineStart, lineEnd);
        std::size_t from;
        std::size_t to;
        std::size_t keep = bytes.size();  // bytes of the line that belong to the span
        if (job.column) {
            from = offsetOfColumn(bytes, job.left);
            to = std::max(from, offsetOfColumn(bytes, job.right));
        } else {
            from = static_cast<std::size_t>(std::max<Pos>(b.block.begin.pos - lineStart, 0));
            to = static_cast<std::size_t>(std::max<Pos>(std::min(b.block.end.pos, lineEnd) - lineStart, 0));
            to = std::max(from, to);
            keep = to;
        }
        if (n > 0) converted += '\n';
        converted.append(bytes, 0, from);
        converted += convertRange(bytes, from, to, job.useTabs);
        converted.append(bytes, to, keep - to);
        spanEnd = lineStart + static_cast<Pos>(keep);
        ++job.line;
        if (lineEnd >= b.length() || (!job.column && lineEnd + 1 >= b.block.end.pos)) {
            job.line = job.last + 1;
            done = true;
            break;
        }
        lineStart = lineEnd + 1;
    }
    const auto oldCount = static_cast<std::int32_t>(spanEnd - spanStart);
    const bool changed = static_cast<Pos>(converted.size()) != oldCount ||
                         [&] {
                             std::string old(static_cast<std::size_t>(oldCount), '\0');
                             if (oldCount > 0) b.chunks.copyOut(p, spanStart, oldCount, reinterpret_cast<unsigned char*>(old.data()));
                             return old != converted;
                         }();
    const Pos delta = static_cast<Pos>(converted.size()) - oldCount;
    if (changed) replaceKeepingMarks(b, spanStart, converted, oldCount, spanLine);
    job.lineStart = lineStart + (lineStart > spanStart ? delta : 0);
    return done || job.line > job.last;
}

void FinishBlankConversion(EditBuffer& b, BlankConversion& job)
{
    if (!job.started) return;
    job.started = false;
    // Display columns are what the conversion keeps: the corners of a
    // column block and the cursor go back to theirs.
    if (job.column) placeColumnCorners(b);
    // The cursor's own line start is stale if a step spanned it: count from
    // the text's start.
    b.cursor.pos = 0;
    b.cursor.line = 1;
    b.cursor.lineStart = 0;
    b.cursor.column = job.cursorColumn;
    GotoLine(b, job.cursorLine, false);
    EndGroup(b);
    RepaintBlock(b);
}

int ConvertBlockBlanks(EditBuffer& b, bool useTabs)
{
    if (!HasBlock(b) || b.busy.blockTransform > 0) return 0;
    auto job = std::make_shared<BlankConversion>(StartBlankConversion(b, useTabs));
    if (b.block.end.pos - b.block.begin.pos <= kBlankConversionInline) {
        while (!BlankConversionStep(b, *job, 1 << 20)) {
        }
        FinishBlankConversion(b, *job);
        return 1;
    }
    BufferJob work;
    work.busyField = &BusyState::blockTransform;
    work.work = [job](JobControl& c) {
        EditBuffer& buffer = c.buffer();
        const LineNo first = job->line;
        const LineNo lines = std::max<LineNo>(1, job->last - job->line + 1);
        int shown = -1;
        for (;;) {
            bool finished;
            {
                std::lock_guard lock(buffer.lock);
                finished = c.stopRequested() || BlankConversionStep(buffer, *job, 200);
                if (finished) FinishBlankConversion(buffer, *job);
            }
            c.stepDone();
            if (finished) break;
            c.sliceDone();
            const int percent = static_cast<int>(static_cast<std::int64_t>(job->line - first) * 100 / lines);
            if (percent != shown) {
                shown = percent;
                showProgress(buffer, percent);
            }
        }
    };
    work.done = [](EditBuffer& buffer, bool) {
        std::lock_guard lock(buffer.lock);
        if (BufferHost* h = WindowOf(buffer)) h->clearStatusMessage();
        CatchUpWindow(buffer, CatchUp::Repaint);
    };
    StartBufferJob(b, std::move(work));
    return 1;
}

}  // namespace tev
