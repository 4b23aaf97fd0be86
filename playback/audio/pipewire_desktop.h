// What the desktop plays, from PipeWire: a capture of the default sink's
// monitor through a native stream ("stream.capture.sink", no target, so it
// follows the default as it changes). The node is passive: it never keeps a
// suspended device awake, so while nothing plays anywhere no cycle runs and
// nothing wakes.
//
// It never records a microphone. Whatever it is linked to is checked against
// the server's registry as each link comes: only a sink's monitor ports
// count, and while any other link is there nothing captured is kept. A link
// to anything else (a session manager falling back to the default input when
// its target is missing) is undone at once.
//
// Threads: the server's real-time thread runs process() once a cycle; the
// connection's thread loop handles the registry and the stream's states.
#pragma once

#include "desktop_capture.h"

#include <memory>

namespace kelvari::audio {

class PipeWireDesktop : public DesktopCapture {
public:
    // nullptr when no PipeWire server answers.
    static std::unique_ptr<DesktopCapture> open();
    ~PipeWireDesktop() override;
    std::string linked_to() const override;

private:
    struct Connection; // PipeWire's objects, its registry's view, its listeners
    PipeWireDesktop();
    void process();
    void check_links();

    std::atomic<bool> accepting_{false}; // every link is from a sink's monitor
    std::unique_ptr<Connection> connection_;
};

} // namespace kelvari::audio
