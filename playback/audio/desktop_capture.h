// What the desktop plays, for the pictures while the player is idle: a
// capture of the default output device's monitor through a native PipeWire
// stream ("stream.capture.sink", no target, so it follows the default as it
// changes). The node is passive: it never keeps a suspended device awake, so
// while nothing plays anywhere no cycle runs and nothing wakes.
//
// It never records a microphone. Whatever it is linked to is checked against
// the server's registry as each link comes: only a sink's monitor ports
// count, and while any other link is there nothing captured is kept. A link
// to anything else (a session manager falling back to the default input when
// its target is missing) is undone at once.
//
// Threads: the server's real-time thread runs process() once a cycle and
// only writes the ring (never waits); the connection's thread loop handles
// the registry and the stream's states; a thread of its own calls `on_sound`
// when sound comes after the reader asked to be told (notify_on_sound()).
// Any thread reads. Destroying it ends all three.
#pragma once

#include "capture_ring.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kelvari::audio {

class DesktopCapture {
public:
    // nullptr when no PipeWire server answers.
    static std::unique_ptr<DesktopCapture> open(std::function<void()> on_sound);
    ~DesktopCapture();
    DesktopCapture(const DesktopCapture&) = delete;
    DesktopCapture& operator=(const DesktopCapture&) = delete;

    // `frames` frames from what is being heard now; silence where none is held.
    void capture(std::int64_t frames, Sample* out) const;
    // Nanoseconds (steady clock) since the last block that was not silent;
    // very large before any.
    std::int64_t silent_ns() const;
    // `on_sound` runs once, on the capture's own thread, when the next block
    // with sound comes.
    void notify_on_sound();
    // What its links come from, as "node name:port name" joined by spaces
    // (those it keeps: a sink's monitor ports); "" while not linked.
    std::string linked_to() const;
    // Links it refused (not from a sink's monitor) since it was opened.
    int refused_links() const { return refused_.load(); }

private:
    struct Connection; // PipeWire's objects, its registry's view, its listeners
    DesktopCapture();
    void process();
    void notifier();
    void check_links();

    std::function<void()> on_sound_;
    CaptureRing ring_;
    std::atomic<bool> accepting_{false}; // every link is from a sink's monitor
    std::atomic<std::int64_t> last_sound_ns_{0};
    std::atomic<bool> wake_wanted_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> refused_{0};
    std::atomic<std::uint32_t> woken_{0};
    std::unique_ptr<Connection> connection_;
    std::thread notifier_;
};

} // namespace kelvari::audio
