// The running audio engine: the output device, the table of open streams, the
// spectrum plans and the thread that delivers end-of-stream reports.
//
// Threads:
//  - callers (the UI thread, or a report callback) use the public methods;
//  - the output's real-time thread (PipeWire's data thread, or SDL's audio
//    thread) runs mix(), which holds `streams_mutex_` while it goes
//    over the table and each stream's own lock while it copies that stream's
//    frames. Lock order: `streams_mutex_`, then a stream's lock;
//  - the report thread sleeps on `end_signal_`, a semaphore that mix() posts
//    without any lock, collects the reports and calls them with no lock held;
//  - the device thread looks at the output a few times a second and, when it
//    has gone, replaces it with the default device of the moment, holding
//    `device_mutex_` (which guards `output_`) meanwhile. Each stream goes on
//    from where it was heard. While no device opens, it tries again every
//    second, and reports the failure once to the streams' device syncs, with
//    no lock held.
// Callers never hold `streams_mutex_` across decoding, I/O or joining: a
// stream leaves the table under the lock and is retired after it; its
// decoder thread is never waited for.
#pragma once

#include "audio_library.h"
#include "end_signal.h"
#include "fft_analyzer.h"
#include "output.h"
#include "stream.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvari::audio {

class Engine {
public:
    // nullptr when no output device can be opened. `output_delay_frames`: how
    // long the device takes to play a block out, when known better than the
    // output's own estimate.
    static std::unique_ptr<Engine> start(std::optional<int> output_delay_frames = {});
    // Closes the device, ends every stream, joins the engine's own threads;
    // a decoder thread held by a read is let go after a moment.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    HSTREAM open_stream(const std::string& path); // 0 on failure
    // A stream over a file already opened.
    HSTREAM add_stream(std::unique_ptr<Decoder> decoder);
    bool free_stream(HSTREAM handle);
    // `next` (not yet played) starts decoding ahead, and plays from the very
    // frame after `handle`'s last one; `next` 0 unlinks what was queued.
    bool set_next(HSTREAM handle, HSTREAM next);
    std::shared_ptr<Stream> find(DWORD handle) const;
    HSYNC add_end_sync(DWORD handle, SYNCPROC* proc, void* user);
    // Registers `proc` to run when the output device has gone and no other
    // could be opened in its place.
    HSYNC add_device_sync(DWORD handle, SYNCPROC* proc, void* user);
    // Fills `out` with the spectrum of `size` frames at the stream's audible position.
    bool spectrum(DWORD handle, int size, float* out);

    // The gain applied to what the device plays (0..1), the same for every
    // engine of the process, so that it outlives a restart of the engine.
    static void set_volume(float gain) { volume_.store(gain, std::memory_order_relaxed); }
    static float volume() { return volume_.load(std::memory_order_relaxed); }
    // Loudness levelling by the files' ReplayGain information; likewise kept.
    static void set_replay_gain(ReplayGainMode mode) {
        replay_gain_.store(mode, std::memory_order_relaxed);
    }
    static ReplayGainMode replay_gain() { return replay_gain_.load(std::memory_order_relaxed); }

private:
    Engine();
    // The output's callback: `frames` frames, heard after `delay_frames` more.
    void mix(Sample* block, int frames, int delay_frames);
    void report_loop();
    void device_loop();
    // Opens the default device; sets the delay. Needs `device_mutex_`.
    bool open_output_locked();
    // Replaces a lost device, or tries again to open one. Needs `device_mutex_`.
    // False when none opens.
    bool replace_output_locked();
    void report_device_failure();

    std::mutex device_mutex_;
    std::condition_variable device_wake_;
    std::unique_ptr<Output> output_; // guarded by device_mutex_
    std::optional<int> fixed_delay_frames_;
    std::vector<Sample> scratch_; // the audio thread's, sized when the device opens
    std::vector<MixSample> mix_;  // likewise: the block being mixed, before its clamp
    // When the device last asked for a block (steady clock, in its own ticks):
    // the last moment it is known to have been playing.
    std::atomic<Stream::Clock::rep> last_mix_{0};
    std::thread device_thread_;

    struct DeviceSync {
        HSTREAM handle;
        HSYNC sync;
        SYNCPROC* proc;
        void* user;
    };
    std::mutex device_syncs_mutex_;
    std::vector<DeviceSync> device_syncs_; // guarded by device_syncs_mutex_

    mutable std::mutex streams_mutex_;
    std::map<HSTREAM, std::shared_ptr<Stream>> streams_; // guarded by streams_mutex_
    HSTREAM next_handle_ = 0x10000;                      // guarded by streams_mutex_
    std::atomic<HSYNC> next_sync_{0x10000};

    std::mutex spectrum_mutex_;
    Spectrum spectrum_; // guarded by spectrum_mutex_

    static std::atomic<float> volume_; // read by mix() once a block
    static std::atomic<ReplayGainMode> replay_gain_;

    EndSignal end_signal_;
    std::atomic<bool> stopping_{false};
    std::thread report_thread_;
};

} // namespace kelvari::audio
