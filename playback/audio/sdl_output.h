// The default output device through SDL's audio subsystem, in the engine's
// format. SDL runs the callback on its own audio thread once per device
// period. A device that has gone is not rendered for: SDL goes on asking a
// lost device for blocks at its pace and throws them away, and what the
// streams would hand over there nobody would hear.
#pragma once

#include "output.h"

#include <cstdint>

namespace kelvari::audio {

class SdlOutput : public Output {
public:
    // nullptr when SDL's audio cannot start or no device opens.
    static std::unique_ptr<Output> open(RenderFn render);
    ~SdlOutput() override;

    bool lost() const override;

private:
    SdlOutput() = default;
    static void callback(void* self, std::uint8_t* stream, int len);

    RenderFn render_;
    std::uint32_t device_ = 0;
    // How long after a callback the block it filled starts to be heard, in
    // frames: SDL plays one period while the next is filled, and a sound
    // server (PulseAudio, PipeWire) keeps about one more, which SDL2 asks it
    // for but cannot report.
    int delay_frames_ = 0;
    bool subsystem_started_ = false;
};

} // namespace kelvari::audio
