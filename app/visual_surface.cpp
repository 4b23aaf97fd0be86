#include "visual_surface.h"

#include <QPainter>

namespace kelvari::app {

void VisualSurface::present(const QImage* frame) {
    frame_ = frame;
    update();
}

void VisualSurface::paintEvent(QPaintEvent*) {
    if (frame_) QPainter(this).drawImage(0, 0, *frame_);
}

} // namespace kelvari::app
