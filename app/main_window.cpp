#include "main_window.h"

#include <QKeyEvent>
#include <QShowEvent>

#include <exception>

namespace kelvari::app {

TForm1::TForm1(Seams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
    buildControls();
    wireHandlers();
    FormCreate();
    applySettings();
}

TForm1::~TForm1() {
    FullScreen->hide();             // while the window that handles its events is whole
    PaintBox2->shareFrame(nullptr); // the pictures outlive the members
    FullScreen->shareFrame(nullptr);
    PaintBox2->showOnPanel(nullptr);
    FormDestroy();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool taken = [&] {
        if (watched == FileGrid->viewport() && event->type() == QEvent::ToolTip)
            return gridToolTip(*static_cast<QHelpEvent*>(event));
        if (watched == PaintBox2 || watched == FileGrid->viewport()) {
            const QEvent::Type type = event->type();
            if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
                return dragEvent(static_cast<QWidget*>(watched), event);
        }
        if (event->type() == QEvent::KeyPress && keyEvent(watched, *static_cast<QKeyEvent*>(event)))
            return true;
        if (watched == PaintBox2 || watched == FullScreen || watched == KivButton1 ||
            watched == KivButton2 || watched == KivButton3 || watched == KivButton4)
            return pictureEvent(watched, event);
        if (watched == ProgressBar1) return progressBarEvent(event);
        return false;
    }();
    return taken || QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate() {
    // 1. The audio library must be version 2.4; start-up goes on regardless.
    if ((seams_.library_version() >> 16) != 0x0204)
        seams_.boxes->systemError(QStringLiteral("初始化错误! "));
    // 2. The default output device at 44100 Hz (or the one chosen in an
    // earlier run, when it is there); without one nothing will play.
    output_device_ = settings_.load().output_device;
    KELVARI_SetOutputDevice(output_device_.toStdString().c_str());
    KELVARI_SetOutputDeviceNotice(&TForm1::MySyncOutputMissing, this);
    audio_started_ = BASS_Init(-1, 44100, 0, nullptr, nullptr) != 0;
    if (!audio_started_) seams_.boxes->plain(QStringLiteral("初始化错误"));
    // 3.-9. The frame buffer (black), the colour cycle, the palette, the
    // universe's stars, the colour-rhythm caps, random mode's first scene and
    // the sine and cosine tables, in that order.
    // On X11 the buffer lives in memory the X server reads from directly.
    shared_frame_ = SharedFrame::create(512, 512);
    vis = shared_frame_ ? std::make_unique<visual::Visualisation>(shared_frame_->store())
                        : std::make_unique<visual::Visualisation>();
    PaintBox2->shareFrame(shared_frame_.get());
    FullScreen->shareFrame(shared_frame_.get());
    // On Wayland the panel's frames go onto a surface of their own; the
    // full screen's are painted the ordinary way.
    wayland_panel_ = WaylandPanel::create();
    PaintBox2->showOnPanel(wayland_panel_.get());
    vis->tiles = Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    // 10. The logo, decoded by the hidden button's click.
    Button1->click();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the window is on screen and the event that showed it has been
    // handled, never again (message boxes and dialogs do not count).
    if (!activated_) {
        activated_ = true;
        shown_at_ = pos();
        QTimer::singleShot(0, this, guarded(&TForm1::FormActivate));
    }
    updateDesktopSound();
}

void TForm1::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateDesktopSound(); // nobody sees the pictures
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimised, or back.
    if (event->type() == QEvent::WindowStateChange) updateDesktopSound();
}

std::function<void()> TForm1::guarded(void (TForm1::*handler)()) {
    return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
}

void TForm1::runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        seams_.boxes->errorReport(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        seams_.boxes->errorReport(QStringLiteral("Unknown error"));
    }
    updateDesktopSound();
    if (state_listener) state_listener();
}

void TForm1::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Timer1.stop();
    Timer2.stop();
    desktop_timer_.stop();
    // The position is taken as the sound stops: the files written after it
    // may take a while on a busy machine, and the sound would go on meanwhile.
    const HeardSession heard = heardSession();
    BASS_Free(); // ends every stream: the sound stops at once
    KELVARI_SetOutputDeviceNotice(nullptr, nullptr);
    keepPlace();
    keepSession(heard);
}

} // namespace kelvari::app
