// The pages of a print, built from a copy of the text taken when printing
// starts: header and footer templates, text lines with tabs expanded and
// the left margin, hexadecimal rows, line ranges and blocks. Nothing here
// reads the live document or writes anywhere, so the pages of a given
// snapshot and setup are always the same bytes.
//
// Pages end lines with a bare line feed; the writer of a port or text file
// turns each into carriage return and line feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/BufferState.h"
#include "text/Types.h"
#include "commands/DateFormat.h"

namespace tev {

enum PrintSourceKind : std::int32_t { kPrintAll = 1, kPrintBlock = 2, kPrintRange = 4 };

// The document as it was when printing started.
struct PrintSnapshot {
    std::string text;
    std::string fileName;  // full path, for "&N"
    bool hex = false;
    // The document's block (no block: a corner position of -1). Whether it
    // is printed as columns is the page setup's columnBlock.
    Block block;
};

// The settings a print uses, copied when it starts.
struct PageSetup {
    std::int32_t source = kPrintAll;
    // Lines of a range (1-based, inclusive); byte offsets in a hexadecimal
    // document.
    std::int32_t fromLine = 1;
    std::int32_t toLine = 1;
    std::int32_t leftMargin = 0;
    std::int32_t pageLength = 70;
    bool columnBlock = false;
    std::int32_t tabSize = 8;
    std::int32_t rightMargin = 80;
    std::string init;
    std::string header = "&n&l&l";
    std::string footer = "&l&l-------&l&p&f";
    CalendarDate date;
    // The document is read as UTF-8: the bytes go out as they are, a PDF
    // draws its characters.
    bool utf8 = false;
    // Characters of a text line after the left margin; a longer line goes
    // on in further printed lines, each counted in the page like a line
    // of its own. 0: lines go out whole (a printer wraps them itself).
    std::int32_t wrapColumns = 0;
};

// Columns of a drawn page (a PDF): the right margin, at least 80, and room
// for a hexadecimal row after the left margin.
std::int32_t PrintGridColumns(const PageSetup& setup);
// The line width for a drawn page: what the grid leaves after the margin.
std::int32_t DrawnWrapColumns(const PageSetup& setup);

// What a template's codes stand for on one page.
struct TemplateFacts {
    std::string fileName;
    std::int32_t page = 0;   // 0 in the printer initialisation
    std::int32_t pages = 1;
    std::int32_t rightMargin = 80;
    CalendarDate date;
};

// A template expanded: "&C" centre, "&D[format]" date, "&E" escape, "&F"
// form feed, "&L" line feed, "&N" file name, "&P" page, "&R" right, "&T"
// pages; any other ampersand pair, and a last lone ampersand, vanish.
// Centre and right marks align their segment to the right margin, counted
// from the start of the mark's own line.
std::string ExpandPageTemplate(std::string_view pattern, const TemplateFacts& facts);

// Text lines (or rows) a page holds: the page length less the lines the
// header and footer take. 0 or less: nothing can be printed.
std::int32_t TextLinesPerPage(const PageSetup& setup, const std::string& fileName);

// Why the setup cannot be printed ("" when it can).
std::string PrintProblem(const PrintSnapshot& snapshot, const PageSetup& setup);

class PageFormatter {
public:
    // Both must outlive the formatter; PrintProblem must have found nothing.
    PageFormatter(const PrintSnapshot& snapshot, const PageSetup& setup);

    std::int32_t pageCount() const { return pages_; }
    std::int32_t linesPerPage() const { return perPage_; }
    std::int32_t lineTotal() const { return total_; }
    // The printer initialisation, written once before the first page.
    std::string initText() const;
    // Appends the next page to `out`; false when every page is out.
    bool nextPage(std::string& out);
    std::int32_t pagesDone() const { return page_; }

private:
    // The next text line, tabs expanded and cut to the block.
    std::string nextTextLine();
    // Printed lines the text lines take (more than lineTotal when they wrap).
    std::int64_t wrappedRows();
    void emitPiece(std::string& out);
    void hexRow(std::string& out);
    TemplateFacts facts(std::int32_t page) const;

    const PrintSnapshot& s_;
    const PageSetup& setup_;
    Pos pos_ = 0;
    Pos end_ = 0;
    std::int32_t total_ = 0;
    std::int32_t perPage_ = 1;
    std::int32_t pages_ = 1;
    std::int32_t page_ = 0;
    bool firstLine_ = true;
    std::int64_t cutFrom_ = 0;  // output columns kept on cut lines
    std::int64_t cutTo_ = -1;   // -1: to the end of the line
    std::int64_t rows_ = 0;     // printed lines of the text, wrapped pieces counted
    std::int64_t rowsDone_ = 0;
    std::string pending_;       // the rest of a wrapped line
    bool pendingLine_ = false;
};

// The whole print as one stream: initialisation and every page.
std::string FormatPrint(const PrintSnapshot& snapshot, const PageSetup& setup);

}  // namespace tev
