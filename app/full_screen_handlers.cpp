// The picture and the mouse: a double click (or F11) shows it alone on the
// whole screen and brings it back; the wheel sets the volume; a right click
// opens its menu. In full screen the frames and the fade go there in place of
// the panel, never to both.
#include "main_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

namespace kelvari::app {

VisualSurface* TForm1::picture() const {
    return fullScreen() ? FullScreen : PaintBox2;
}

void TForm1::enterFullScreen() {
    if (fullScreen()) return;
    // The screen the window is on (the place is what X11 goes by, the
    // screen what Wayland goes by).
    if (QScreen* on = screen()) {
        FullScreen->setScreen(on);
        FullScreen->setGeometry(on->geometry());
    }
    FullScreen->setWindowTitle(windowTitle());
    FullScreen->forget();
    FullScreen->showFullScreen();
    FullScreen->raise();
    FullScreen->activateWindow();
    FullScreen->setFocus(Qt::ActiveWindowFocusReason);
    // The picture as it stands, also while paused or before anything played.
    present();
}

void TForm1::leaveFullScreen() {
    if (!fullScreen()) return;
    FullScreen->hide();
    // The scaled picture's memory (some megabytes) is not kept for the next time.
    if (shared_frame_) shared_frame_->dropScaled();
    // The panel missed every frame meanwhile: it shows the current one whole, at once.
    PaintBox2->forget();
    present();
    activateWindow();
}

void TForm1::toggleFullScreen() {
    if (fullScreen())
        leaveFullScreen();
    else
        enterFullScreen();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The player ends with its window; the full-screen picture goes with it.
    FullScreen->hide();
    QWidget::closeEvent(event);
}

bool TForm1::pictureEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel:
        // Over the picture or the transport buttons, the wheel sets the volume.
        runGuarded([&] { wheelVolume(*static_cast<QWheelEvent*>(event)); });
        return true;
    case QEvent::ContextMenu:
        if (watched != PaintBox2 && watched != FullScreen) return false;
        runGuarded([&] { showPictureMenu(static_cast<QContextMenuEvent*>(event)->globalPos()); });
        return true;
    case QEvent::MouseButtonDblClick:
        if ((watched != PaintBox2 && watched != FullScreen) ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        runGuarded([this] { toggleFullScreen(); });
        return true;
    case QEvent::Close:
        // Closed by the desktop (Alt+F4): back to the window, which plays on.
        if (watched != FullScreen) return false;
        event->ignore();
        runGuarded([this] { leaveFullScreen(); });
        return true;
    default:
        return false;
    }
}

} // namespace kelvari::app
