// Where the mix is heard: a native PipeWire stream, or SDL's audio subsystem
// (PulseAudio, ALSA, and SDL's named driver whenever SDL_AUDIODRIVER is set,
// as the tests' disk and dummy drivers are). Which one is the device
// thread's choice (device_machine.h). Either runs `render` on its own
// real-time thread once per period; render must fill the whole block
// without blocking, allocating or touching files.
#pragma once

#include "device_machine.h"
#include "output_format.h"

#include <functional>
#include <memory>
#include <string>

namespace kelvari::audio {

class Output {
public:
    // Fills `block` with `frames` frames, which start to be heard
    // `delay_frames` frames after this call: what the device and the sound
    // server hold before them.
    using RenderFn = std::function<void(Sample* block, int frames, int delay_frames)>;

    // nullptr when no output of that kind opens. `device`: a PipeWire sink's
    // node name to play on, "" for the desktop's default (SDL plays on the
    // default only).
    static std::unique_ptr<Output> open(OutputKind kind, RenderFn render,
                                        const std::string& device = {});
    // Stops the device; render is not called after this returns.
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The device has gone (unplugged, or its sound server went away): it
    // plays nothing more and has to be replaced.
    virtual bool lost() const = 0;
    // Its device asks for blocks: the server has linked it (or, for SDL,
    // which says nothing of links, it has asked for one).
    virtual bool linked() const = 0;
    // The device it was opened on: a sink's node name, "" for the default.
    virtual std::string device() const { return {}; }
    // Frees what the outputs keep for the calling thread; a thread of ours
    // that opened outputs calls it before it ends.
    static void release_thread_state();

protected:
    Output() = default;
};

} // namespace kelvari::audio
