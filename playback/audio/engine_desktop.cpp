// The engine's side of what the desktop plays: one capture at a time, under
// a handle of the streams' kind, so that the pictures ask for its data as
// they ask a track's.
#include "engine.h"

#include <cstdlib>
#include <cstring>

namespace kelvari::audio {

bool Engine::desktop_sound_available() const {
    // A driver named for SDL means no sound server, as for the output.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER");
        driver && std::strcmp(driver, "pipewire") != 0)
        return false;
    std::lock_guard lock(devices_mutex_);
    return devices_ && devices_->connected();
}

HRECORD Engine::record_desktop(SOUNDPROC* proc, void* user) {
    if (!desktop_sound_available()) return 0;
    auto capture = DesktopCapture::open([proc, user] {
        if (proc) proc(user);
    });
    if (!capture) return 0;
    HRECORD handle = 0;
    {
        std::lock_guard lock(streams_mutex_);
        handle = free_handle_locked();
    }
    std::unique_ptr<DesktopCapture> before;
    {
        std::lock_guard lock(desktop_mutex_);
        before = std::move(desktop_);
        desktop_ = std::move(capture);
        desktop_handle_ = handle;
    }
    return handle; // one that was running goes here, outside the lock
}

bool Engine::free_record(HRECORD handle) {
    std::unique_ptr<DesktopCapture> ended;
    {
        std::lock_guard lock(desktop_mutex_);
        if (handle == 0 || handle != desktop_handle_) return false;
        ended = std::move(desktop_);
        desktop_handle_ = 0;
    }
    return true; // ended here, outside the lock: its threads are joined
}

bool Engine::notify_on_sound(HRECORD handle) {
    std::lock_guard lock(desktop_mutex_);
    if (handle == 0 || handle != desktop_handle_) return false;
    desktop_->notify_on_sound();
    return true;
}

std::int64_t Engine::silent_ms(HRECORD handle) const {
    std::lock_guard lock(desktop_mutex_);
    if (handle == 0 || handle != desktop_handle_) return -1;
    return desktop_->silent_ns() / 1'000'000;
}

bool Engine::desktop_frames(DWORD handle, int frames, Sample* out) const {
    std::lock_guard lock(desktop_mutex_);
    if (handle == 0 || handle != desktop_handle_) return false;
    desktop_->capture(frames, out);
    return true;
}

} // namespace kelvari::audio
