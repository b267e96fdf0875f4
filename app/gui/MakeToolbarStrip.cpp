// Writes the toolbar's image strip as a PNG: tev_toolbar_strip data/toolbar.png
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "app/gui/ToolbarBand.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!tev::DrawToolbarStrip().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
