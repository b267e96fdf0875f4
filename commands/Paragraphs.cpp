#include "commands/Paragraphs.h"

#include <algorithm>
#include <string>

#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Geometry.h"
#include "text/Journal.h"
#include "text/TextStore.h"
#include "text/Utf8.h"
#include "commands/CommandSupport.h"

namespace tev {

namespace {

// The slot that keeps the cursor on its text while lines around it change.
constexpr int kCursorSlot = 15;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreakByte(unsigned char c)
{
    return c == kLineFeed || c == kCarriageReturn;
}

// The separators are searched in the first 30 bytes of their field only.
class BreakTest {
public:
    BreakTest()
    {
        const std::string seps = CurrentProfile().WordWrapSeparators.str().substr(0, 30);
        for (const char c : seps) delimiter_[static_cast<unsigned char>(c)] = true;
        for (const char c : CurrentProfile().CharsReqSpace.str()) needsSpace_[static_cast<unsigned char>(c)] = true;
    }
    bool delimiter(unsigned char c) const { return !isBlank(c) && !isLineBreakByte(c) && delimiter_[c]; }
    bool breaks(unsigned char c) const { return isBlank(c) || delimiter(c); }
    // Whether joining a line ending in `before` with one starting with
    // `at` puts a space between them.
    bool spaceAtJoin(unsigned char before, unsigned char at) const
    {
        if (!breaks(at) && needsSpace_[before]) return true;
        return !breaks(before) && !breaks(at);
    }

private:
    bool delimiter_[256] = {};
    bool needsSpace_[256] = {};
};

Column rightMargin()
{
    return std::max<Column>(1, CurrentSettings().RightMargin);
}

Column columnAfter(unsigned char c, Column col)
{
    return c == '\t' ? NextTabColumn(col) : col + 1;
}

// Steps over the character at p, which starts in column col: the position
// after it (a whole valid sequence in a UTF-8 text).
Pos stepCharacter(EditBuffer& b, Pos p, Column& col)
{
    const unsigned char c = CharAt(b, p);
    if (b.utf8 && c >= 0x80) {
        char32_t code = 0;
        if (const int n = Utf8SequenceAt(b.chunks, b.point, p, &code)) {
            col += CharColumns(code);
            return p + n;
        }
    }
    col = columnAfter(c, col);
    return p + 1;
}

// The first position of the line at ls whose column exceeds `limit`, or
// the line end when the whole line fits in columns 1..limit. Walks at most
// limit characters.
Pos positionPast(EditBuffer& b, Pos ls, Column limit, bool& fits)
{
    Column col = 1;
    Pos p = ls;
    const Pos end = b.length();
    while (p < end) {
        const unsigned char c = CharAt(b, p);
        if (c == kLineFeed || (c == kCarriageReturn && p + 1 < end && CharAt(b, p + 1) == kLineFeed)) break;
        if (col > limit) {
            fits = false;
            return p;
        }
        p = stepCharacter(b, p, col);
    }
    fits = col <= limit + 1;
    return p;
}

// End of the line's own bytes: its line feed, or the carriage return
// before it, or the end of the text.
Pos lineEnd(EditBuffer& b, Pos ls)
{
    const Pos le = LineEndOf(b, ls);
    if (le < b.length() && le > ls && CharAt(b, le - 1) == kCarriageReturn) return le - 1;
    return le;
}

// Bytes of the line break that starts at pos (0 at the end of the text).
std::int32_t breakLength(EditBuffer& b, Pos pos)
{
    if (pos >= b.length()) return 0;
    return CharAt(b, pos) == kCarriageReturn ? 2 : 1;
}

Column widthOf(EditBuffer& b, Pos from, Pos to)
{
    Column col = 1;
    for (Pos p = from; p < to;) p = stepCharacter(b, p, col);
    return col - 1;
}

// Where a line that crosses the margin is broken: before the run of blanks
// or after the separator that comes last before column margin + 1; when
// none does, at the first one after it; ls when the line has none.
Pos breakPosition(EditBuffer& b, const BreakTest& t, Pos ls, Pos past, Pos le)
{
    Pos p = past;
    if (t.delimiter(CharAt(b, p))) --p;
    if (!isBlank(CharAt(b, p)))
        while (p > ls && !t.breaks(CharAt(b, p))) --p;
    if (isBlank(CharAt(b, p))) {
        while (p > ls && isBlank(CharAt(b, p - 1))) --p;
        if (p > ls) return p;
    } else if (t.delimiter(CharAt(b, p))) {
        return p + 1;
    }
    // One word wider than the margin: the first break after it.
    for (Pos q = past; q < le; ++q) {
        const unsigned char c = CharAt(b, q);
        if (isBlank(c)) return q;
        if (t.delimiter(c)) return q + 1;
    }
    return ls;
}

// Breaks the line at bp and removes the blanks that start the new line;
// the start of the new line.
Pos breakAt(EditBuffer& b, Pos bp, LineNo line)
{
    InsertLineBreak(b, bp, line);
    const Pos next = bp + breakLength(b, bp);
    Pos q = next;
    while (q < b.length() && isBlank(CharAt(b, q))) ++q;
    if (q > next) DeleteText(b, next, static_cast<std::int32_t>(q - next), line + 1);
    return next;
}

bool lineIsEmpty(EditBuffer& b, Pos ls)
{
    return ls >= b.length() || lineEnd(b, ls) == ls;
}

class LazyGroup {
public:
    explicit LazyGroup(EditBuffer& b) : b_(b) {}
    ~LazyGroup()
    {
        if (open_) EndGroup(b_);
    }
    LazyGroup(const LazyGroup&) = delete;
    LazyGroup& operator=(const LazyGroup&) = delete;
    void open()
    {
        if (!open_) BeginGroup(b_);
        open_ = true;
    }

private:
    EditBuffer& b_;
    bool open_ = false;
};

void placeCursor(EditBuffer& b, Pos pos)
{
    GotoPosition(b, pos, false, true);
}

}  // namespace

bool FormatFrom(EditBuffer& b, bool joinFirst, bool keepCursor)
{
    const BreakTest t;
    const Column margin = rightMargin();
    SaveSlot(b, kCursorSlot);
    LineNo line = b.cursor.line;
    Pos ls = b.cursor.lineStart;
    bool changed = false;
    // Where the cursor ends when the paragraph ends with the text: at its end.
    Pos textEnd = -1;
    {
        LazyGroup group(b);
        // An empty line separates paragraphs: formatting starts at the next.
        bool first = !lineIsEmpty(b, ls);
        while (first || !lineIsEmpty(b, ls)) {
            bool fits = true;
            const Pos le = lineEnd(b, ls);
            const Pos past = positionPast(b, ls, margin, fits);
            if (fits) {
                if (first && !joinFirst) break;
                first = false;
                const std::int32_t eol = breakLength(b, le);
                if (eol == 0) {
                    textEnd = le;
                    break;
                }
                const Pos next = le + eol;
                if (lineIsEmpty(b, next)) {
                    ls = next;
                    ++line;
                    break;
                }
                const unsigned char before = le > ls ? CharAt(b, le - 1) : 0;
                const unsigned char at = CharAt(b, next);
                const bool space = le > ls && t.spaceAtJoin(before, at);
                // A next line whose first word would not fit here keeps
                // its own line: joining it would only break it again.
                if (!isBlank(at)) {
                    Pos w = next;
                    const Pos nle = lineEnd(b, next);
                    while (w < nle && !t.breaks(CharAt(b, w))) ++w;
                    if (w < nle && t.delimiter(CharAt(b, w))) ++w;
                    if (widthOf(b, ls, le) + (space ? 1 : 0) + widthOf(b, next, w) > margin) {
                        ls = next;
                        ++line;
                        continue;
                    }
                }
                group.open();
                DeleteText(b, le, eol, line);
                if (space) InsertText(b, le, " ", 1, line);
                changed = true;
                continue;
            }
            first = false;
            const Pos bp = breakPosition(b, t, ls, past, le);
            if (bp <= ls || bp >= le) {
                const std::int32_t eol = breakLength(b, le);
                if (eol == 0) {
                    textEnd = le;
                    break;
                }
                ls = le + eol;
                ++line;
                continue;
            }
            group.open();
            ls = breakAt(b, bp, line);
            ++line;
            changed = true;
        }
        while (lineIsEmpty(b, ls) && ls < b.length()) {
            ls += breakLength(b, ls);
            ++line;
        }
    }
    if (keepCursor) {
        RestoreSlot(b, kCursorSlot, false);
    } else {
        placeCursor(b, textEnd >= 0 ? textEnd : std::min(ls, b.length()));
        EnsureCursorVisible(b, false, false);
    }
    ColumnOfCursor(b);
    if (changed) RequestRepaint(b);
    return changed;
}

bool WrapCursorLine(EditBuffer& b)
{
    const BreakTest t;
    const Column margin = rightMargin();
    SaveSlot(b, kCursorSlot);
    const Pos ls = b.cursor.lineStart;
    const LineNo line = b.cursor.line;
    bool fits = true;
    const Pos le = lineEnd(b, ls);
    const Pos past = positionPast(b, ls, margin, fits);
    if (fits) return false;
    const Pos bp = breakPosition(b, t, ls, past, le);
    if (bp <= ls || bp >= le) return false;
    BeginGroup(b);
    const Pos next = breakAt(b, bp, line);
    const Pos nle = lineEnd(b, next);
    const std::int32_t eol = breakLength(b, nle);
    if (eol > 0 && !lineIsEmpty(b, nle + eol)) {
        const Pos after = nle + eol;
        const Column joined = widthOf(b, next, nle) + (nle > next ? 1 : 0) + widthOf(b, after, lineEnd(b, after));
        if (joined <= margin) {
            DeleteText(b, nle, eol, line + 1);
            if (nle > next) InsertText(b, nle, " ", 1, line + 1);
        }
    }
    EndGroup(b);
    RestoreSlot(b, kCursorSlot, false);
    ColumnOfCursor(b);
    RequestRepaint(b);
    return true;
}

void FormatParagraphsInBlock(EditBuffer& b)
{
    if (b.block.begin.pos < 0 || b.block.end.pos < 0) return;
    BeginGroup(b);
    placeCursor(b, std::min(b.block.begin.pos, b.length()));
    while (lineIsEmpty(b, b.cursor.lineStart) && b.cursor.lineStart < b.length())
        placeCursor(b, b.cursor.lineStart + breakLength(b, b.cursor.lineStart));
    while (b.cursor.pos < b.block.end.pos) {
        const Pos before = b.cursor.pos;
        FormatFrom(b, true, false);
        if (b.cursor.pos <= before) break;
    }
    EndGroup(b);
    RequestRepaint(b);
}

bool ReflowsAfterDeleting()
{
    return CurrentSettings().WordWrap && !CurrentSettings().WrapCurrentLineOnly;
}

void WrapAfterEdit(EditBuffer& b, bool typed)
{
    if (!CurrentSettings().WordWrap || b.hexMode) return;
    if (typed && CurrentSettings().WrapCurrentLineOnly) {
        // Text typed at once (a string of a macro or of the batch mode) may
        // pass the margin more than once: the cursor line wraps until it
        // fits, as a key at a time would have it. Each break leaves the
        // cursor on a shorter line, so this ends.
        while (WrapCursorLine(b)) {
        }
        return;
    }
    if (!typed && CurrentSettings().WrapCurrentLineOnly) return;
    FormatFrom(b, !typed, true);
}

}  // namespace tev
