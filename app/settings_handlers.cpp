// The settings the player comes back with: the volume, the ReplayGain mode,
// the picture, the three play modes and the window's place, read from the
// settings file before the window first shows and written the moment they
// change.
#include "main_window.h"

#include "volume.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>

namespace kelvari::app {
namespace {

// A window being dragged moves many times a second; its place is written
// once it has stood still this long.
constexpr int kPlaceSettleMs = 400;

} // namespace

std::array<QRadioButton*, kScenes> TForm1::sceneButtons() const {
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton6, RadioButton4, RadioButton5};
}

void TForm1::applySettings() {
    const PlayerSettings settings = settings_.load();
    volume_ = settings.volume;
    replay_gain_ = settings.replay_gain;
    BASS_SetVolume(playback::VolumeGain(volume_));
    KELVARI_SetReplayGain(replay_gain_);
    // Heard from the first track on.
    loadEqualizer(settings);
    sceneButtons()[std::size_t(settings.scene)]->setChecked(true);
    CheckBox3->setChecked(settings.repeat_all);
    CheckBox1->setChecked(settings.repeat_one);
    CheckBox2->setChecked(settings.shuffle);
    resume_ = settings.resume;
    start_paused_ = settings.start_paused;
    desktop_sound_ = settings.desktop_sound;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    // A place on a screen that is no longer there is left to the desktop.
    if (settings.position && ReachableOnScreens(*settings.position, size(), screens))
        move(*settings.position);

    // From here on, what the person changes is kept.
    for (int i = 0; i < kScenes; ++i)
        connect(sceneButtons()[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) settings_.saveScene(i);
        });
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        connect(box, &QCheckBox::toggled, this, [this] {
            settings_.savePlayModes(CheckBox3->isChecked(), CheckBox1->isChecked(),
                                    CheckBox2->isChecked());
        });
    place_timer_.setSingleShot(true);
    place_timer_.setInterval(kPlaceSettleMs);
    connect(&place_timer_, &QTimer::timeout, this, [this] { settings_.savePosition(pos()); });
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only where the person (or the desktop, later) moves a window on screen:
    // not where it first appears.
    if (!isVisible() || !shown_at_) return;
    if (pos() == *shown_at_ && !place_timer_.isActive()) return;
    shown_at_ = pos();
    place_timer_.start();
}

void TForm1::keepPlace() {
    if (!place_timer_.isActive()) return;
    place_timer_.stop();
    settings_.savePosition(pos());
}

} // namespace kelvari::app
