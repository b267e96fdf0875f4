#include "view/gui/EditorFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>

#include <algorithm>
#include <cmath>

#include "settings/Settings.h"

namespace tev {

QStringList FixedPitchFamilies()
{
    // A generic name of the font configuration ("Monospace") stands for
    // another family: a face chosen from the list must be the face shown
    // and stored, so only families that are themselves are offered.
    QStringList out;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && QFontInfo(QFont(family)).family() == family &&
            DrawsOnColumnGrid(QFont(family)))
            out << family;
    return out;
}

bool DrawsOnColumnGrid(const QFont& font)
{
    // The face's own glyphs: the metrics would answer for the faces that
    // stand in for it as well.
    const QRawFont raw = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    const qreal cell = metrics.horizontalAdvance(QLatin1Char('M'));
    if (!raw.isValid() || cell <= 0) return false;
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        if (!raw.supportsCharacter(static_cast<uint>(c))) return false;
        if (std::abs(metrics.horizontalAdvance(QChar(static_cast<char16_t>(c))) - cell) > cell / 100) return false;
    }
    return true;
}

namespace {

// Characters are placed on a grid of whole pixels: a font whose advance is
// fractional gets the difference as letter spacing, so a run of text drawn
// at once keeps to the columns.
QFont onGrid(QFont f)
{
    const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('A'));
    const qreal cell = std::max<qreal>(1, std::ceil(advance));
    if (cell != advance) f.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
    return f;
}

}  // namespace

QFont EditorFont(const QString& faceName, int pointSize)
{
    return onGrid(ChooseEditorFace(faceName, pointSize));
}

QFont ChooseEditorFace(const QString& faceName, int pointSize)
{
    const int size = pointSize > 0 ? pointSize : 10;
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
        if (!fixed.isEmpty()) f.setFamily(fixed.contains("DejaVu Sans Mono") ? "DejaVu Sans Mono" : fixed.first());
    }
    return f;
}

bool FontLeftAtDefault()
{
    const Settings builtIn;
    return gSettings.FontName.str() == builtIn.FontName.str() && gSettings.FontSize == builtIn.FontSize;
}

QFont SettingsEditorFont()
{
    if (!FontLeftAtDefault()) return EditorFont(QString::fromStdString(gSettings.FontName.str()), gSettings.FontSize);
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A desktop font given in pixels has no point size: take its nearest.
    int size = desktop.pointSize();
    if (size <= 0) size = QFontInfo(desktop).pointSize();
    return EditorFont(desktop.family(), size > 0 ? size : 10);
}

bool StepEditorFontSize(const QFont& inUse, int notches)
{
    const int now = inUse.pointSize() > 0 ? inUse.pointSize() : QFontInfo(inUse).pointSize();
    const int size = std::clamp(now + notches, kMinZoomFontSize, kMaxZoomFontSize);
    if (size == now) return false;
    gSettings.FontName.assign(QFontInfo(inUse).family().toStdString());
    gSettings.FontSize = size;
    return true;
}

CellMetrics MeasureFont(const QFont& font)
{
    const QFontMetrics fm(font);
    CellMetrics m;
    m.lineHeight = std::max(1, fm.ascent() + fm.descent());
    m.descender = fm.descent();
    m.charWidth = std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(QLatin1Char('A')))));
    m.inset = std::max(4, m.charWidth / 2);
    return m;
}

}  // namespace tev
