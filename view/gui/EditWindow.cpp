#include "view/gui/EditWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <mutex>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/DocumentLock.h"
#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "commands/Dispatcher.h"
#include "keys/KeyBindings.h"
#include "keys/gui/QtKeyTranslation.h"
#include "platform/Shell.h"
#include "syntax/SyntaxWatcher.h"
#include "view/CodePage.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditorFont.h"
#include "view/gui/Palette.h"
#include "view/RowBuilder.h"

namespace tev {

namespace {

// More keys than anyone types while a file is read: a key held down on a
// file that takes minutes stops adding at this many.
constexpr std::size_t kTypeAheadLimit = 4096;

RowStyle currentStyle()
{
    const Colors& c = gProfile.colors;
    RowStyle s;
    s.text = MakeAttr(c.TextForeground, c.TextBackground);
    s.block = MakeAttr(c.BlockForeground, c.BlockBackground);
    s.highlight = MakeAttr(c.HighlightForeground, c.HighlightBackground);
    s.error = MakeAttr(c.ErrorForeground, c.ErrorBackground);
    s.tabSize = EffectiveTabSize();
    s.showTabs = gSettings.ShowTabs != 0;
    s.syntaxHighlighting = gSettings.SyntaxHighlighting != 0;
    s.columnBlocks = gSettings.ColumnBlocks != 0;
    return s;
}

// The single-byte page of a document that is not UTF-8; a UTF-8 document
// draws its ASCII bytes (and the pictures of its control bytes) from it.
const CodePageTable& displayCodePage()
{
    return CodePageTable::For(DocumentCodePage(gSettings.CodePage, false));
}

bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

QString decode(const CodePageTable& cp, const std::string& bytes, std::size_t from, std::size_t to)
{
    QString s;
    s.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t i = from; i < to; ++i) {
        // Single-byte code pages and their pictures lie in the basic plane.
        s += QChar(static_cast<char16_t>(cp.glyph(static_cast<unsigned char>(bytes[i]))));
    }
    return s;
}

}  // namespace

EditWindow::EditWindow(EditBuffer& buffer, QWidget* parent) : QWidget(parent), buffer_(buffer)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    applyFont();
}

EditWindow::~EditWindow()
{
    merger_.discard(buffer_);
}

void EditWindow::applyFont()
{
    font_ = SettingsEditorFont();
    metrics_ = MeasureFont(font_);
    layoutRows();
    update();
}

void EditWindow::layoutRows()
{
    std::lock_guard lock(buffer_.lock);
    buffer_.view.rows = RowsThatFit(height(), metrics_);
    buffer_.view.columns = ColumnsThatFit(width(), metrics_);
    buffer_.hex.rows = buffer_.view.rows;
    buffer_.hex.rowsValid = height() >= CellTop(1, metrics_) ? 1 : 0;
}

bool EditWindow::isBusy() const
{
    // The frame asks the document's busy test; a window without a frame
    // has only the workers to ask about.
    return hooks_.isBusy ? hooks_.isBusy() : IsBufferBusy(buffer_);
}

void EditWindow::setScreenUpdates(bool on)
{
    int& count = buffer_.view.screenOff;
    if (!on) {
        ++count;
        return;
    }
    if (count > 0 && --count == 0) {
        update();
        refreshCaret();
        if (hooks_.viewMoved) hooks_.viewMoved();
    }
}

void EditWindow::documentLoaded(bool active)
{
    const LineNo line = gProgram.PendingLine;
    const int column = gProgram.PendingColumn;
    gProgram.PendingLine = 1;
    gProgram.PendingColumn = 1;
    documentLoaded(active, line, column);
}

void EditWindow::documentLoaded(bool active, LineNo line, int column)
{
    {
        std::lock_guard lock(buffer_.lock);
        buffer_.cursor.column = std::clamp(column, 1, static_cast<int>(kMaxColumn));
        GotoLine(buffer_, std::max<LineNo>(line, 1), true);
        if (gProgram.HexOnOpen && !buffer_.hexMode) {
            buffer_.hexMode = 1;
            buffer_.hex = HexView{};
            buffer_.hex.top = buffer_.cursor.pos / 16 * 16;
            layoutRows();
        }
    }
    if (active) setFocus();
    update();
    refreshCaret();
    if (hooks_.viewMoved) hooks_.viewMoved();
    replayTypedAhead();
}

void EditWindow::replayTypedAhead()
{
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(typedAhead_);
    typedAhead_.clear();
    for (const auto& k : keys) keyPressEvent(k.get());
}

void EditWindow::showCursor(bool repaintAll)
{
    {
        std::lock_guard lock(buffer_.lock);
        EnsureCursorVisible(buffer_, false, false);
    }
    setFocus();
    update();
    refreshCaret();
    if (hooks_.viewMoved) hooks_.viewMoved();
    if (!repaintAll) paintPendingNow();
}

void EditWindow::refreshView()
{
    showCursor(true);
}

void EditWindow::paintPendingNow()
{
    if (isVisible()) repaint();
}

void EditWindow::refreshCaret()
{
    caretOn_ = true;
    const int style = gSettings.InsertMode ? gSettings.InsertCursorStyle : gSettings.OverwriteCursorStyle;
    if ((style & 4) && hasFocus()) blink_.start(std::max(100, QApplication::cursorFlashTime() / 2), this);
    else blink_.stop();
    update();
}

QRect EditWindow::caretRect() const
{
    const bool insert = gSettings.InsertMode != 0;
    const CaretRect r = CaretGeometry(buffer_, metrics_, insert, insert ? gSettings.InsertCursorWidth : gSettings.OverwriteCursorWidth,
                                      insert ? gSettings.InsertCursorHeight : gSettings.OverwriteCursorHeight);
    return QRect(r.x, r.y, r.width, r.height);
}

void EditWindow::paintEvent(QPaintEvent*)
{
    if (buffer_.view.screenOff > 0) return;
    if (merger_.holding()) QTimer::singleShot(0, this, [this] { flushHeldKeys(); });
    QPainter p(this);
    if (hooks_.isLoading && hooks_.isLoading()) {
        p.fillRect(rect(), PaletteColour(gProfile.colors.TextBackground));
        return;
    }
    if (paintRows(p)) drawCaret(p);
}

void EditWindow::catchUpPaintSoon()
{
    if (catchUpPaintQueued_) return;
    catchUpPaintQueued_ = true;
    QTimer::singleShot(2, this, [this] {
        catchUpPaintQueued_ = false;
        update();
    });
}

bool EditWindow::paintRows(QPainter& p)
{
    // The main thread never waits for a worker's slice here: the frame
    // before stays until the lock is free a moment later.
    std::unique_lock lock = TryLockForMainThread(buffer_);
    if (!lock.owns_lock()) {
        catchUpPaintSoon();
        return false;
    }
    p.setFont(font_);
    const RowStyle style = currentStyle();
    EditBuffer& b = buffer_;
    TextReader reader(b.chunks);
    const Pos length = b.length();
    const int visibleColumns = ColumnsThatFit(width(), metrics_);
    const int rowsToPaint = (height() - metrics_.inset) / metrics_.lineHeight + 1;

    RowContext ctx;
    ctx.leftColumn = b.view.leftColumn;
    ctx.visibleColumns = visibleColumns;
    ctx.anchor = b.cursor.columnAnchor;
    ctx.block = b.block;
    // A hexadecimal view shows every block as a run of bytes.
    ctx.block.column = style.columnBlocks && !b.hexMode;
    ctx.searchRunning = b.busy.search != 0;
    ctx.syntax = SyntaxOf(b);
    RowStyle rowStyle = style;
    rowStyle.utf8 = b.utf8;

    int y = CellTop(0, metrics_);
    if (b.hexMode) {
        Pos pos = b.hex.top;
        for (int r = 0; r < rowsToPaint && pos <= length; ++r, pos += 16, y += metrics_.lineHeight) {
            const Row row = BuildHexRow(reader, length, pos, r, rowStyle, ctx);
            drawRow(p, y, row, style.text);
            if (pos + 16 > length) {
                y += metrics_.lineHeight;
                break;
            }
        }
    } else {
        Pos pos = b.view.topPos;
        LineNo line = b.view.topLine;
        for (int r = 0; r < rowsToPaint && pos <= length; ++r, ++line, y += metrics_.lineHeight) {
            ctx.errorLine = std::any_of(b.errorMarks.begin(), b.errorMarks.end(), [&](const ErrorMark& m) { return m.line == line; });
            const Row row = BuildTextRow(reader, length, pos, line, rowStyle, ctx);
            drawRow(p, y, row, style.text);
            pos = row.next;
        }
    }
    lock.unlock();
    const QColor background = PaletteColour(style.text >> 4);
    p.fillRect(0, 0, width(), metrics_.inset, background);
    p.fillRect(0, metrics_.inset, metrics_.inset, height() - metrics_.inset, background);
    if (y < height()) p.fillRect(0, y, width(), height() - y, background);

    if (gSettings.ShowRightMargin && !b.hexMode && gSettings.RightMargin >= b.view.leftColumn) {
        const int x = CellLeft(gSettings.RightMargin - b.view.leftColumn, metrics_);
        p.setPen(PaletteColour(gProfile.colors.RightMargin));
        p.drawLine(x, metrics_.inset, x, height());
    }
    return true;
}

void EditWindow::drawRow(QPainter& p, int y, const Row& row, unsigned char textAttr)
{
    const int left = 0;  // a row's first cell is the window's first column
    const int end = std::min<int>(static_cast<int>(row.attrs.size()), left + ColumnsThatFit(width(), metrics_) + 1);
    const int ascent = metrics_.lineHeight - metrics_.descender;
    // Backgrounds first, then the text: a wide character whose two cells
    // lie in runs of different colours keeps its second half.
    for (const bool text : {false, true}) {
        int c = left;
        while (c < end) {
            const Attr a = row.attrs[static_cast<std::size_t>(c)];
            int runEnd = c + 1;
            while (runEnd < end && row.attrs[static_cast<std::size_t>(runEnd)] == a) ++runEnd;
            const ColourPair colours = ResolveColours(a, textAttr);
            const int x = CellLeft(c - left, metrics_);
            const int textEnd = std::min<int>(runEnd, static_cast<int>(row.text.size()));
            if (!text) {
                p.fillRect(x, y, (runEnd - c) * metrics_.charWidth, metrics_.lineHeight, PaletteColour(colours.background));
            } else if (c < textEnd) {
                p.setPen(PaletteColour(colours.foreground));
                if (row.chars.empty()) drawText(p, x, y + ascent, row.text, c, textEnd);
                else drawChars(p, x, y + ascent, row.chars, c, textEnd);
            }
            c = runEnd;
        }
    }
    const int usedWidth = CellLeft(end - left, metrics_);
    if (usedWidth < width()) p.fillRect(usedWidth, y, width() - usedWidth, metrics_.lineHeight, PaletteColour(textAttr >> 4));
}

// Text runs are drawn at once; a control byte's picture is drawn in its own
// cell, squeezed to the cell's width where the font draws it wider, so
// the columns after it stay on the grid.
void EditWindow::drawText(QPainter& p, int x, int baseline, const std::string& text, int from, int to)
{
    // One table lookup per run, not per byte or per control picture.
    const CodePageTable& cp = displayCodePage();
    const int cell = metrics_.charWidth;
    int c = from;
    while (c < to) {
        int plainEnd = c;
        while (plainEnd < to && !IsControlByte(static_cast<unsigned char>(text[static_cast<std::size_t>(plainEnd)]))) ++plainEnd;
        if (plainEnd > c) {
            p.drawText(x + (c - from) * cell, baseline, decode(cp, text, static_cast<std::size_t>(c), static_cast<std::size_t>(plainEnd)));
            c = plainEnd;
            continue;
        }
        drawInBox(p, x + (c - from) * cell, baseline, cell, decode(cp, text, static_cast<std::size_t>(c), static_cast<std::size_t>(c) + 1));
        ++c;
    }
}

// One glyph in a box of cells from x: squeezed to the box where the font
// draws it wider, centred where narrower, clipped to the box.
void EditWindow::drawInBox(QPainter& p, int x, int baseline, int box, const QString& glyph)
{
    const int advance = p.fontMetrics().horizontalAdvance(glyph);
    p.save();
    p.setClipRect(x, baseline - metrics_.lineHeight, box, 2 * metrics_.lineHeight);
    if (advance > box) {
        p.translate(x, baseline);
        p.scale(static_cast<qreal>(box) / advance, 1.0);
        p.drawText(0, 0, glyph);
    } else {
        p.drawText(x + (box - advance) / 2, baseline, glyph);
    }
    p.restore();
}

// A UTF-8 row: runs of printable ASCII at once, every other character on
// its own, in its cell or cells (squeezed where the font draws it wider,
// centred where narrower), so that each is drawn once and the columns
// after it stay on the grid whatever font supplies its glyph.
void EditWindow::drawChars(QPainter& p, int x, int baseline, const std::u32string& chars, int from, int to)
{
    const CodePageTable& cp = displayCodePage();
    const int cell = metrics_.charWidth;
    const auto plain = [](char32_t ch) { return ch >= 0x20 && ch < 0x7F; };
    // The first cell of a wide character cut by the run's start belongs to
    // the run before, which drew the character.
    int c = from;
    while (c < to) {
        const char32_t ch = chars[static_cast<std::size_t>(c)];
        if (ch == kWideContinuation) {
            ++c;
            continue;
        }
        if (plain(ch)) {
            int end = c;
            QString run;
            while (end < to && plain(chars[static_cast<std::size_t>(end)])) run += QChar(static_cast<char16_t>(chars[static_cast<std::size_t>(end++)]));
            p.drawText(x + (c - from) * cell, baseline, run);
            c = end;
            continue;
        }
        // A run of narrow characters beyond ASCII goes at once when the
        // font gives it exactly its cells (accented Latin, Cyrillic, Greek
        // in the editor's own face), else one by one below.
        if (ch >= 0x80) {
            int end = c;
            while (end < to && chars[static_cast<std::size_t>(end)] >= 0x80 && chars[static_cast<std::size_t>(end)] != kWideContinuation &&
                   !(static_cast<std::size_t>(end) + 1 < chars.size() && chars[static_cast<std::size_t>(end) + 1] == kWideContinuation))
                ++end;
            if (end - c > 1) {
                QString run;
                for (int k = c; k < end; ++k) {
                    const char32_t u = chars[static_cast<std::size_t>(k)];
                    run += QString::fromUcs4(&u, 1);
                }
                if (p.fontMetrics().horizontalAdvance(run) == (end - c) * cell) {
                    p.drawText(x + (c - from) * cell, baseline, run);
                    c = end;
                    continue;
                }
            }
        }
        const bool wide = static_cast<std::size_t>(c) + 1 < chars.size() && chars[static_cast<std::size_t>(c) + 1] == kWideContinuation;
        const int box = wide ? 2 * cell : cell;
        const char32_t shown = ch < 0x80 ? cp.glyph(static_cast<unsigned char>(ch)) : ch;
        drawInBox(p, x + (c - from) * cell, baseline, box, QString::fromUcs4(&shown, 1));
        c += wide ? 2 : 1;
    }
}

void EditWindow::drawCaret(QPainter& p)
{
    if (!hasFocus() || !caretOn_ || isBusy()) return;
    const QRect r = caretRect();
    // A caret just outside the columns stays out of the inset.
    p.setClipRect(QRect(metrics_.inset, metrics_.inset, width(), height()));
    const int style = gSettings.InsertMode ? gSettings.InsertCursorStyle : gSettings.OverwriteCursorStyle;
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (style & 2) {
        p.setPen(Qt::white);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        p.fillRect(r, QBrush(Qt::white, (style & 1) ? Qt::Dense4Pattern : Qt::SolidPattern));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void EditWindow::runCommand(const CommandRequest& request)
{
    const std::int32_t columnBlocks = gSettings.ColumnBlocks;
    if (hooks_.runCommand) {
        hooks_.runCommand(request);
    } else {
        std::lock_guard lock(buffer_.lock);
        ExecuteCommand(buffer_, request);
    }
    refreshCaret();
    offerSelectionSoon();
    // The kind of block is shared: every window shows its block the new way.
    if (gSettings.ColumnBlocks != columnBlocks) RepaintEveryEditWindow();
}

void EditWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc is never looked up: it stops background work (a load too,
        // and with it the keys that were to follow it).
        typedAhead_.clear();
        if (hooks_.requestTerminate) hooks_.requestTerminate();
        return;
    }
    if (hooks_.isLoading && hooks_.isLoading()) {
        if (typedAhead_.size() < kTypeAheadLimit) typedAhead_.emplace_back(event->clone());
        return;
    }
    if (buffer_.busy.macroPlayback > 0 || isBusy()) return;
    const KeyEventInput in = TranslateQtKey(*event);
    if (!in.valid) {
        QWidget::keyPressEvent(event);
        return;
    }
    {
        std::lock_guard lock(buffer_.lock);
        EnsureCursorVisible(buffer_, false, false);
    }
    const LookupResult r = LookupKey(in.flags, in.character, in.virtualKey);
    if (r.command == kNoCommandVirtual || r.command == kKeySequencePending) return;
    std::int32_t byte = 0;
    if (r.command == cmd::TypedCharacter) {
        // An unbound Ctrl or Alt key types nothing.
        if (in.flags & (kEventCtrl | kEventAlt)) return;
        bool utf8 = false;
        {
            std::lock_guard lock(buffer_.lock);
            utf8 = buffer_.utf8 && !buffer_.hexMode;
        }
        if (utf8 && r.character >= 0x80) {
            // A character beyond the basic plane arrives as two halves.
            const auto whole = event->text().toUcs4();
            typeUtf8(QChar::isSurrogate(r.character) && !whole.isEmpty() ? static_cast<char32_t>(whole.front()) : r.character);
            return;
        }
        const auto b = displayCodePage().fromUnicode(r.character);
        if (!b) {
            shell().beep(1000, 10);
            return;
        }
        byte = *b;
    } else {
        byte = static_cast<std::int32_t>(r.character & 0xFF);
    }
    CommandRequest request{r.command, 0, RequestArgs{byte, r.code, nullptr}};
    // The binding's stored argument goes with its request.
    std::optional<CommandArgs> bound;
    if (r.binding >= 0) {
        flushHeldKeys();
        bound.emplace(KeyBindings().bindings[static_cast<std::size_t>(r.binding)].args);
        request.args.block = &*bound;
    } else if (event->isAutoRepeat() && !hooks_.runCommand) {
        // A held cursor key: merge the repeats that arrive before the next
        // paint into one command with one repaint.
        std::unique_lock lock(buffer_.lock);
        if (merger_.hold(buffer_, r.command)) {
            lock.unlock();
            QTimer::singleShot(0, this, [this] { flushHeldKeys(); });
            return;
        }
    } else {
        flushHeldKeys();
    }
    runCommand(request);
}

// A character beyond ASCII in a UTF-8 document: the engine types it as
// its bytes, as one step (a block that typing replaces goes first).
void EditWindow::typeUtf8(char32_t character)
{
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        shell().beep(1000, 10);
        return;
    }
    flushHeldKeys();
    runCommand(TypedCharacterRequest(static_cast<std::int32_t>(character)));
}

void EditWindow::flushHeldKeys()
{
    if (!merger_.holding()) return;
    {
        std::lock_guard lock(buffer_.lock);
        merger_.flush();
    }
    refreshCaret();
}

void EditWindow::resizeEvent(QResizeEvent*)
{
    layoutRows();
    {
        std::lock_guard lock(buffer_.lock);
        EnsureCursorVisible(buffer_, false, false);
    }
    if (hooks_.viewMoved) hooks_.viewMoved();
}

void EditWindow::focusInEvent(QFocusEvent*)
{
    if (hooks_.activated) hooks_.activated();
    refreshCaret();
}

void EditWindow::focusOutEvent(QFocusEvent*)
{
    blink_.stop();
    update();
}

bool EditWindow::focusNextPrevChild(bool)
{
    return false;  // Tab and Backtab are editing keys here
}

void EditWindow::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / 120;
    if (event->modifiers() & Qt::ControlModifier) {
        // The font is shared: every window takes the new size. A touchpad
        // sends parts of a notch: they add up to whole points.
        event->accept();
        zoomDelta_ += event->angleDelta().y();
        const int points = zoomDelta_ / 120;
        zoomDelta_ %= 120;
        if (points != 0 && StepEditorFontSize(font_, points)) {
            ApplyEditorFontEverywhere();
            setFocus();
        }
        return;
    }
    if (isBusy()) return;
    const int sideways = event->angleDelta().x() / 120;
    {
        std::lock_guard lock(buffer_.lock);
        if (buffer_.hexMode) ScrollHexRows(buffer_, -3 * notches, false);
        else ScrollLines(buffer_, -3 * notches, false);
        if (sideways) ScrollColumns(buffer_, -3 * sideways, false);
    }
    update();
    if (hooks_.viewMoved) hooks_.viewMoved();
    event->accept();
}

void EditWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void EditWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void EditWindow::dropEvent(QDropEvent* event)
{
    openDroppedUrls(event->mimeData()->urls());
    event->acceptProposedAction();
}

void EditWindow::openDroppedUrls(const QList<QUrl>& urls)
{
    QStringList files;
    for (const QUrl& url : urls) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.exists() || info.isDir()) {
            shell().beep(100, 100);
            if (hooks_.statusMessage) hooks_.statusMessage(QStringLiteral("Dropped object was not a file."));
            continue;
        }
        files << info.absoluteFilePath();
    }
    if (!files.isEmpty() && hooks_.openFiles) hooks_.openFiles(files);
}

void EditWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == dragTimer_.timerId()) return dragStep();
    if (event->timerId() == selectionTimer_.timerId()) return offerSelectionNow();
    if (event->timerId() != blink_.timerId()) return QWidget::timerEvent(event);
    caretOn_ = !caretOn_;
    update(caretRect());
}

}  // namespace tev
