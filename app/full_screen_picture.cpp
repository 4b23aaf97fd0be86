#include "full_screen_picture.h"

namespace kelvari::app {

FullScreenPicture::FullScreenPicture(QWidget* owner) : VisualSurface(owner, Qt::Window) {
    setWindowTitle(owner->windowTitle());
    setAccessibleName(QStringLiteral("音乐画面"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // movements with no button down show the pointer
    pointer_timer_.setSingleShot(true);
    pointer_timer_.setInterval(kPointerMs);
    connect(&pointer_timer_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
}

void FullScreenPicture::showPointer() {
    unsetCursor();
    pointer_timer_.start();
}

void FullScreenPicture::showEvent(QShowEvent* event) {
    showPointer();
    VisualSurface::showEvent(event);
}

void FullScreenPicture::hideEvent(QHideEvent* event) {
    pointer_timer_.stop();
    unsetCursor();
    VisualSurface::hideEvent(event);
}

void FullScreenPicture::mouseMoveEvent(QMouseEvent* event) {
    showPointer();
    VisualSurface::mouseMoveEvent(event);
}

} // namespace kelvari::app
