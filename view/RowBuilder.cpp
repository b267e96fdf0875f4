#include "view/RowBuilder.h"

#include <algorithm>
#include <cstdio>

#include "text/Utf8.h"
#include "syntax/LineHighlighter.h"
#include "syntax/SyntaxWatcher.h"

namespace tev {

namespace {

// A character of a UTF-8 text at a byte of 0x80 or above: an invalid byte
// is one cell of its own.
struct Utf8Cell {
    int bytes = 1;
    int columns = 1;
    char32_t code = kReplacementGlyph;
};

Utf8Cell Utf8CellAt(TextReader& reader, Pos p)
{
    Utf8Cell cell;
    char32_t code = 0;
    const int n = Utf8SequenceAt(reader.chain(), reader.point(), p, &code);
    if (n > 0) {
        cell.bytes = n;
        cell.code = code;
        cell.columns = CharColumns(code);
    }
    return cell;
}

// Columns [first, last) a set of positions occupies on the row, if any.
struct Span {
    int first = -1;
    int last = -1;
    void add(int from, int to)
    {
        if (first < 0) first = from;
        last = std::max(last, to);
    }
    bool any() const { return first >= 0; }
};

void paint(std::vector<Attr>& attrs, int from, int to, Attr a)
{
    from = std::max(from, 0);
    to = std::min<int>(to, static_cast<int>(attrs.size()));
    for (int c = from; c < to; ++c) attrs[static_cast<std::size_t>(c)] = a;
}

bool inside(Pos p, Pos start, Pos end) { return p >= start && p < end; }

// The display line from its first column up to column `limit`, tabs
// expanded as on the row: what the line highlighter sees.
std::string displayLine(TextReader& reader, Pos length, Pos lineStart, int tab, bool showTabs, bool utf8, WideColumn limit)
{
    std::string line;
    for (Pos p = lineStart; p < length && static_cast<WideColumn>(line.size()) < limit; ++p) {
        const unsigned char c = reader.at(p);
        if (c == kLineFeed) break;
        if (utf8 && c >= 0x80) {
            const Utf8Cell cell = Utf8CellAt(reader, p);
            line.append(static_cast<std::size_t>(cell.columns), static_cast<char>(kNonAsciiCell));
            p += cell.bytes - 1;
            continue;
        }
        if (c == kTab) {
            const WideColumn next = TabStopAfter(static_cast<WideColumn>(line.size()) + 1, tab) - 1;
            line.push_back(static_cast<char>(showTabs ? kTabMark : ' '));
            line.append(static_cast<std::size_t>(std::min(next, limit) - static_cast<WideColumn>(line.size())), ' ');
        } else {
            line.push_back(static_cast<char>(c == 0 ? ' ' : c));
        }
    }
    if (!line.empty() && line.back() == '\r') {
        // The CR of a CR LF line end is not shown.
        const Pos end = lineStart + static_cast<Pos>(line.size());
        if (end < length && reader.at(end) == kLineFeed) line.pop_back();
    }
    if (line.empty()) line = " ";
    return line;
}

// Syntax colours of the row: the line highlighter over the whole display
// line (so a comment that starts left of the window colours what it
// shows), its share copied to the row's columns.
void highlightRow(TextReader& reader, Pos length, Pos lineStart, const RowStyle& style, const RowContext& ctx, bool wholeLine, Row& row)
{
    const SyntaxDefinition& def = ctx.syntax->definition();
    const SeparatorTable& separators = ctx.syntax->separators();
    const WideColumn left = ctx.leftColumn;
    if (left == 0 && wholeLine) {
        const int n = std::min<int>(static_cast<int>(row.text.size()), kSyntaxColumns);
        HighlightLine(def, separators, reinterpret_cast<const unsigned char*>(row.text.data()), row.attrs.data(), n);
        return;
    }
    if (left >= kSyntaxColumns) return;
    const int tab = std::clamp(style.tabSize, 2, 16);
    const std::string line = displayLine(reader, length, lineStart, tab, style.showTabs, style.utf8, kSyntaxColumns);
    std::vector<Attr> attrs(line.size(), style.text);
    HighlightLine(def, separators, reinterpret_cast<const unsigned char*>(line.data()), attrs.data(), static_cast<int>(line.size()));
    for (WideColumn c = left; c < static_cast<WideColumn>(attrs.size()) && c - left < static_cast<WideColumn>(row.attrs.size()); ++c)
        row.attrs[static_cast<std::size_t>(c - left)] = attrs[static_cast<std::size_t>(c)];
}

// The document's multi-line ranges that share a byte with [from, to]
// (to included), found by binary search.
void rangesOfLine(const SyntaxWatcher& syntax, Pos from, Pos to, std::vector<RowRange>& out)
{
    const std::vector<SyntaxRange>& all = syntax.ranges();
    auto it = std::partition_point(all.begin(), all.end(), [from](const SyntaxRange& r) { return !r.open && r.end <= from; });
    for (; it != all.end() && it->start <= to; ++it) out.push_back(RowRange{it->start, it->end, it->attr});
}

}  // namespace

Row BuildTextRow(TextReader& reader, Pos length, Pos lineStart, LineNo line, const RowStyle& style, const RowContext& ctx)
{
    Row row;
    const int tab = std::clamp(style.tabSize, 2, 16);
    // The row's cells are the display columns left + 1 .. left + width.
    const WideColumn left = ctx.leftColumn;
    const int width = std::max(ctx.visibleColumns, 1) + 1;
    const bool hasBlock = ctx.block.begin.pos >= 0 && ctx.block.end.pos >= 0;
    const bool highlightOn = ctx.searchRunning && ctx.highlightLength > 0;
    const Pos highlightEnd = ctx.highlightStart + ctx.highlightLength;

    Span block;
    Span highlight;
    // From the byte whose columns take in the window's first column; a tab
    // may begin left of it.
    const LinePlace first = FindColumn(reader.chain(), reader.point(), lineStart, ctx.anchor, left + 1, ColumnRules{tab, style.utf8});

    // The ranges that share a byte with what the row can show: at most a
    // byte per column, and the line feed after them.
    std::vector<RowRange> rowRanges(ctx.ranges.begin(), ctx.ranges.end());
    if (style.syntaxHighlighting && ctx.syntax && !ctx.syntax->ranges().empty()) {
        const Pos reach = static_cast<Pos>(std::min<std::int64_t>(std::int64_t{first.pos} + width + 1, length));
        const Pos lf = reader.chain().findLineFeed(reader.point(), first.pos, reach);
        rangesOfLine(*ctx.syntax, first.pos, lf < 0 ? reach : lf, rowRanges);
    }
    std::vector<Span> ranges(rowRanges.size());
    WideColumn column = first.column;
    Pos p = first.pos;
    Pos lineEnd = length;  // position of the line feed, or the text length
    Pos lastShown = -1;    // the byte that put the last character in
    bool stoppedAtEdge = false;
    // A cell of the row: its byte for the syntax tables and, in a UTF-8
    // row, the character drawn there.
    const auto put = [&](unsigned char byte, char32_t code) {
        row.text.push_back(static_cast<char>(byte));
        if (style.utf8) row.chars.push_back(code);
    };
    const auto blanksTo = [&](int to) {
        while (static_cast<int>(row.text.size()) < to) put(' ', U' ');
    };
    for (; p < length; ++p) {
        const unsigned char c = reader.at(p);
        if (c == kLineFeed) {
            lineEnd = p;
            break;
        }
        if (column - 1 - left >= width) {
            stoppedAtEdge = true;
            break;
        }
        Utf8Cell cell;
        const bool multiByte = style.utf8 && c >= 0x80;
        if (multiByte) cell = Utf8CellAt(reader, p);
        const WideColumn next = c == kTab ? TabStopAfter(column, tab) : column + (multiByte ? cell.columns : 1);
        // The cells [from, to) of the row that the character takes.
        const int from = static_cast<int>(std::max<WideColumn>(column - 1 - left, 0));
        const int to = static_cast<int>(std::min<WideColumn>(next - 1 - left, width));
        if (c == kTab) {
            // A tab's first column shows the mark; the rest are blanks.
            if (column - 1 - left >= 0) put(style.showTabs ? kTabMark : ' ', style.showTabs ? kTabMarkGlyph : U' ');
            blanksTo(to);
        } else if (multiByte) {
            if (column - 1 - left >= 0) {
                put(kNonAsciiCell, cell.code);
                if (to - from > 1) put(kNonAsciiCell, kWideContinuation);
            } else {
                // A wide character cut by the window's left edge: its
                // visible half is blank.
                blanksTo(to);
            }
        } else {
            put(c == 0 ? ' ' : c, c == 0 ? U' ' : c);
        }
        lastShown = p;
        if (hasBlock && inside(p, ctx.block.begin.pos, ctx.block.end.pos)) block.add(from, to);
        if (highlightOn && inside(p, ctx.highlightStart, highlightEnd)) highlight.add(from, to);
        for (std::size_t r = 0; r < ranges.size(); ++r)
            if (inside(p, rowRanges[r].start, rowRanges[r].end)) ranges[r].add(from, to);
        column = next;
        if (multiByte) p += cell.bytes - 1;
    }
    if (stoppedAtEdge) {
        const Pos lf = reader.chain().findLineFeed(reader.point(), p, length);
        lineEnd = lf < 0 ? length : lf;
    }
    // The CR of a CR LF line end is not shown.
    if (lineEnd < length && lastShown == lineEnd - 1 && lastShown >= lineStart && reader.at(lastShown) == kCarriageReturn) {
        row.text.pop_back();
        if (style.utf8) row.chars.pop_back();
    }
    // A line end inside the block or a range: it reaches the window's edge.
    if (lineEnd < length) {
        const int textEnd = static_cast<int>(row.text.size());
        if (hasBlock && inside(lineEnd, ctx.block.begin.pos, ctx.block.end.pos)) block.add(textEnd, width);
        for (std::size_t r = 0; r < ranges.size(); ++r)
            if (inside(lineEnd, rowRanges[r].start, rowRanges[r].end)) ranges[r].add(textEnd, width);
    }
    if (row.text.empty()) put(' ', U' ');
    row.next = lineEnd < length ? lineEnd + 1 : length + 1;
    row.attrs.assign(static_cast<std::size_t>(width), style.text);

    if (ctx.block.column && hasBlock) {
        const LineNo top = std::min(ctx.block.begin.line, ctx.block.end.line);
        const LineNo bottom = std::max(ctx.block.begin.line, ctx.block.end.line);
        if (line >= top && line <= bottom) {
            const WideColumn low = std::min(ctx.block.begin.column, ctx.block.end.column);
            const WideColumn high = std::max(ctx.block.begin.column, ctx.block.end.column);
            block = Span{};
            block.add(static_cast<int>(std::clamp<WideColumn>(low - 1 - left, 0, width)),
                      static_cast<int>(std::clamp<WideColumn>(high - 1 - left, 0, width)));
        } else {
            block = Span{};
        }
    }
    if (style.syntaxHighlighting) {
        if (ctx.syntax)
            highlightRow(reader, length, lineStart, style, ctx, !stoppedAtEdge, row);
        else if (ctx.highlightLine)
            ctx.highlightLine(reinterpret_cast<const unsigned char*>(row.text.data()), row.attrs.data(),
                              static_cast<int>(row.text.size()));
        for (std::size_t r = 0; r < ranges.size(); ++r)
            if (ranges[r].any()) paint(row.attrs, ranges[r].first, ranges[r].last, rowRanges[r].attr);
    }
    if (ctx.errorLine) paint(row.attrs, 0, width, style.error);
    if (!ctx.block.hidden && block.any()) paint(row.attrs, block.first, block.last, style.block);
    if (highlight.any()) paint(row.attrs, highlight.first, highlight.last, style.highlight);
    return row;
}

Row BuildHexRow(TextReader& reader, Pos length, Pos start, int rowIndex, const RowStyle& style, const RowContext& ctx)
{
    static const char kDigits[] = "0123456789abcdef";
    Row row;
    char label[16];
    std::snprintf(label, sizeof label, "%5d   ", rowIndex * 16);
    row.text = label;
    std::string chars;
    const bool hasBlock = ctx.block.begin.pos >= 0 && ctx.block.end.pos >= 0;
    const bool highlightOn = ctx.searchRunning && ctx.highlightLength > 0;
    row.attrs.assign(kHexRowWidth, style.text);
    for (int i = 0; i < 16; ++i) {
        const Pos p = start + i;
        if (p < length) {
            const unsigned char c = reader.at(p);
            row.text.push_back(kDigits[c >> 4]);
            row.text.push_back(kDigits[c & 15]);
            row.text.push_back(' ');
            chars.push_back(static_cast<char>(c == 0 ? ' ' : c));
        } else {
            row.text.append("   ");
            chars.push_back(' ');
        }
        Attr mark = style.text;
        bool marked = false;
        if (p < length && hasBlock && inside(p, ctx.block.begin.pos, ctx.block.end.pos) && !ctx.block.hidden) {
            mark = style.block;
            marked = true;
        }
        if (p < length && highlightOn && inside(p, ctx.highlightStart, ctx.highlightStart + ctx.highlightLength)) {
            mark = style.highlight;
            marked = true;
        }
        if (marked) {
            // The blank between two marked bytes is marked too; the blank
            // after the last one is not.
            const int digit = kHexDigitsColumn + 3 * i;
            paint(row.attrs, digit, digit + 2, mark);
            if (i > 0 && row.attrs[static_cast<std::size_t>(digit - 2)] == mark) row.attrs[static_cast<std::size_t>(digit - 1)] = mark;
            paint(row.attrs, kHexCharsColumn + i, kHexCharsColumn + i + 1, mark);
        }
    }
    row.text.append("   ");
    row.text += chars;
    row.next = start + 16;
    return row;
}

}  // namespace tev

namespace tev {

ColourPair ResolveColours(Attr a, Attr text)
{
    const int fg = a & 15;
    const int bg = a >> 4;
    if (fg == bg) return {fg, text >> 4};
    return {fg, bg};
}

}  // namespace tev
