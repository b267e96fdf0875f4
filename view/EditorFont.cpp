/*
 * Chooses a fixed-pitch QFont for the editor and measures its character cell.
 */
#include "view/EditorFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace tev {

QStringList FixedPitchFamilies()
{
    QStringList out;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family)) out << family;
    return out;
}

QFont EditorFont(const QString& faceName, int pointSize)
{
    // A size of zero or less means 10 points.
    const int size = pointSize > 0 ? pointSize : 10;
    // The named face is used only if it is installed, fixed-pitch and able to take the size.
    // QFontInfo then checks that the font Qt actually resolves is fixed-pitch.
    if (QFontDatabase::families().contains(faceName) && QFontDatabase::isFixedPitch(faceName)) {
        const bool sizeExists = QFontDatabase::isSmoothlyScalable(faceName) || QFontDatabase::isScalable(faceName) ||
                                QFontDatabase::pointSizes(faceName).contains(size);
        if (sizeExists) {
            QFont f(faceName, size);
            f.setFixedPitch(true);
            f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
            if (QFontInfo(f).fixedPitch()) return f;
        }
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(size);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (!QFontInfo(f).fixedPitch()) {
        // The system's fixed font is not there: take any fixed family.
        const QStringList fixed = FixedPitchFamilies();
        // Uses the family named here if it is installed, otherwise the first fixed family; if
        // there is none, the system font stays as it is.
        if (!fixed.isEmpty()) f.setFamily(fixed.contains("DejaVu Sans Mono") ? "DejaVu Sans Mono" : fixed.first());
    }
    return f;
}

CellMetrics MeasureFont(const QFont& font)
{
    const QFontMetrics fm(font);
    CellMetrics m;
    // Both measures are kept at 1 or more, so a cell is never zero pixels high or wide.
    m.lineHeight = std::max(1, fm.ascent() + fm.descent());
    m.descender = fm.descent();
    m.charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('A')));
    return m;
}

}  // namespace tev
