/*
 * Paints a document window's status line: eight sunken fields holding position, modified mark,
 * Ins, Rec, WW, code page, line end and message, or in the hex kind three labelled value fields.
 * Texts come from fieldTexts, which reads the buffer under the main-thread lock and falls back to
 * the cached lastFields_ while a worker holds it. fieldRect derives each field's place from a
 * fixed table, moving fields right when the position text outgrows its field. The setters only
 * change state and ask for a repaint.
 */
#include "view/gui/StatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include "settings/CodePages.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "text/DocumentLock.h"
#include "text/EditBuffer.h"
#include "text/LineEnds.h"
#include "view/ViewGeometry.h"

namespace tev {

namespace {

const QColor kPaleGray(204, 204, 204);
const QColor kDarkGray(128, 128, 128);

// x ranges of the eight fields of the status line; the last runs to the edge.
constexpr int kFieldEdges[][2] = {{2, 100}, {102, 117}, {119, 155}, {157, 193}, {195, 231}, {233, 275}, {277, 313}, {315, -2}};
constexpr int kFieldCount = 8;

// Dark above and left, white below and right, so the field looks pressed in; the outer frame in
// paintEvent uses the opposite colours and looks raised.
void sunken(QPainter& p, const QRect& r)
{
    p.setPen(kDarkGray);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

StatusBar::StatusBar(EditBuffer& buffer, Kind kind, QWidget* parent) : QWidget(parent), buffer_(buffer), kind_(kind)
{
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatusBar::sizeHint() const
{
    // Eight pixels beyond the text height leave room for the fields, which start at y 3 and are 7
    // pixels shorter than the bar.
    return QSize(300, QFontMetrics(font()).height() + 8);
}

void StatusBar::setMessage(const QString& text)
{
    message_ = QString::fromStdString(StatusMessageText(text.toStdString()));
    update();
}

void StatusBar::clearMessage()
{
    message_.clear();
    update();
}

QStringList StatusBar::fieldTexts() const
{
    // A worker's slice holds the lock: the fields shown last stay, and a
    // catch-up follows.
    const std::unique_lock lock = TryLockForMainThread(buffer_);
    // The cache is reused only once something has been read; in the status kind the message field
    // is refreshed anyway, so a new message shows while locked. The 2 ms timer retries the paint,
    // and the widget as its context drops it if the widget goes away.
    if (!lock.owns_lock() && !lastFields_.isEmpty()) {
        QTimer::singleShot(2, this, [this] { const_cast<StatusBar*>(this)->update(); });
        if (kind_ == Kind::Status) lastFields_.back() = message_;
        return lastFields_;
    }
    // Nothing read yet, so there is nothing to show instead: wait for the lock.
    if (!lock.owns_lock()) {
        const std::unique_lock wait = LockForMainThread(buffer_);
        lastFields_ = currentFields();
    } else {
        lastFields_ = currentFields();
    }
    return lastFields_;
}

QStringList StatusBar::currentFields() const
{
    if (kind_ == Kind::HexReadout) {
        const HexReadout r = ReadoutAt(buffer_);
        return {QString("%1d").arg(r.uchar), QString("%1d").arg(r.ushort), QString("%1d").arg(r.ulong)};
    }
    // The page the document's text is shown and typed in.
    char number[16];
    const char* page = CodePageShortName(DocumentCodePage(gSettings.CodePage, buffer_.utf8), number);
    // The order is that of kFieldEdges; an unset mark is an empty string so each field keeps its
    // index. Read-only comes from the program-wide mode or the buffer's own flag.
    return {QString::fromStdString(PositionText(buffer_)), QString::fromStdString(ModifiedText(buffer_, gProgram.ReadOnlyMode != 0 || buffer_.readOnly)),
            gSettings.InsertMode ? "Ins" : "", recording_ ? "Rec" : "", gSettings.WordWrap ? "WW" : "",
            QString::fromLatin1(page), QString::fromLatin1(LineEndName(buffer_.lineEnd).data(), static_cast<qsizetype>(LineEndName(buffer_.lineEnd).size())), message_};
}

QRect StatusBar::fieldRect(int i) const
{
    const QFontMetrics fm(font());
    // Example: the first field is 98 wide; a position text of 110 pixels wants 116, so shift is
    // 18, field 0 ends at 118 and field 1 spans 120 to 135. The last field's right edge stays at
    // width minus 2.
    const int first = kFieldEdges[0][1] - kFieldEdges[0][0];
    const int wanted = fm.horizontalAdvance(fieldTexts()[0]) + 6;
    const int shift = std::max(0, wanted - first);
    const int x0 = kFieldEdges[i][0] + (i == 0 ? 0 : shift);
    const int x1 = kFieldEdges[i][1] < 0 ? width() + kFieldEdges[i][1] : kFieldEdges[i][1] + shift;
    // At least 4 pixels wide even when a narrow window puts the right edge left of the start.
    return QRect(x0, 3, std::max(x1, x0 + 4) - x0, height() - 7);
}

void StatusBar::paintEvent(QPaintEvent*)
{
    // While screenOff is above zero nothing is painted, not even the background.
    if (buffer_.view.screenOff > 0) return;
    QPainter p(this);
    p.fillRect(rect(), kPaleGray);
    p.setPen(Qt::white);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(kDarkGray);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);

    const QStringList texts = fieldTexts();
    const QFontMetrics fm(font());
    // Centres the text's ascent and descent in the bar's height.
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    auto drawField = [&](const QRect& field, const QString& text, const QColor& colour) {
        const int x0 = field.x();
        sunken(p, field);
        p.save();
        // The clip is 1 pixel inside the frame, so long text never covers the sunken lines.
        p.setClipRect(field.adjusted(1, 1, -1, -1));
        p.setPen(colour);
        p.drawText(x0 + 2, baseline, text);
        p.restore();
    };
    if (kind_ == Kind::HexReadout) {
        // Each value field is 14 digits wide and starts 72 pixels after the previous one ends; its
        // label ends 2 pixels before it.
        const int w = 14 * fm.horizontalAdvance(QLatin1Char('0'));
        const char* labels[] = {"UCHAR:", "USHORT:", "ULONG:"};
        const int starts[] = {72, w + 144, 2 * w + 216};
        for (int i = 0; i < 3; ++i) {
            p.setPen(kDarkGray);
            p.drawText(starts[i] - 2 - fm.horizontalAdvance(labels[i]), baseline, labels[i]);
            drawField(QRect(starts[i], 3, w, height() - 7), texts[i], Qt::black);
        }
        return;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        // The modified field turns red when it reads "R".
        const QColor colour = i == 1 && texts[1] == "R" ? Qt::red : Qt::black;
        drawField(fieldRect(i), texts[i], colour);
    }
}

}  // namespace tev
