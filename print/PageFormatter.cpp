/*
 * Turns a print snapshot and page setup into the byte stream of a print. ExpandPageTemplate fills
 * the initialisation, header and footer templates and aligns their centre and right marks, and
 * TextLinesPerPage measures how many text rows fit between header and footer. The PageFormatter
 * constructor fixes the start, end, row total and page count from the source: whole text, block or
 * range, as text or hexadecimal. nextPage then appends one page at a time, taking each row from
 * nextTextLine through emitPiece, or from hexRow, while pos_ moves forward. wrappedRows reads
 * ahead with nextTextLine and then restores pos_ and firstLine_, so counting rows uses up no text.
 */
#include "print/PageFormatter.h"

#include <algorithm>
#include <cctype>

namespace tev {

namespace {

// Marks a centre or right position that the template has not set.
constexpr std::size_t kNoMark = std::string::npos;

// Offset of the start of the line that holds `at` (after a line feed or a
// form feed).
std::size_t lineStartOf(const std::string& text, std::size_t at)
{
    std::size_t i = at;
    while (i > 0 && text[i - 1] != '\n' && text[i - 1] != '\f') --i;
    return i;
}

// Inserts blanks at the mark so that its segment of `length` begins at
// `target` columns into its line; nothing when it already stands there or
// further right.
void alignAt(std::string& text, std::size_t& mark, std::size_t& other, std::int64_t target)
{
    // The column counts bytes from the start of the line. With margin 80 and a five-byte centre
    // segment at column 0, the target is (80-5)/2 = 37, so 37 blanks go in.
    const std::int64_t column = static_cast<std::int64_t>(mark - lineStartOf(text, mark));
    if (column >= target) return;
    const std::size_t pad = static_cast<std::size_t>(target - column);
    text.insert(mark, pad, ' ');
    // The other mark moves with the text when it lies at or after the insertion point, so a right
    // mark that follows a centre one still points at its segment.
    if (other != kNoMark && other >= mark) other += pad;
}

// End of the segment that starts at `from`: the first of `stop`, a line feed, a form feed or the
// end of the text. A centre segment therefore ends where the right mark begins.
std::size_t segmentEnd(const std::string& text, std::size_t from, std::size_t stop)
{
    std::size_t i = from;
    while (i < text.size() && i != stop && text[i] != '\n' && text[i] != '\f') ++i;
    return i;
}

std::int32_t countLineFeeds(const std::string& text)
{
    return static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// A block counts only when both corners are set and the begin lies strictly before the end.
bool hasBlock(const PrintSnapshot& s)
{
    return s.block.begin.pos >= 0 && s.block.end.pos >= 0 && s.block.begin.pos < s.block.end.pos;
}

Pos clampPos(std::int64_t p, Pos length)
{
    return static_cast<Pos>(std::clamp<std::int64_t>(p, 0, length));
}

}  // namespace

std::string ExpandPageTemplate(std::string_view pattern, const TemplateFacts& facts)
{
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t centre = kNoMark;
    std::size_t right = kNoMark;
    // Plain characters are copied. Each ampersand takes the next character as a code, in either
    // case.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '&') {
            out += c;
            continue;
        }
        if (i + 1 >= pattern.size()) break;  // a last ampersand is dropped
        const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[++i])));
        switch (code) {
        case 'C':
            // Only the first centre mark counts, and none after a right mark, so a centre segment
            // always comes before the right one.
            if (centre == kNoMark && right == kNoMark) centre = out.size();
            break;
        case 'D': {
            // One character (normally "[") is skipped, the format runs to
            // the next "]" or the end, and the "]" is skipped.
            std::size_t from = std::min(i + 2, pattern.size());
            std::size_t close = pattern.find(']', from);
            if (close == std::string_view::npos) close = pattern.size();
            out += FormatDate(pattern.substr(from, close - from), facts.date);
            // Leaves i on the closing bracket so that the loop's increment steps past it. With no
            // bracket, the rest of the pattern was the format and the loop ends.
            i = close < pattern.size() ? close : pattern.size() - 1;
            break;
        }
        case 'E': out += '\x1b'; break;
        case 'F': out += '\f'; break;
        case 'L': out += '\n'; break;
        case 'N': out += facts.fileName; break;
        case 'P': out += std::to_string(facts.page); break;
        case 'R':
            if (right == kNoMark) right = out.size();
            break;
        case 'T': out += std::to_string(facts.pages); break;
        default: break;
        }
    }
    const std::int64_t margin = facts.rightMargin;
    // Centre is aligned first. Its padding shifts the right mark, and the right segment's column
    // is then measured after that padding.
    if (centre != kNoMark) {
        const std::int64_t length = static_cast<std::int64_t>(segmentEnd(out, centre, right) - centre);
        alignAt(out, centre, right, (margin - length) / 2);
    }
    if (right != kNoMark) {
        // A right segment runs to the end of its line. With margin 80, a six-byte segment ends up
        // at column 74.
        const std::int64_t length = static_cast<std::int64_t>(segmentEnd(out, right, kNoMark) - right);
        std::size_t none = kNoMark;
        alignAt(out, right, none, margin - length);
    }
    return out;
}

std::int32_t TextLinesPerPage(const PageSetup& setup, const std::string& fileName)
{
    // The line feeds the templates write, whatever the case of their
    // codes; a footer's last line needs no line feed of its own.
    TemplateFacts f;
    f.fileName = fileName;
    f.page = 1;
    // A zero margin makes every alignment target zero or less, so no blanks are inserted and only
    // line feeds count here.
    f.rightMargin = 0;
    f.date = setup.date;
    // With the default templates and a page length of 70, the header writes 2 line feeds and the
    // footer 3 plus its last line, which leaves 70 - 2 - 4 = 64 lines.
    std::int64_t lines = setup.pageLength;
    lines -= countLineFeeds(ExpandPageTemplate(setup.header, f));
    if (!setup.footer.empty()) lines -= 1 + countLineFeeds(ExpandPageTemplate(setup.footer, f));
    // Results below -1 become -1, which keeps the conversion in range. Any value of 0 or less
    // still means no text fits.
    return static_cast<std::int32_t>(std::max<std::int64_t>(lines, -1));
}

std::int32_t PrintGridColumns(const PageSetup& setup)
{
    // A hexadecimal row is 48 digit places, 3 blanks and 16 characters.
    constexpr std::int32_t kHexRow = 67;
    // With left margin 20 and right margin 80, the grid is max(80, 80, 87) = 87 columns.
    return std::max({80, setup.rightMargin, std::max(0, setup.leftMargin) + kHexRow});
}

std::int32_t DrawnWrapColumns(const PageSetup& setup)
{
    // The same example leaves 87 - 20 = 67 columns, which is exactly one hexadecimal row.
    return PrintGridColumns(setup) - std::max(0, setup.leftMargin);
}

std::string PrintProblem(const PrintSnapshot& snapshot, const PageSetup& setup)
{
    // The block check comes first, so a missing block is reported even when the page length is
    // also too short.
    if (setup.source == kPrintBlock && !hasBlock(snapshot)) return "No block is marked.";
    if (TextLinesPerPage(setup, snapshot.fileName) <= 0)
        return "The page length leaves no line for the text between the header and the footer.";
    return {};
}

PageFormatter::PageFormatter(const PrintSnapshot& snapshot, const PageSetup& setup) : s_(snapshot), setup_(setup)
{
    const Pos length = static_cast<Pos>(s_.text.size());
    // A text with n line feeds has n + 1 lines, so a final line feed adds an empty last line.
    const std::int64_t lineCount = 1 + std::count(s_.text.begin(), s_.text.end(), '\n');
    std::int64_t total = 0;
    end_ = length;
    switch (setup.source) {
    case kPrintBlock:
        pos_ = clampPos(s_.block.begin.pos, length);
        end_ = clampPos(s_.block.end.pos, length);
        if (s_.hex) {
            // One row per 16 bytes of the block, plus one. A 40-byte block gives 40/16 + 1 = 3
            // rows.
            total = (static_cast<std::int64_t>(end_) - pos_) / 16 + 1;
        } else {
            total = static_cast<std::int64_t>(s_.block.end.line) - s_.block.begin.line + 1;
            if (setup.columnBlock) {
                // The rectangle between the corners' columns, whichever
                // corner was marked first; every line is printed whole.
                const std::int64_t left = std::min(s_.block.begin.column, s_.block.end.column);
                const std::int64_t rightColumn = std::max(s_.block.begin.column, s_.block.end.column);
                // Corner columns are 1-based and cut columns 0-based. Corners at columns 5 and 12
                // give cutFrom_ 4 and cutTo_ 11, which keeps output columns 5 to 11.
                cutFrom_ = std::max<std::int64_t>(left - 1, 0);
                cutTo_ = std::max<std::int64_t>(rightColumn - 1, cutFrom_);
                // The end moves past the line feed of the end corner's line, so the last line is
                // read whole before it is cut.
                const std::size_t lf = s_.text.find('\n', static_cast<std::size_t>(end_));
                end_ = lf == std::string::npos ? length : static_cast<Pos>(lf + 1);
            } else {
                // Without columns, only the first line is cut, starting at the begin column. The
                // last line stops at the block's end position, and cutTo_ stays -1.
                cutFrom_ = std::max<std::int64_t>(s_.block.begin.column - 1, 0);
            }
        }
        break;
    case kPrintRange:
        if (s_.hex) {
            pos_ = clampPos(setup.fromLine, length);
            end_ = clampPos(static_cast<std::int64_t>(setup.toLine) + 1, length);
            // A limit past the end stops at the last byte.
            const std::int64_t to = std::min<std::int64_t>(setup.toLine, std::max<Pos>(length - 1, 0));
            // In a hexadecimal document fromLine and toLine are byte offsets. From 0 to 31 gives
            // 31/16 + 1 = 2 rows.
            total = (to - setup.fromLine) / 16 + 1;
        } else {
            // The first byte of line fromLine (the end after the last line).
            std::int64_t line = 1;
            std::size_t at = 0;
            // Each pass skips one line feed. A fromLine past the last line leaves the start at the
            // end of the text.
            while (line < setup.fromLine) {
                const std::size_t lf = s_.text.find('\n', at);
                if (lf == std::string::npos) {
                    at = s_.text.size();
                    break;
                }
                at = lf + 1;
                ++line;
            }
            // With 10 lines and a range of 5 to 100, the total is min(100, 10) - 5 + 1 = 6 lines.
            // A start past the last line gives a negative total, which is raised to 0 below.
            pos_ = static_cast<Pos>(at);
            // A range past the end stops at the last line.
            total = std::min<std::int64_t>(setup.toLine, lineCount) - setup.fromLine + 1;
        }
        break;
    default:
        pos_ = 0;
        total = s_.hex ? length / 16 + 1 : lineCount;
        break;
    }
    total_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
    // At least one row per page, which the division below needs.
    perPage_ = std::max(1, TextLinesPerPage(setup, s_.fileName));
    // Wrapping applies to text only. wrappedRows needs total_ set first.
    rows_ = !s_.hex && setup.wrapColumns > 0 ? wrappedRows() : total_;
    // Rounds up: 130 rows at 64 per page give (130 + 63)/64 = 3 pages. An empty text still has one
    // page.
    pages_ = static_cast<std::int32_t>(std::clamp<std::int64_t>((rows_ + perPage_ - 1) / perPage_, 1, INT32_MAX));
}

TemplateFacts PageFormatter::facts(std::int32_t page) const
{
    TemplateFacts f;
    f.fileName = s_.fileName;
    f.page = page;
    f.pages = pages_;
    f.rightMargin = setup_.rightMargin;
    f.date = setup_.date;
    return f;
}

std::string PageFormatter::initText() const
{
    return ExpandPageTemplate(setup_.init, facts(0));
}

std::string PageFormatter::nextTextLine()
{
    const std::string& text = s_.text;
    std::size_t p = static_cast<std::size_t>(pos_);
    // The first line printed starts at the start of the line that holds
    // the position; a position on a line feed belongs to the line it ends.
    if (firstLine_)
        while (p > 0 && text[p - 1] != '\n') --p;
    std::string line;
    const std::size_t tab = static_cast<std::size_t>(std::max(1, setup_.tabSize));
    while (p < static_cast<std::size_t>(end_)) {
        const char c = text[p++];
        if (c == '\n') break;
        // Carriage returns are dropped, so a text with CR LF line ends prints like one with bare
        // line feeds.
        if (c == '\r') continue;
        if (c == '\t') {
            // A tab gives at least one blank, then blanks up to the next multiple of the tab size.
            // After "ab" with size 8 it adds 6 blanks; at column 8 it adds 8.
            line += ' ';
            while (line.size() % tab != 0) line += ' ';
        } else {
            line += c;
        }
    }
    pos_ = static_cast<Pos>(p);
    // Cuts apply to a block's first line and, in a column block, to every line. Cut columns are
    // counted after tab expansion.
    const bool cut = setup_.source == kPrintBlock && (firstLine_ || setup_.columnBlock);
    firstLine_ = false;
    if (!cut) return line;
    const std::size_t from = static_cast<std::size_t>(cutFrom_);
    if (from >= line.size()) return {};
    // A cutTo_ of -1 keeps the rest of the line.
    const std::size_t n = cutTo_ < 0 ? std::string::npos : static_cast<std::size_t>(cutTo_) - from;
    return line.substr(from, n);
}

namespace {

// Bytes of `line` that make its first `cells` characters; a UTF-8
// sequence is never split.
std::size_t piecePrefix(const std::string& line, std::int64_t cells, bool utf8)
{
    std::size_t i = 0;
    std::int64_t seen = 0;
    while (i < line.size()) {
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        const bool continuation = utf8 && (byte & 0xC0) == 0x80;
        if (!continuation) {
            // Stops at the lead byte of character cells + 1, so the continuation bytes of the last
            // counted character are taken. For one two-byte character and cells 1, it returns 2.
            if (seen == cells) break;
            ++seen;
        }
        ++i;
    }
    return i;
}

std::int64_t cellsOf(const std::string& line, bool utf8)
{
    if (!utf8) return static_cast<std::int64_t>(line.size());
    return std::count_if(line.begin(), line.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace

std::int64_t PageFormatter::wrappedRows()
{
    const Pos pos = pos_;
    const bool first = firstLine_;
    const std::int64_t width = setup_.wrapColumns;
    std::int64_t rows = 0;
    for (std::int32_t i = 0; i < total_; ++i) {
        const std::int64_t cells = cellsOf(nextTextLine(), setup_.utf8);
        // An empty line still takes one row; other lines round up. 170 characters at width 80 take
        // 3 rows.
        rows += cells == 0 ? 1 : (cells + width - 1) / width;
    }
    // Restoring the reading state lets printing start again from the first line.
    pos_ = pos;
    firstLine_ = first;
    return rows;
}

void PageFormatter::emitPiece(std::string& out)
{
    // A new text line is read only when the previous one is used up.
    if (!pendingLine_) {
        pending_ = nextTextLine();
        pendingLine_ = true;
    }
    const std::size_t n =
        setup_.wrapColumns > 0 ? piecePrefix(pending_, setup_.wrapColumns, setup_.utf8) : pending_.size();
    out.append(static_cast<std::size_t>(std::max(0, setup_.leftMargin)), ' ');
    out.append(pending_, 0, n);
    out += '\n';
    pending_.erase(0, n);
    // An empty line prints as one bare row and clears the pending state at once. This matches the
    // single row wrappedRows counts for it.
    if (pending_.empty()) pendingLine_ = false;
}

void PageFormatter::hexRow(std::string& out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string& text = s_.text;
    std::string row;
    // Each of the 16 cells is two lowercase hex digits and a blank. Cells past end_ are three
    // blanks, so the character column stays in place.
    for (std::int64_t k = 0; k < 16; ++k) {
        const std::int64_t at = static_cast<std::int64_t>(pos_) + k;
        if (at < end_) {
            const unsigned char byte = static_cast<unsigned char>(text[static_cast<std::size_t>(at)]);
            row += kDigits[byte >> 4];
            row += kDigits[byte & 15];
        } else {
            row += "  ";
        }
        row += ' ';
    }
    row += "   ";
    for (std::int64_t k = 0; k < 16 && static_cast<std::int64_t>(pos_) + k < end_; ++k) {
        const unsigned char byte = static_cast<unsigned char>(text[static_cast<std::size_t>(pos_ + k)]);
        // Bytes below 32 print as blanks; all other bytes go out unchanged.
        row += byte < 32 ? ' ' : static_cast<char>(byte);
    }
    out.append(static_cast<std::size_t>(std::max(0, setup_.leftMargin)), ' ');
    out += row;
    out += '\n';
    pos_ = static_cast<Pos>(std::min<std::int64_t>(static_cast<std::int64_t>(pos_) + 16, INT32_MAX));
}

bool PageFormatter::nextPage(std::string& out)
{
    // page_ counts the pages already appended. After the last page, calls add nothing.
    if (page_ >= pages_) return false;
    ++page_;
    const TemplateFacts f = facts(page_);
    out += ExpandPageTemplate(setup_.header, f);
    for (std::int32_t i = 0; i < perPage_; ++i) {
        // rowsDone_ carries across pages, so a wrapped line can continue on the next page.
        if (rowsDone_ < rows_) {
            if (s_.hex) hexRow(out);
            else emitPiece(out);
            ++rowsDone_;
        } else {
            out += '\n';  // the last page is filled to its full length
        }
    }
    out += ExpandPageTemplate(setup_.footer, f);
    return true;
}

std::string FormatPrint(const PrintSnapshot& snapshot, const PageSetup& setup)
{
    PageFormatter f(snapshot, setup);
    std::string out = f.initText();
    while (f.nextPage(out)) {
    }
    return out;
}

}  // namespace tev
