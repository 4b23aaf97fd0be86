// What the desktop plays, for the pictures while the player is idle: a
// capture of the default output device's monitor, from PipeWire
// (pipewire_desktop.h) or from PulseAudio (pulse_desktop.h). Each keeps the
// frames that come in a ring with when each block passed the sink, so the
// pictures take what is being heard; neither ever records a microphone nor
// keeps a suspended device awake.
//
// Threads: the server's thread hands each block to deliver(), which never
// waits; a thread of the capture's own calls `on_sound` when sound comes
// after the reader asked to be told (notify_on_sound()); any thread reads.
// Destroying it ends them all.
#pragma once

#include "capture_ring.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kelvari::audio {

enum class DesktopServer { PipeWire, PulseAudio };

class DesktopCapture {
public:
    // nullptr when the server does not answer.
    static std::unique_ptr<DesktopCapture> open(DesktopServer server,
                                                std::function<void()> on_sound);
    virtual ~DesktopCapture();
    DesktopCapture(const DesktopCapture&) = delete;
    DesktopCapture& operator=(const DesktopCapture&) = delete;

    // `frames` frames from what is being heard now: where those have not all
    // come yet, the last frames that have; silence where none is held.
    void capture(std::int64_t frames, Sample* out) const;
    // Nanoseconds (steady clock) since the last block that was not silent;
    // very large before any.
    std::int64_t silent_ns() const;
    // `on_sound` runs once, on the capture's own thread, when the next block
    // with sound comes.
    void notify_on_sound();
    // Where it captures from: PipeWire's "node name:port name" of each link,
    // PulseAudio's source name; "" while it takes nothing.
    virtual std::string linked_to() const = 0;
    // Sources it refused (not a sink's monitor) since it was opened.
    int refused_links() const { return refused_.load(); }

protected:
    DesktopCapture();
    // The server's thread: `frames` frames, the first of them passed the
    // sink at `heard_ns` (steady clock).
    void deliver(const Sample* samples, std::int64_t frames, std::int64_t heard_ns);
    static std::int64_t steady_ns();
    std::atomic<int> refused_{0};

private:
    void notifier();

    std::function<void()> on_sound_;
    CaptureRing ring_;
    std::atomic<std::int64_t> last_sound_ns_{0};
    std::atomic<bool> wake_wanted_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> woken_{0};
    std::thread notifier_;
};

} // namespace kelvari::audio
