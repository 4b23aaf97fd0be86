// The pictures of whatever the desktop plays: while the option is on and the
// player idle (nothing to play, stopped at the end of the list, or paused
// and faded), and the window in view, the pictures draw what the desktop's
// default output device plays, frame by frame as for a track. Two seconds
// of silence fade the picture as a pause does; sound brings it back. The
// capture is gone while the player plays, and while the window is hidden or
// minimised.
#include "main_window.h"

#include <QEvent>

namespace kelvari::app {
namespace {

// Silence this long fades the picture.
constexpr DWORD kSilenceMs = 2000;
// A capture that could not start is tried again after this long at most.
constexpr qint64 kRetryMs = 5000;

} // namespace

void TForm1::setDesktopSound(bool on) {
    if (on == desktop_sound_) return;
    desktop_sound_ = on;
    settings_.saveDesktopSound(on);
    desktop_tried_.invalidate();
}

bool TForm1::playerIdle() const {
    // Its own fade runs to its end first; the desktop's own fade does not count.
    return !Timer1.isActive() && (!Timer2.isActive() || desktop_fade_) && !advance_ &&
           (song == 0 || BASS_ChannelIsActive(song) != BASS_ACTIVE_PLAYING);
}

void TForm1::updateDesktopSound() {
    const bool in_view = (isVisible() && !isMinimized()) || fullScreen();
    const bool wanted =
        !destroyed_ && playlist_loaded_ && desktop_sound_ && in_view && playerIdle();
    if (!wanted) {
        if (!desktop_) return;
        desktop_timer_.stop();
        KELVARI_RecordFree(desktop_);
        desktop_ = 0;
        return;
    }
    if (desktop_) return;
    if (desktop_tried_.isValid() && desktop_tried_.elapsed() < kRetryMs) return;
    if (!KELVARI_DesktopSoundAvailable()) return;
    desktop_ = KELVARI_RecordDesktop(&TForm1::MySyncDesktopSound, this);
    if (!desktop_) {
        desktop_tried_.start();
        return;
    }
    desktop_tried_.invalidate();
    // Its frames start with the first sound.
    KELVARI_RecordNotifyOnSound(desktop_);
}

void TForm1::MySyncDesktopSound(void* user) {
    auto* form = static_cast<TForm1*>(user);
    QMetaObject::invokeMethod(
        form, [form] { form->runGuarded([form] { form->DesktopSoundCame(); }); },
        Qt::QueuedConnection);
}

void TForm1::DesktopSoundCame() {
    if (!desktop_ || desktop_timer_.isActive()) return;
    // The picture comes back from where its fade had taken it.
    if (desktop_fade_) Timer2.stop();
    desktop_fade_ = false;
    desktop_timer_.start();
}

void TForm1::DesktopTimerTimer() {
    if (!desktop_) return desktop_timer_.stop();
    if (KELVARI_RecordSilentMs(desktop_) >= kSilenceMs) {
        // Silent: the picture fades as at a pause, and nothing is drawn at
        // the frames' pace until the sound comes back.
        desktop_timer_.stop();
        time_count = 200;
        desktop_fade_ = true;
        Timer2.start();
        KELVARI_RecordNotifyOnSound(desktop_);
        return;
    }
    drawFrame(desktop_);
}

} // namespace kelvari::app
