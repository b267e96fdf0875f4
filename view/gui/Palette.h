// The 16 colour indexes of the colour settings as Qt colours.
#pragma once

#include <QColor>

namespace tev {

// 0 the window background (white), 7 the window text (black); the others
// as their names say.
inline QColor PaletteColour(int index)
{
    static const QColor kColours[16] = {
        QColor(255, 255, 255), QColor(0, 0, 255),     QColor(255, 0, 0),   QColor(255, 0, 255),
        QColor(0, 255, 0),     QColor(0, 255, 255),   QColor(255, 255, 0), QColor(0, 0, 0),
        QColor(128, 128, 128), QColor(0, 0, 128),     QColor(128, 0, 0),   QColor(128, 0, 128),
        QColor(0, 128, 0),     QColor(0, 128, 128),   QColor(128, 128, 0), QColor(204, 204, 204),
    };
    return kColours[index & 15];
}

}  // namespace tev
