// The running audio engine: the output device, the table of open streams, the
// spectrum plans and the thread that delivers end-of-stream reports.
//
// Threads:
//  - callers (the UI thread, the background jobs, a report callback) use the
//    public methods; they change the table of streams under
//    `streams_mutex_` and hand the mix a new list through `mix_table_`;
//  - the output's real-time thread (PipeWire's data thread, or SDL's audio
//    thread) runs mix(), which reads the list it was handed without any
//    lock of the table's, and takes each stream's own lock while it copies
//    that stream's frames (held by others only for copies, never across
//    decoding or I/O);
//  - the report thread sleeps on `end_signal_`, a semaphore that mix() posts
//    without any lock, collects the reports and calls them with no lock held;
//  - the device thread owns the output (`output_`, under `device_mutex_`)
//    and every decision about it, made by one transition function
//    (device_machine.h) at each look: which kind of output to open (native
//    where PipeWire lists a sink, SDL otherwise), the wait for a late link,
//    losses and moves, the rest after two quiet seconds and the wake when a
//    stream is told to play, the failure told to the streams' device syncs
//    and the chosen device's absence told through the device notice, both
//    with no lock held. Each stream goes on from where it was heard;
//  - the device list's own thread (PipeWire's registry) wakes the device
//    thread when a device comes or goes; callers read the list under
//    `devices_mutex_`, which the device thread holds only to swap it.
// Callers never hold `streams_mutex_` across decoding, I/O or joining: a
// stream leaves the table under the lock and is retired after it; its
// decoder thread is never waited for.
#pragma once

#include "audio_library.h"
#include "desktop_capture.h"
#include "device_machine.h"
#include "end_signal.h"
#include "equalizer.h"
#include "fft_analyzer.h"
#include "mix_table.h"
#include "output.h"
#include "picture_equalizer.h"
#include "pipewire_devices.h"
#include "stream.h"

#include <atomic>
#include <chrono>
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
    // nullptr when no output can be opened at all. An output the server has
    // taken but not linked yet is open: its sound starts when the link
    // comes. `output_delay_frames`: how long the device takes to play a
    // block out, when known better than the output's own estimate.
    static std::unique_ptr<Engine> start(std::optional<int> output_delay_frames = {});
    // Closes the device, ends every stream, joins the engine's own threads;
    // a decoder thread held by a read is let go after a moment.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    HSTREAM open_stream(const std::string& path); // 0 on failure
    // A stream over a file already opened (`source`: the window of it that
    // `decoder` plays, when it plays one).
    HSTREAM add_stream(std::unique_ptr<Decoder> decoder, StreamSource source = {});
    // A stream for the next `frames` of the file `handle` plays a window of
    // (0: to its end), which takes over `handle`'s decoder where its window
    // ends; 0 when `handle` plays no window that ends before its file.
    HSTREAM continue_stream(HSTREAM handle, std::int64_t frames);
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
    // What the desktop plays (audio_library.h's KELVARI_RecordDesktop).
    bool desktop_sound_available() const;
    // The server to capture what the desktop plays from, if any.
    std::optional<DesktopServer> desktop_server() const;
    HRECORD record_desktop(SOUNDPROC* proc, void* user);
    bool free_record(HRECORD handle);
    bool notify_on_sound(HRECORD handle);
    std::int64_t silent_ms(HRECORD handle) const;
    // The capture's frames being heard, if `handle` is the capture.
    bool desktop_frames(DWORD handle, int frames, Sample* out) const;
    // Fills `out` with `frames` frames from the stream's audible position, as
    // the equalizer shapes them.
    bool samples(DWORD handle, int frames, Sample* out);
    // A track starts (played from the stop, or taken over from another): a
    // chosen device that came back is used again from here.
    void note_track_start() { track_started_.store(true, std::memory_order_relaxed); }
    // A stream was told to play: a device closed while nothing played is
    // opened again.
    void want_sound();
    // No device is open because nothing has played for a while.
    bool resting() const;
    // The longest the mix has waited for a stream's lock, in ns.
    static std::int64_t longest_lock_wait_ns() { return Stream::longest_lock_wait_ns(); }

    // The sound server's output devices now (none without PipeWire).
    std::vector<OutputDevice> devices() const;
    // Plays on the device of node name `name` from now on ("" for the
    // default), the same for every engine of the process.
    void choose_device(const std::string& name);
    static void set_chosen_device(const std::string& name);
    static std::string chosen_device();
    // Called (proc(0, 0, 0, user)) on the device thread, with no lock held,
    // each time the chosen device is found missing (at the start, or gone
    // while playing) and the default plays instead; likewise kept.
    static void set_device_notice(SYNCPROC* proc, void* user);

    // The gain applied to what the device plays (0..1), the same for every
    // engine of the process, so that it outlives a restart of the engine.
    // The equalizer over the whole mix, kept from one engine to the next.
    static Equalizer& equalizer();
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
    // Whether nothing has played, or been told to, for long enough to close
    // the device.
    bool rest_due() const;
    // Whether a stream is told to play now.
    bool stream_playing() const;
    // What the device thread sees now. Needs `device_mutex_`.
    DeviceView look_locked(bool retry_due);
    // One step of the machine on `view`, an open judged at once after it.
    // Needs `device_mutex_`, held by `lock`.
    void step_locked(const DeviceView& view, std::unique_lock<std::mutex>& lock);
    // Carries out a decision; a failure is told with the lock released.
    // Needs `device_mutex_`, held by `lock`.
    void carry_out(const DeviceDecision& d, std::unique_lock<std::mutex>& lock);
    // Opens an output of `kind` on the chosen device when it is there, else
    // the default. Needs `device_mutex_`.
    bool open_output_locked(OutputKind kind);
    // Whether the device thread must move the sound to another device now.
    // Needs `device_mutex_`.
    bool move_due_locked();
    // Whether the chosen device's absence is to be told now: once each time
    // it is found missing. Needs `device_mutex_`.
    bool missing_news_locked();
    bool has_device(const std::string& name) const;
    static void report_device_missing();
    // Connects to the list of devices again once its server has gone. Needs
    // `device_mutex_`.
    void renew_devices_locked();
    // Closes the output; what it held but did not play is played again.
    // Needs `device_mutex_`.
    void close_output_locked();
    void report_device_failure();
    // Hands the mix the table as it is now. Needs `streams_mutex_`.
    void publish_locked();
    // A handle no stream has. Needs `streams_mutex_`.
    HSTREAM free_handle_locked();

    std::mutex device_mutex_;
    std::condition_variable device_wake_;
    std::unique_ptr<Output> output_;              // guarded by device_mutex_
    OutputKind output_kind_ = OutputKind::Native; // likewise: of `output_`
    Stream::Clock::time_point output_opened_{};   // likewise
    DeviceMachine machine_;                       // likewise
    std::optional<int> fixed_delay_frames_;
    // SDL's period is a 16-bit sample count, and PipeWire's quantum at most
    // 8192 frames: this holds any block either asks for.
    static constexpr std::size_t kMixCapacity = std::size_t(1 << 16) * kChannels;
    std::unique_ptr<Sample[]> scratch_; // the audio thread's
    std::unique_ptr<MixSample[]> mix_;  // likewise: the block being mixed, before its clamp
    // When the device last asked for a block (steady clock, in its own ticks):
    // the last moment it is known to have been playing.
    std::atomic<Stream::Clock::rep> last_mix_{0};
    std::thread device_thread_;
    std::atomic<bool> track_started_{false};
    std::atomic<bool> choice_changed_{false};
    std::atomic<bool> wake_{false}; // a device came or went, or one was chosen
    // When mix() last had a stream playing (steady clock, in its own ticks).
    std::atomic<Stream::Clock::rep> last_playing_{0};
    // A stream was told to play and mix() has not seen it playing yet.
    std::atomic<bool> sound_wanted_{false};
    // Closed while nothing plays; changed by the device thread alone.
    std::atomic<bool> resting_{false};
    bool missing_reported_ = false;        // guarded by device_mutex_: once an absence
    Stream::Clock::time_point last_try_{}; // guarded by device_mutex_

    mutable std::mutex devices_mutex_;
    std::unique_ptr<PipeWireDevices> devices_; // guarded by devices_mutex_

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
    MixTable mix_table_; // published under streams_mutex_, read by mix() alone
    // One count for the whole process: a handle is never given twice, so a
    // late free of a stream of an engine that has gone frees nothing of the
    // next one's.
    static std::atomic<HSTREAM> next_handle_;
    std::atomic<HSYNC> next_sync_{0x10000};

    std::mutex spectrum_mutex_;
    Spectrum spectrum_; // guarded by spectrum_mutex_
    mutable std::mutex pulse_mutex_;
    mutable std::optional<std::chrono::steady_clock::time_point> pulse_checked_;
    mutable bool pulse_answers_ = false; // both guarded by pulse_mutex_
    mutable std::mutex desktop_mutex_;
    std::unique_ptr<DesktopCapture> desktop_; // guarded by desktop_mutex_
    HRECORD desktop_handle_ = 0;              // guarded by desktop_mutex_
    std::mutex picture_mutex_;
    PictureEqualizer picture_equalizer_; // guarded by picture_mutex_

    static std::atomic<float> volume_; // read by mix() once a block
    static std::atomic<ReplayGainMode> replay_gain_;
    static std::mutex chosen_mutex_;
    static std::string chosen_device_; // guarded by chosen_mutex_
    static SYNCPROC* notice_proc_;     // guarded by chosen_mutex_
    static void* notice_user_;         // guarded by chosen_mutex_

    EndSignal end_signal_;
    std::atomic<bool> stopping_{false};
    std::thread report_thread_;
};

} // namespace kelvari::audio
