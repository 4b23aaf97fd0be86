// One open stream: its decoder, the ring of decoded frames, its playing state
// and its end-of-stream registrations.
//
// Threads and what they touch:
//  - the UI thread (any caller of the audio library) plays, pauses, seeks,
//    reads the position and captures data;
//  - the stream's decoder thread, started at the first play, decodes about a
//    second ahead into the ring and sleeps while the ring is full. It holds
//    the stream itself and is never joined: a stream that is freed tells it
//    to stop and lets it go, so that nobody waits for a read that does not
//    return (storage that stopped answering); the thread ends, and the last
//    holder destroys the stream, when the read comes back;
//  - the device callback (render) takes frames from the ring and notices the
//    end; it never blocks on anything but `mutex_`, which every other holder
//    keeps only for copies and flag changes, never across decoding or I/O;
//  - the engine's report thread takes pending end reports.
// Everything below `mutex_` is guarded by it. The decoder itself belongs to
// the decoder thread once that runs.
//
// The tracks of an album kept in one file are streams over windows of it,
// and the next one can continue the one before: when the decoder thread of
// the one before has decoded its window to the end (and waits, touching the
// decoder no more), the decoder moves, under the one before's lock, out of
// it, and is then handed to the next under the next's lock, with no lock
// held across both; whichever of the two threads sees the end and the
// continuation together moves it. From then on it is the next one's, and
// the one before opens the file anew should it be sought back.
//
// A stream may have a follower: the next track, decoding ahead but silent,
// which the device callback starts in the very block where this stream's
// last frame is handed over, so the two join without a gap. The follower
// stays linked after that so that a capture reaching past this stream's end
// goes on into the follower's first frames. Two streams' locks are never
// held together.
#pragma once

#include "audio_library.h"
#include "decoder.h"
#include "frame_ring.h"
#include "mix_block.h"
#include "replay_gain.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvari::audio {

// How loud the streams are mixed: by which ReplayGain value, at which volume.
struct MixLevel {
    ReplayGainMode mode = ReplayGainMode::Off;
    float volume = 1.0f;
};

struct EndReport {
    SYNCPROC* proc;
    HSYNC sync;
    DWORD channel;
    void* user;
};

// Where a stream over a window of a file (a track of an album in one file)
// finds its frames again, should it have to open the file itself.
struct StreamSource {
    std::string path;
    std::int64_t first = 0; // the window, in the file's output frames
    std::int64_t end = -1;  // -1: the file's end
};

class Stream : public std::enable_shared_from_this<Stream> {
public:
    using Clock = std::chrono::steady_clock;

    // Made by std::make_shared: its decoder thread holds it. `source`: the
    // window of its file that `decoder` plays, when it plays a window.
    Stream(HSTREAM handle, std::unique_ptr<Decoder> decoder, StreamSource source = {});
    // The next track of the album `before` plays, `frames` long (0: to the
    // file's end): its decoder is `before`'s, taken over where `before`'s
    // decoding ends, so that nothing is opened or sought at the boundary.
    // Until then it has none (it opens its own if `before` goes first, or
    // if it is sought).
    Stream(HSTREAM handle, const Stream& before, std::int64_t frames);
    // Whether a stream can be made to continue this one: it plays a window
    // that ends before its file does.
    bool continuable() const;
    // `next` (made by the constructor above) takes over this stream's
    // decoder where its decoding ends.
    void continue_into(const std::shared_ptr<Stream>& next);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    HSTREAM handle() const { return handle_; }
    std::int64_t length_frames() const { return length_frames_; }

    // Starts decoding ahead without playing, for a stream that will follow
    // another (set_follower).
    void prepare();
    bool play();
    bool pause();
    DWORD activity() const;
    // Heard to its end (activity() says stopped both before and after).
    bool ended() const;
    // The frame being heard now.
    std::int64_t position_frames() const;
    // The frame that was being heard at `when`, by the same account.
    std::int64_t position_frames_at(Clock::time_point when) const;
    // Frames handed to the device so far (heard or not): the ring's reader.
    std::int64_t handed_frames() const;
    bool set_position(std::int64_t frame);
    void add_end_sync(HSYNC sync, SYNCPROC* proc, void* user);

    // `frames` frames starting at the audible position; silence where none is held.
    void capture(std::int64_t frames, Sample* out) const;
    // `frames` frames from `first` on (as position_frames() counts), the
    // follower's after this one's last, as heard.
    void capture_at(std::int64_t first, std::int64_t frames, Sample* out) const;

    // `next` starts in the device block where this stream runs out (nullptr:
    // none). Callers hold the engine's table lock, as render's caller does.
    void set_follower(std::shared_ptr<Stream> next);
    // Unlinks `next` if it is the follower and has not started yet.
    void forget_follower(const Stream* next);
    // This stream has run out and its follower has started.
    bool handed_over() const;

    struct Rendered {
        bool playing = false;   // playing, whether or not it had frames to give
        bool ended = false;     // heard to its end, with reports waiting
        Stream* join = nullptr; // the follower, to start in this block...
        int join_offset = 0;    // ...at this frame of it
    };
    // Device callback: adds this stream's next `frames` frames to `mix`, using
    // `scratch` (room for `frames` frames), at the ReplayGain `mode`'s level.
    // `delay_frames`: what the device holds before a block handed over now,
    // that is, how long after this call the block's first frame is heard.
    // `may_join`: the caller can start a follower in this block.
    Rendered render(MixSample* mix, Sample* scratch, int frames, Clock::time_point now,
                    int delay_frames, const MixLevel& level, bool may_join);
    // Device callback, for the follower of a stream that ran out `offset`
    // frames into this block: starts playing, filling the block from there.
    // A follower shorter than the rest of the block hands over to its own.
    Rendered start_joined(MixSample* mix, Sample* scratch, int frames, int offset,
                          Clock::time_point now, int delay_frames, const MixLevel& level,
                          bool may_join);

    // The stream has been freed: it reports nothing from now on, and its
    // decoder thread stops when it next looks, without anybody waiting.
    void retire();

    // Hands `decoder` (at the end of the window before) to this stream,
    // which goes on decoding from there: false, leaving it, when this
    // stream waits for none (it was freed, sought, or opened its own).
    bool take_decoder(std::unique_ptr<Decoder>& decoder);
    // The stream before goes without handing its decoder over: this one
    // opens its own.
    void stop_awaiting();

    // The longest the device callback has waited for a stream's lock, in ns.
    static std::int64_t longest_lock_wait_ns();

    // Decoder threads of freed streams that have not ended yet.
    static int decoders_let_go();
    // Waits until none is left, until `deadline` at the latest: true when none is.
    static bool wait_for_decoders(Clock::time_point deadline);

    // Report thread: moves the reports of an end heard since the last call.
    void take_end_reports(std::vector<EndReport>& out);

private:
    enum class State { Stopped, Playing, Paused, Ended };

    // The device callback's hold of `mutex_`, its wait counted when it has one.
    std::unique_lock<std::mutex> lock_for_mix() const;
    // Starts the decoder thread once. Needs `mutex_`.
    void start_decoder_locked();
    void decode_loop();
    // Takes up to `frames` frames into `mix` + `offset` frames; anchors the
    // position to them. Returns how many.
    std::int64_t take_locked(MixSample* mix, Sample* scratch, int frames, int offset,
                             Clock::time_point now, int delay_frames, const MixLevel& level);
    Rendered render_from_locked(MixSample* mix, Sample* scratch, int frames, int offset,
                                Clock::time_point now, int delay_frames, const MixLevel& level,
                                bool may_join);
    // After a take: the stream's end, once it has been heard.
    bool end_heard_locked(int frames, Clock::time_point now);
    void peek(std::int64_t first, std::int64_t frames, Sample* out) const;
    std::int64_t audible_locked(Clock::time_point now) const;
    // Frames handed to the device and not yet heard at `now`.
    std::int64_t unheard_locked(Clock::time_point now) const;
    void seek_locked(std::int64_t frame);

    // Opens the window of `source_` afresh (unlocked: it reads the file).
    std::unique_ptr<Decoder> reopen() const;

    const HSTREAM handle_;
    const std::int64_t length_frames_;
    const StreamSource source_;
    const std::int64_t file_length_frames_;
    float gains_[3];                   // the ReplayGain factor in each mode
    std::unique_ptr<Decoder> decoder_; // the decoder thread's once it runs

    mutable std::mutex mutex_;
    std::condition_variable wake_decoder_;
    FrameRing ring_;
    State state_ = State::Stopped;
    bool stop_ = false;
    bool decoder_started_ = false;
    bool decoder_waiting_ = false;  // the decoder thread sleeps on a full ring
    std::uint64_t seek_serial_ = 0; // bumped by every seek; stale decodes are dropped
    std::int64_t seek_target_ = 0;
    bool decoded_end_ = false; // the decoder has delivered the last frame
    // Sound starts (from the beginning or after a seek) only once the
    // decoder is a little ahead: started on its first frames alone, a
    // decoder held up for a moment would leave a hole right after them.
    bool primed_ = false;
    // The output's delay: at `anchor_time_` the device took the latest block
    // and had `unheard_at_anchor_` of our frames (that block included) still
    // to play; they are heard at the device's rate from then on.
    bool anchored_ = false;
    Clock::time_point anchor_time_{};
    std::int64_t unheard_at_anchor_ = 0;
    std::int64_t heard_floor_ = 0; // the latest seek's target
    std::vector<EndReport> syncs_;
    bool end_pending_ = false;
    bool retired_ = false;
    std::shared_ptr<Stream> follower_; // also guarded by the engine's table lock
    bool handed_over_ = false;
    // The next track of the album, to take the decoder where decoding ends.
    std::weak_ptr<Stream> continuation_;
    // The decoder is to come from the stream before (none yet).
    bool awaits_decoder_ = false;
};

} // namespace kelvari::audio
