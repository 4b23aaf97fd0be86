// The default output device, opened through SDL's audio subsystem in the
// engine's format. SDL runs `render` on its own audio thread once per device
// period; render must fill the whole block without blocking for long,
// allocating or touching files. A device that has gone is not rendered for:
// SDL goes on asking a lost device for blocks at its pace and throws them
// away, and what the streams would hand over there nobody would hear.
#pragma once

#include "output_format.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvari::audio {

class Output {
public:
    using RenderFn = std::function<void(Sample* block, int frames)>;

    // nullptr when SDL's audio cannot start or no device opens.
    static std::unique_ptr<Output> open(RenderFn render);
    ~Output(); // stops the device; render is not called after this returns
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    int period_frames() const { return period_frames_; }
    // How long after a callback the block it filled starts to be heard, in
    // frames: SDL plays one period while the next is filled, and a sound
    // server (PulseAudio, PipeWire) keeps about one more, which SDL2 asks it
    // for but cannot report.
    int delay_frames() const { return delay_frames_; }
    // The device has gone (unplugged, or its sound server went away): it
    // plays nothing more and has to be replaced.
    bool lost() const;
    // Frees what SDL keeps for the calling thread (its last error message);
    // a thread of ours that opened outputs calls it before it ends.
    static void release_thread_state();

private:
    Output() = default;
    static void callback(void* self, std::uint8_t* stream, int len);

    RenderFn render_;
    std::uint32_t device_ = 0;
    int period_frames_ = 0;
    int delay_frames_ = 0;
    bool subsystem_started_ = false;
};

} // namespace kelvari::audio
