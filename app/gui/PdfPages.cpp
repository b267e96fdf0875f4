/*
 * Renders formatted print pages into an in-memory PDF on A4 portrait paper with 15 mm margins.
 * InstallPdfPages registers a factory whose renderers first make sure a toolkit instance exists,
 * then draw each page handed to addPage as rows of text in the editor's face; finish ends the
 * painting and returns the PDF bytes or an error. The first page fixes the font size for the whole
 * document, and the calls run as addPage for each page followed by one finish.
 */
#include "app/gui/PdfPages.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "print/PrintJob.h"
#include "settings/Settings.h"
#include "text/Utf8.h"
#include "view/CodePage.h"
#include "view/gui/EditorFont.h"

namespace tev {

namespace {

// A toolkit instance for runs that have none: no display is needed to
// draw into a PDF.
void ensureToolkit()
{
    // An existing application, with or without a display, is used as it is.
    if (QCoreApplication::instance()) return;
    // argc and argv are static because the application object keeps referring to them for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "tev";
    static char* argv[] = {name, nullptr};
    // A platform chosen in the environment is left alone; otherwise offscreen drawing needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created once and never deleted, so later renderers find it through
    // QCoreApplication::instance().
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

class PdfPageRenderer : public PageRenderer {
public:
    explicit PdfPageRenderer(const PageSetup& setup)
        : table_(CodePageTable::For(DocumentCodePage(gSettings.CodePage, false))), utf8_(setup.utf8)
    {
        // The writer writes into bytes_ through buffer_, so the PDF never touches a file.
        buffer_.setBuffer(&bytes_);
        buffer_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setCreator(QStringLiteral("Tev"));
        // At 720 dots per inch the viewport is large in device units, and the font metrics below
        // are taken on the same device so their units match.
        writer_->setResolution(720);
        writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                           QPageLayout::Millimeter));
        // A page length of 0 or less still counts as one line for sizing the font.
        lines_ = std::max(1, setup.pageLength);
        columns_ = PrintGridColumns(setup);
    }

    void addPage(std::string_view page) override
    {
        const std::vector<QString> rows = pageRows(page);
        // The first page begins the painter, which opens page one and fixes the font from that
        // page's row count; each later page only starts a new sheet.
        if (!painter_.isActive()) {
            if (!painter_.begin(writer_.get())) {
                failed_ = true;
                return;
            }
            chooseFont(static_cast<int>(rows.size()));
        } else {
            writer_->newPage();
        }
        const QRect area = painter_.viewport();
        // The first baseline sits one ascent below the top, so the first row's glyphs start at the
        // top edge.
        double y = metrics_->ascent();
        for (const QString& text : rows) {
            // Empty rows draw nothing but still move y down one line; rows whose baseline falls
            // below the viewport are dropped.
            if (!text.isEmpty() && y <= area.height()) painter_.drawText(QPointF(0, y), text);
            y += lineHeight_;
        }
    }

    bool finish(std::string& bytes, std::string& error) override
    {
        // Ending the painter completes the last page before the bytes are read.
        if (painter_.isActive()) painter_.end();
        if (failed_) {
            error = "the pages could not be drawn";
            return false;
        }
        writer_.reset();
        bytes.assign(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
        return true;
    }

private:
    // The printed lines of a page, each at most the grid's columns wide:
    // the formatter has already wrapped the text, so only a template line
    // longer than the grid goes on here. Form feeds, escapes and other
    // control bytes are the printer's business and draw nothing.
    std::vector<QString> pageRows(std::string_view page) const
    {
        std::vector<QString> rows;
        std::size_t start = 0;
        // Using <= lets the text after the last newline form a row, and a page ending in a newline
        // yields a final empty row: "ab\n" gives "ab" and "".
        while (start <= page.size()) {
            std::size_t end = page.find('\n', start);
            if (end == std::string_view::npos) end = page.size();
            std::u32string line;
            for (std::size_t i = start; i < end; ++i) {
                const unsigned char byte = static_cast<unsigned char>(page[i]);
                // Carriage returns, form feeds, escapes and other bytes below 32 or equal to 127
                // are dropped.
                if (byte < 32 || byte == 127) continue;
                // Without UTF-8 each byte maps through the code page table of the configured code
                // page.
                char32_t u = table_.toUnicode(byte);
                if (utf8_ && byte >= 0x80) {
                    // A character of a UTF-8 text; a byte outside any
                    // sequence shows as the replacement glyph.
                    const int n = Utf8SequenceAt(reinterpret_cast<const unsigned char*>(page.data() + i), end - i, &u);
                    // A valid sequence of n bytes yields one character and the loop skips its n -
                    // 1 continuation bytes.
                    if (n == 0) u = kReplacementGlyph;
                    else i += static_cast<std::size_t>(n - 1);
                }
                line += u;
            }
            const std::size_t width = static_cast<std::size_t>(columns_);
            std::size_t at = 0;
            // do-while keeps one row even for an empty line; with 80 columns a 170-character line
            // splits into 80, 80 and 10.
            do {
                const std::size_t n = std::min(width, line.size() - at);
                rows.push_back(QString::fromUcs4(line.data() + at, static_cast<qsizetype>(n)));
                at += n;
            } while (at < line.size());
            start = end + 1;
        }
        return rows;
    }

    // The editor's face, as large as lets a page's lines and the grid's
    // columns fit the paper.
    void chooseFont(int rows)
    {
        // Sizes for whichever is larger, the configured page length or the rows of the first page.
        const int pageLines = std::max(lines_, rows);
        QFont font = ChooseEditorFace(QString::fromStdString(gSettings.FontName.str()), 10);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        const QRect area = painter_.viewport();
        double size = 10;
        // Starts at 10 points and shrinks by 10% per try until both the height of all lines and a
        // row of columns_ 'M's fit the viewport; after 40 tries the last size tried stays even if
        // it does not fit.
        for (int tries = 0; tries < 40; ++tries) {
            font.setPointSizeF(size);
            QFontMetricsF m(font, writer_.get());
            if (m.lineSpacing() * pageLines <= area.height() &&
                m.horizontalAdvance(QString(columns_, QLatin1Char('M'))) <= area.width())
                break;
            size *= 0.9;
        }
        painter_.setFont(font);
        // Kept for addPage, which positions every row with this ascent and line spacing.
        metrics_ = std::make_unique<QFontMetricsF>(font, writer_.get());
        lineHeight_ = metrics_->lineSpacing();
    }

    const CodePageTable& table_;
    bool utf8_;
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    std::unique_ptr<QFontMetricsF> metrics_;
    double lineHeight_ = 12;
    int lines_ = 70;
    int columns_ = 80;
    bool failed_ = false;
};

}  // namespace

void InstallPdfPages()
{
    // Each renderer the print code asks for gets a toolkit instance first, since the PDF writer
    // and fonts need one.
    SetPageRendererFactory([](const PageSetup& setup) -> std::unique_ptr<PageRenderer> {
        ensureToolkit();
        return std::make_unique<PdfPageRenderer>(setup);
    });
}

}  // namespace tev
