// The window the picture's surface tests show: the surface at its top left,
// `side` pixels square, and a red bar stacked above the surface over its
// last row, so that a test sees whether what lies over the picture is left
// alone.
#pragma once

#include "visual_surface.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace kelvari::test {

struct PictureWindow {
    app::VisualSurface* surface;
    QWidget* bar;
};

inline PictureWindow MakePictureWindow(QWidget& window, int side) {
    window.resize(side, side + 28);
    auto* surface = new app::VisualSurface(&window);
    surface->setGeometry(0, 0, side, side);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, side - 1, side, 11);
    bar->setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    bar->setPalette(red);
    return {surface, bar};
}

} // namespace kelvari::test
