// The default output device through a native PipeWire stream, which knows
// which sample is being heard: at every cycle the server tells how much it
// and the device still hold before the block asked for (pw_stream_get_time_n:
// its delay, what waits in the stream and in its resampler), so the
// position, the pictures and the time label follow the sound exactly.
//
// Opening waits only for the server itself to take the stream. Its link to
// a device is the session manager's, which may come late (at login, on a
// loaded machine, while a Bluetooth sink resumes): until then the output is
// open and not linked, and its sound starts when the link comes.
//
// Threads: PipeWire's data thread runs on_process once a cycle (the stream
// is real-time: nothing there blocks, allocates or takes a lock that another
// thread holds for long); the stream's own thread loop handles its events,
// which only set `lost_`; the engine's threads open, ask lost() and destroy.
// Without a device named, the stream has no target: it follows the
// desktop's default device.
#pragma once

#include "output.h"

#include <atomic>
#include <memory>
#include <string>

struct pw_thread_loop;
struct pw_stream;

namespace kelvari::audio {

class PipeWireOutput : public Output {
public:
    // nullptr when no PipeWire server answers, or it refuses the stream.
    // `device`: the sink to play on (its node name), "" for the default.
    static std::unique_ptr<Output> open(RenderFn render, const std::string& device);
    ~PipeWireOutput() override;

    bool lost() const override;
    bool linked() const override;
    std::string device() const override { return device_; }

private:
    struct LoopStopper {
        void operator()(pw_thread_loop* loop) const;
    };
    struct StreamDestroyer {
        void operator()(pw_stream* stream) const;
    };
    struct Events; // PipeWire's callbacks, which reach the members below

    PipeWireOutput();
    void process();
    void state_changed(int state);

    RenderFn render_;
    std::string device_;
    std::unique_ptr<pw_thread_loop, LoopStopper> loop_;
    std::unique_ptr<pw_stream, StreamDestroyer> stream_; // destroyed first
    // The same stream for the data thread: set before the loop starts, and
    // valid until its destruction returns, after which no cycle runs.
    pw_stream* live_stream_ = nullptr;
    std::unique_ptr<Events> events_;
    std::atomic<int> state_{0}; // the stream's pw_stream_state
    std::atomic<bool> lost_{false};
};

} // namespace kelvari::audio
