// The engine's side of what the desktop plays: one capture at a time, under
// a handle of the streams' kind, so that the pictures ask for its data as
// they ask a track's.
#include "engine.h"

#include "pulse_desktop.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kelvari::audio {

std::optional<DesktopServer> Engine::desktop_server() const {
    // A driver named for SDL means no sound server, as for the output,
    // unless it names one.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool any = !driver;
    if (any || std::strcmp(driver, "pipewire") == 0) {
        std::lock_guard lock(devices_mutex_);
        if (devices_ && devices_->connected() && devices_->any()) return DesktopServer::PipeWire;
    }
    if (!any && std::strcmp(driver, "pulseaudio") != 0) return std::nullopt;
    // PulseAudio, or PipeWire with no sink beside it (where it runs only for
    // screen sharing): asked again after a while, not at every look.
    std::lock_guard lock(pulse_mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!pulse_checked_ || now - *pulse_checked_ > std::chrono::seconds(5)) {
        pulse_answers_ = PulseDesktop::server_answers();
        pulse_checked_ = now;
    }
    if (pulse_answers_) return DesktopServer::PulseAudio;
    return std::nullopt;
}

bool Engine::desktop_sound_available() const {
    return desktop_server().has_value();
}

HRECORD Engine::record_desktop(SOUNDPROC* proc, void* user) {
    const auto server = desktop_server();
    if (!server) return 0;
    auto capture = DesktopCapture::open(*server, [proc, user] {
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
