// The editor font: a fixed-pitch face chosen by name and size. A face or
// size that does not exist falls back to the system's fixed-pitch font,
// never to a proportional one.
#pragma once

#include <QFont>
#include <QStringList>

#include "view/ViewGeometry.h"

namespace tev {

// The fixed-pitch families the system offers (the settings list them),
// each a family of its own rather than a generic name for another, and
// each drawing text on the column grid.
QStringList FixedPitchFamilies();
// Whether the face draws the printable ASCII characters itself, each as
// wide as the others: a face that lacks letters (a colour emoji face
// that calls itself fixed-pitch) leaves them to other faces of other
// widths, and the text no longer keeps to its columns.
bool DrawsOnColumnGrid(const QFont& font);

// The font for a face name (matched exactly, case included) and point
// size, spaced so that every character takes the same whole number of
// pixels.
QFont EditorFont(const QString& faceName, int pointSize);
// The face and size alone, as chosen (the settings list, tests).
QFont ChooseEditorFace(const QString& faceName, int pointSize);

// The sizes Ctrl with the wheel steps between.
constexpr int kMinZoomFontSize = 6;
constexpr int kMaxZoomFontSize = 72;

// The settings still hold the built-in face and size: nobody chose a font.
bool FontLeftAtDefault();
// The font the settings ask for: the desktop's fixed-pitch font at its
// size when nobody chose one, else the face and size chosen.
QFont SettingsEditorFont();
// Steps the size of the font in use by `notches` points (within the zoom
// sizes) and stores it, with the face in use, as the chosen font.
// Returns whether the size changed.
bool StepEditorFontSize(const QFont& inUse, int notches);

// Line height, descender and character width of a font.
CellMetrics MeasureFont(const QFont& font);

}  // namespace tev
