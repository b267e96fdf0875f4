// The editor font: a fixed-pitch face chosen by name and size. A face or
// size that does not exist falls back to the system's fixed-pitch font,
// never to a proportional one.
#pragma once

#include <QFont>
#include <QStringList>

#include "view/ViewGeometry.h"

namespace tev {

// The fixed-pitch families the system offers (the settings list them).
QStringList FixedPitchFamilies();

// The font for a face name (matched exactly, case included) and point
// size, spaced so that every character takes the same whole number of
// pixels.
QFont EditorFont(const QString& faceName, int pointSize);
// The face and size alone, as chosen (the settings list, tests).
QFont ChooseEditorFace(const QString& faceName, int pointSize);

// Line height, descender and character width of a font.
CellMetrics MeasureFont(const QFont& font);

}  // namespace tev
