// The toolbar's button images, drawn here from lines and shapes (no text,
// so the strip comes out the same on every machine). The shipped
// data/toolbar.png is this drawing, written by tev_toolbar_strip.
#include <QPainter>
#include <QPainterPath>

#include "app/gui/ToolbarBand.h"

namespace tev {

namespace {

// Fixed colours for every image, so the drawn strip does not depend on the desktop theme.
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 90, 200);
const QColor kRed(200, 40, 40);
const QColor kGreen(30, 140, 60);
const QColor kYellow(235, 190, 60);
const QColor kGrey(150, 150, 150);

// A page whose top right corner is folded 4 pels: the outline cuts the corner, and two lines draw
// the fold. With the default 11 x 15, page(p, 4, 2) spans (4, 2) to (15, 17).
void page(QPainter& p, int x, int y, int w = 11, int h = 15)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    QPolygon poly;
    poly << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w, y + 4) << QPoint(x + w, y + h) << QPoint(x, y + h);
    p.drawPolygon(poly);
    p.drawLine(x + w - 4, y, x + w - 4, y + 4);
    p.drawLine(x + w - 4, y + 4, x + w, y + 4);
}

void textLines(QPainter& p, int x, int y, int w, int n, const QColor& c = kGrey)
{
    p.setPen(c);
    for (int i = 0; i < n; ++i) p.drawLine(x, y + 2 * i, x + w - (i % 2) * 2, y + 2 * i);
}

// A yellow folder: a 15 x 10 body starting at y + 3, with a 6 pel tab above it.
void folder(QPainter& p, int x, int y)
{
    p.setPen(kInk);
    p.setBrush(kYellow);
    p.drawRect(x, y + 3, 15, 10);
    p.drawRect(x, y + 1, 6, 2);
}

// A blue square disk with a white shutter at the top and a grey label at the bottom.
void disk(QPainter& p, int x, int y)
{
    p.setPen(kInk);
    p.setBrush(kBlue);
    p.drawRect(x, y, 15, 15);
    p.setBrush(kPaper);
    p.drawRect(x + 3, y, 9, 5);
    p.setBrush(kGrey);
    p.drawRect(x + 3, y + 9, 9, 6);
}

// The lens and handle use a 2 pel pen; the pen goes back to 1 pel ink at the end, so the next
// shape is not drawn thick.
void magnifier(QPainter& p, int x, int y)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(x, y, 9, 9);
    p.drawLine(x + 9, y + 9, x + 14, y + 14);
    p.setPen(kInk);
}

void arrow(QPainter& p, QPoint from, QPoint to, const QColor& c)
{
    p.setPen(QPen(c, 2));
    p.drawLine(from, to);
    // d is the unit vector along the shaft, and the max with 1 keeps a zero-length arrow from
    // dividing by zero. For (2, 16) to (9, 9) the length is about 9.9 and d about (0.71, -0.71).
    const QPointF d = QPointF(to - from) / std::max(1.0, std::hypot(double(to.x() - from.x()), double(to.y() - from.y())));
    // n is d turned through a right angle; the head is a triangle reaching 4 pels back from the
    // tip and 3 pels to each side.
    const QPointF n(-d.y(), d.x());
    const QPointF tip(to);
    QPolygonF head;
    head << tip << tip - d * 4 + n * 3 << tip - d * 4 - n * 3;
    // The head is filled and outlined with a 1 pel pen in the arrow's colour, so it keeps a sharp
    // point.
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(head);
    p.setPen(kInk);
}

// Two crossed blades in ink, with two red rings below them for the handles.
void scissors(QPainter& p, int x, int y)
{
    p.setPen(QPen(kInk, 1));
    p.drawLine(x + 2, y, x + 9, y + 10);
    p.drawLine(x + 9, y, x + 2, y + 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kRed, 2));
    p.drawEllipse(x, y + 10, 4, 4);
    p.drawEllipse(x + 7, y + 10, 4, 4);
    p.setPen(kInk);
}

// A brown board with a grey clip at the top and a white sheet on it.
void clipboard(QPainter& p, int x, int y)
{
    p.setPen(kInk);
    p.setBrush(QColor(170, 120, 60));
    p.drawRect(x, y + 1, 12, 16);
    p.setBrush(kGrey);
    p.drawRect(x + 3, y, 6, 3);
    p.setBrush(kPaper);
    p.drawRect(x + 2, y + 4, 8, 11);
}

// A 2 pel cross spanning 7 pels each way from (x, y).
void plus(QPainter& p, int x, int y, const QColor& c)
{
    p.setPen(QPen(c, 2));
    p.drawLine(x, y + 3, x + 6, y + 3);
    p.drawLine(x + 3, y, x + 3, y + 6);
    p.setPen(kInk);
}

// Fixed coordinates in the 20 x 20 cell: left draws a curve rising from the lower right to a head
// pointing left at (2, 8), and the other branch mirrors it.
void curvedArrow(QPainter& p, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(15, 14);
        path.cubicTo(17, 5, 8, 3, 5, 8);
    } else {
        path.moveTo(4, 14);
        path.cubicTo(2, 5, 11, 3, 14, 8);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 2));
    p.drawPath(path);
    p.setBrush(kBlue);
    p.setPen(kBlue);
    QPolygon head;
    if (left) head << QPoint(2, 8) << QPoint(8, 5) << QPoint(8, 11);
    else head << QPoint(17, 8) << QPoint(11, 5) << QPoint(11, 11);
    p.drawPolygon(head);
    p.setPen(kInk);
}

// n lines, each 13 pels wide, 3 pels apart.
void blockLines(QPainter& p, int x, int y, int n, const QColor& c)
{
    p.setPen(c);
    for (int i = 0; i < n; ++i) p.drawLine(x, y + 3 * i, x + 12, y + 3 * i);
    p.setPen(kInk);
}

// Image n of the strip, drawn into the 20 x 20 square at the origin.
void drawImage(QPainter& p, int n)
{
    // n is the strip index that a command's toolbarImage names, and each case's comment gives the
    // command. Index 30 and indices 41 to 56 fall to default and stay transparent cells.
    switch (n) {
    case 0: page(p, 4, 2); plus(p, 11, 11, kGreen); break;                              // NewFile
    case 1: folder(p, 2, 4); arrow(p, {15, 3}, {10, 8}, kGreen); break;                    // LoadFile
    case 2: disk(p, 2, 2); break;                                                         // SaveText
    case 3: disk(p, 1, 1); page(p, 11, 8, 7, 10); break;                                    // SaveAs
    case 4:                                                                               // Print
        p.setPen(kInk);
        p.setBrush(kGrey);
        // The printer body, with a short page standing above it and a white sheet coming out
        // below.
        p.drawRect(2, 8, 15, 7);
        page(p, 5, 2, 9, 6);
        p.setBrush(kPaper);
        p.drawRect(5, 13, 9, 5);
        break;
    case 5: magnifier(p, 2, 2); break;                                                    // FindText
    case 6: magnifier(p, 1, 1); arrow(p, {10, 17}, {18, 11}, kRed); break;                 // ReplaceText
    case 7: magnifier(p, 1, 1); arrow(p, {12, 4}, {18, 4}, kGreen); break;                  // RepeatFind
    case 8: scissors(p, 4, 2); break;                                                     // Cut
    case 9: page(p, 2, 1, 9, 12); page(p, 8, 6, 9, 12); break;                              // Copy
    case 10: scissors(p, 1, 2); plus(p, 12, 12, kGreen); break;                            // Cut and add
    case 11: page(p, 2, 2, 9, 12); plus(p, 12, 12, kGreen); break;                         // Add to clipboard
    case 12: clipboard(p, 3, 1); textLines(p, 7, 7, 4, 4); break;                          // Paste
    case 13:                                                                              // HexEdit
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(1, 3, 17, 13);
        // A 3 x 4 grid of 2 pel dots, blue in the left two columns and red in the right two.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.fillRect(3 + 4 * c, 5 + 4 * r, 2, 2, c < 2 ? kBlue : kRed);
        break;
    case 14: curvedArrow(p, true); break;   // Undo
    case 15: curvedArrow(p, false); break;  // Redo
    case 16:                                // JumpToPos
        textLines(p, 2, 4, 14, 6);
        arrow(p, {2, 16}, {9, 9}, kRed);
        break;
    case 17:  // JumpToLine
        textLines(p, 5, 3, 12, 7);
        arrow(p, {0, 9}, {5, 9}, kRed);
        break;
    case 18: textLines(p, 3, 4, 13, 6, kInk); break;  // FormatParagraph
    case 19:                                          // FormatParagraphsInBlock
        p.fillRect(2, 2, 16, 16, QColor(200, 220, 255));
        textLines(p, 3, 4, 13, 6, kInk);
        break;
    case 20: arrow(p, {6, 16}, {6, 3}, kBlue); arrow(p, {13, 3}, {13, 16}, kBlue); break;  // BlockToggle
    case 21: blockLines(p, 2, 8, 3, kGrey); arrow(p, {16, 17}, {16, 2}, kBlue); break;     // BlockToUpper
    case 22: blockLines(p, 2, 8, 3, kGrey); arrow(p, {16, 2}, {16, 17}, kBlue); break;     // BlockToLower
    case 23: textLines(p, 8, 4, 10, 6, kInk); arrow(p, {1, 9}, {6, 9}, kGreen); break;     // IndentBlock
    case 24: textLines(p, 2, 4, 10, 6, kInk); arrow(p, {18, 9}, {13, 9}, kRed); break;     // UnindentBlock
    case 25:                                                                             // RecordMacro
        p.setPen(kInk);
        p.setBrush(kRed);
        p.drawEllipse(4, 4, 11, 11);
        break;
    case 26: {  // PlayMacro
        p.setPen(kInk);
        p.setBrush(kGreen);
        QPolygon tri;
        tri << QPoint(5, 3) << QPoint(16, 10) << QPoint(5, 17);
        p.drawPolygon(tri);
        break;
    }
    case 27:  // BracketMatch
        p.setPen(QPen(kInk, 2));
        p.drawLine(6, 3, 4, 6);
        p.drawLine(4, 6, 4, 13);
        p.drawLine(4, 13, 6, 16);
        p.drawLine(13, 3, 15, 6);
        p.drawLine(15, 6, 15, 13);
        p.drawLine(15, 13, 13, 16);
        p.setPen(kRed);
        p.drawLine(8, 9, 11, 9);
        break;
    case 28: disk(p, 1, 4); arrow(p, {12, 2}, {18, 8}, kGreen); break;   // WriteBlock
    case 29: disk(p, 4, 4); arrow(p, {8, 2}, {2, 8}, kRed); break;       // ReadBlock
    case 31:                                                            // MoveToBlock
        p.fillRect(8, 6, 10, 8, QColor(200, 220, 255));
        arrow(p, {1, 10}, {8, 10}, kRed);
        break;
    case 32:  // ClearBlock
        blockLines(p, 3, 4, 5, kGrey);
        p.setPen(QPen(kRed, 2));
        p.drawLine(3, 3, 16, 16);
        p.drawLine(16, 3, 3, 16);
        break;
    case 33:  // BlockSpaceFix: tab arrow to dots
        arrow(p, {1, 6}, {9, 6}, kBlue);
        for (int i = 0; i < 5; ++i) p.fillRect(3 + 3 * i, 14, 2, 2, kInk);
        break;
    case 34:  // BlockTabFix: dots to tab arrow
        for (int i = 0; i < 5; ++i) p.fillRect(3 + 3 * i, 5, 2, 2, kInk);
        arrow(p, {1, 14}, {17, 14}, kBlue);
        break;
    case 35: folder(p, 2, 4); arrow(p, {17, 12}, {17, 4}, kBlue); break;  // LoadFileInSameBuffer
    case 36:                                                                // ASCIITable
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(2, 2, 15, 15);
        // Three inner lines each way split the 15 pel square into a 4 x 4 grid with 4 pels between
        // lines.
        for (int i = 1; i < 4; ++i) {
            p.drawLine(2 + 4 * i, 2, 2 + 4 * i, 17);
            p.drawLine(2, 2 + 4 * i, 17, 2 + 4 * i);
        }
        break;
    case 37: disk(p, 1, 4); p.setBrush(kRed); p.setPen(kInk); p.drawEllipse(12, 1, 6, 6); break;  // SaveMacro
    case 38:                                                                                     // EditMacros
        p.setPen(kInk);
        p.setBrush(kRed);
        p.drawEllipse(1, 1, 7, 7);
        textLines(p, 3, 11, 14, 4, kInk);
        break;
    case 39: page(p, 1, 1, 9, 12); page(p, 5, 4, 9, 12); magnifier(p, 8, 8); break;   // MultiFindText
    case 40: page(p, 1, 1, 9, 12); page(p, 5, 4, 9, 12); arrow(p, {8, 18}, {18, 10}, kRed); break;  // MultiReplaceText
    default: break;
    }
}

}  // namespace

QImage DrawToolbarStrip()
{
    // A transparent background lets the band's colour show through wherever a cell is not painted.
    QImage strip(kToolbarStripWidth, kToolbarStripHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // Antialiasing is off, so lines and edges fall on whole pels at these small sizes.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int n = 0; n < 3 * kToolbarStripColumns; ++n) {
        // save and restore undo the translate, the clip and any pen or brush a case leaves set, so
        // each image starts from the same state.
        p.save();
        // The same placement ToolbarImage copies from: image 38 is drawn at (1, 43), column 0 and
        // row 2.
        p.translate((n % kToolbarStripColumns) * 21 + 1, (n / kToolbarStripColumns) * 21 + 1);
        // The clip stops shapes that overshoot, such as a 2 pel pen near the cell's edge, from
        // spilling into the next cell.
        p.setClipRect(0, 0, kToolbarImageSize, kToolbarImageSize);
        drawImage(p, n);
        p.restore();
    }
    return strip;
}

}  // namespace tev
