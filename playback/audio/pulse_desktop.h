// What the desktop plays, from PulseAudio: a record stream on the default
// sink's monitor source, moved to the new default's monitor when the
// default sink changes. It never keeps a suspended sink awake (the stream
// does not inhibit auto-suspend), and it never records a microphone: the
// source it is on is looked up each time it is connected or moved, and
// until that source is known to be a sink's monitor nothing is kept; on any
// other source it is moved back at once.
//
// Threads: PulseAudio's threaded main loop runs every callback, the reads
// among them; nothing there waits on another thread.
#pragma once

#include "desktop_capture.h"

#include <memory>
#include <mutex>
#include <string>

namespace kelvari::audio {

class PulseDesktop : public DesktopCapture {
public:
    // nullptr when no PulseAudio server answers.
    static std::unique_ptr<DesktopCapture> open();
    // Whether a PulseAudio server answers now (a short connection).
    static bool server_answers();
    ~PulseDesktop() override;
    std::string linked_to() const override;

private:
    struct Connection; // PulseAudio's objects
    PulseDesktop();
    void on_read(std::size_t bytes);
    void check_source();
    void follow_default();

    std::atomic<bool> accepting_{false}; // on a sink's monitor source
    mutable std::mutex mutex_;
    std::string source_; // the monitor it records, guarded by mutex_
    std::unique_ptr<Connection> connection_;
};

} // namespace kelvari::audio
