/*
 * Keeps the most recent desktop sound in a ring and wakes a separate thread when sound returns
 * after a request. The server's thread enters through deliver(), which stores the block and at
 * most bumps a counter; the notifier thread sleeps on that counter and runs the callback, so its
 * work never holds up the server.
 */
#include "desktop_capture.h"

#include "pipewire_desktop.h"
#include "pulse_desktop.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace kelvari::audio {
namespace {

// A second and a half of sound: far more than a picture looks back.
constexpr std::int64_t kRingFrames = 1 << 16;
// A block whose every sample is within this of zero is silence (dither).
constexpr int kSilence = 8;

} // namespace

std::unique_ptr<DesktopCapture> DesktopCapture::open(DesktopServer server,
                                                     std::function<void()> on_sound) {
    std::unique_ptr<DesktopCapture> capture =
        server == DesktopServer::PipeWire ? PipeWireDesktop::open() : PulseDesktop::open();
    if (!capture) return nullptr;
    // Set before the thread starts, so notifier() can read it without a lock.
    capture->on_sound_ = std::move(on_sound);
    capture->notifier_ = std::thread([me = capture.get()] { me->notifier(); });
    return capture;
}

DesktopCapture::DesktopCapture() : ring_(kRingFrames) {}

DesktopCapture::~DesktopCapture() {
    if (!notifier_.joinable()) return;
    // The flag goes up before the count, so a notifier woken by the new count finds it set.
    stopping_ = true;
    woken_.fetch_add(1);
    woken_.notify_one();
    notifier_.join();
}

std::int64_t DesktopCapture::steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DesktopCapture::deliver(const Sample* samples, std::int64_t frames, std::int64_t heard_ns) {
    ring_.write(samples, frames, heard_ns);
    bool sound = false;
    // Stops at the first loud sample: 8 or -8 still passes as silence, 9 does not.
    for (std::int64_t i = 0; i < frames * kChannels && !sound; ++i)
        sound = std::abs(int(samples[i])) > kSilence;
    if (!sound) return;
    last_sound_ns_.store(steady_ns(), std::memory_order_relaxed);
    // The exchange takes the request back, so one request gives one wake however many loud blocks
    // follow.
    if (wake_wanted_.exchange(false, std::memory_order_relaxed)) {
        woken_.fetch_add(1, std::memory_order_release);
        woken_.notify_one();
    }
}

void DesktopCapture::notifier() {
    for (;;) {
        const std::uint32_t seen = woken_.load(std::memory_order_acquire);
        if (stopping_) return;
        woken_.wait(seen, std::memory_order_acquire);
        if (stopping_) return;
        if (on_sound_) on_sound_();
    }
}

void DesktopCapture::capture(std::int64_t frames, Sample* out) const {
    // With 1000 frames written and 2048 wanted, first is at most -1048, and peek() leaves the
    // frames before 0 silent.
    const std::int64_t first =
        std::min(ring_.heard_index(steady_ns()), ring_.write_index() - frames);
    ring_.peek(first, frames, out);
}

std::int64_t DesktopCapture::silent_ns() const {
    const std::int64_t last = last_sound_ns_.load(std::memory_order_relaxed);
    return last == 0 ? INT64_MAX : steady_ns() - last;
}

void DesktopCapture::notify_on_sound() {
    wake_wanted_.store(true, std::memory_order_relaxed);
}

} // namespace kelvari::audio
