// The default output device through SDL's audio subsystem, in the engine's
// format. SDL runs the callback on its own audio thread once per device
// period. A device that has gone is not rendered for: SDL goes on asking a
// lost device for blocks at its pace and throws them away, and what the
// streams would hand over there nobody would hear.
#pragma once

#include "output.h"

#include <atomic>
#include <cstdint>

namespace kelvari::audio {

class SdlOutput : public Output {
public:
    // nullptr when SDL's audio cannot start or no device opens.
    static std::unique_ptr<Output> open(RenderFn render);
    ~SdlOutput() override;

    bool lost() const override;
    bool linked() const override { return asked_.load(std::memory_order_relaxed); }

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
    std::atomic<bool> asked_{false}; // the device has asked for a block

    // Over a sound server (`paced_`) SDL's thread calls at the server's cycles, not at
    // the device's even pace: some calls come early, then one a cycle late,
    // while the device plays on evenly. The late ones find more of what was
    // handed over already heard. The pace is the block's length; where it
    // stands is the mean, over the last calls, of how far each came from
    // it. The first calls, which fill the device's buffers at once, are left
    // out. Kept by SDL's audio thread alone.
    struct Pace {
        static constexpr int kCalls = 32;
        static constexpr int kFilling = 4;
        int filling = kFilling;        // calls still to leave out
        std::int64_t start_ns = 0;     // steady clock; 0 before the first call
        std::int64_t frames_since = 0; // handed over since start_ns
        std::int64_t off_ns[kCalls]{}; // each call's moment minus its even one
        std::int64_t off_sum_ns = 0;
        int calls = 0;
        std::int64_t mean_ns() const; // of the last calls' offs
        // How much later than the even pace this call comes, in frames.
        std::int64_t late_frames(std::int64_t now_ns, int frames);
    };
    Pace pace_;
    bool paced_ = false;
};

} // namespace kelvari::audio
