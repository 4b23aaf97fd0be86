#include "stream.h"

#include "mix_block.h"
#include "threads_out.h"

#include <algorithm>

namespace kelvari::audio {
namespace {

// The ring holds the second decoded ahead and the history behind it, and
// little more: all of it is written as it turns, so all of it stays resident.
constexpr std::int64_t kRingFrames = 1 << 16;           // about 1.5 s in all
constexpr std::int64_t kHistoryFrames = 1 << 14;        // kept behind the reader for capture
constexpr std::int64_t kAheadFrames = kSampleRate;      // decode about a second ahead...
constexpr std::int64_t kRefillFrames = kSampleRate / 2; // ...and refill below half a second
static_assert(kAheadFrames + kHistoryFrames < kRingFrames);

} // namespace

Stream::Stream(HSTREAM handle, std::unique_ptr<Decoder> decoder, StreamSource source)
    : handle_(handle), length_frames_(decoder->header_length_frames()), source_(std::move(source)),
      file_length_frames_(decoder->file_length_frames()), decoder_(std::move(decoder)),
      ring_(kRingFrames, kHistoryFrames) {
    for (auto mode : {ReplayGainMode::Off, ReplayGainMode::Track, ReplayGainMode::Album})
        gains_[int(mode)] = ReplayGainFactor(decoder_->replay_gain(), mode);
}

Stream::Stream(HSTREAM handle, const Stream& before, std::int64_t frames)
    : handle_(handle),
      length_frames_(
          frames > 0 ? frames
                     : std::max<std::int64_t>(before.file_length_frames_ - before.source_.end, 0)),
      source_{before.source_.path, before.source_.end,
              frames > 0 ? before.source_.end + frames : -1},
      file_length_frames_(before.file_length_frames_), ring_(kRingFrames, kHistoryFrames),
      awaits_decoder_(true) {
    std::copy(std::begin(before.gains_), std::end(before.gains_), gains_);
}

bool Stream::continuable() const {
    return !source_.path.empty() && source_.end >= 0;
}

std::unique_ptr<Decoder> Stream::reopen() const {
    auto decoder = Decoder::open(source_.path);
    if (decoder) decoder->set_window(source_.first, source_.end);
    return decoder;
}

void Stream::continue_into(const std::shared_ptr<Stream>& next) {
    std::unique_ptr<Decoder> idle;
    {
        std::lock_guard lock(mutex_);
        continuation_ = next;
        // Its decoding has ended already: the decoder thread waits and
        // touches the decoder no more, so it is handed over from here.
        if (decoded_end_ && decoder_) idle = std::move(decoder_);
    }
    if (!idle || next->take_decoder(idle)) return;
    std::lock_guard lock(mutex_);
    if (!decoder_) decoder_ = std::move(idle);
}

bool Stream::take_decoder(std::unique_ptr<Decoder>& decoder) {
    std::lock_guard lock(mutex_);
    if (!awaits_decoder_ || stop_ || decoder_) return false;
    decoder->continue_window(source_.end);
    decoder_ = std::move(decoder);
    awaits_decoder_ = false;
    wake_decoder_.notify_one();
    return true;
}

void Stream::stop_awaiting() {
    std::lock_guard lock(mutex_);
    awaits_decoder_ = false;
    wake_decoder_.notify_one();
}

namespace {

// Decoder threads told to stop that have not ended yet.
ThreadsOut& let_go() {
    static NeverDestroyed<ThreadsOut> count;
    return *count;
}

std::atomic<std::int64_t> longest_wait_ns{0};

} // namespace

std::int64_t Stream::longest_lock_wait_ns() {
    return longest_wait_ns.load(std::memory_order_relaxed);
}

std::unique_lock<std::mutex> Stream::lock_for_mix() const {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock) return lock;
    const auto start = Clock::now();
    lock.lock();
    const std::int64_t waited =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    std::int64_t longest = longest_wait_ns.load(std::memory_order_relaxed);
    while (waited > longest &&
           !longest_wait_ns.compare_exchange_weak(longest, waited, std::memory_order_relaxed)) {
    }
    return lock;
}

int Stream::decoders_let_go() {
    return let_go().count();
}

bool Stream::wait_for_decoders(Clock::time_point deadline) {
    return let_go().waitUntilNone(deadline);
}

void Stream::start_decoder_locked() {
    if (decoder_started_ || stop_) return;
    decoder_started_ = true;
    std::thread([self = shared_from_this()]() mutable {
        self->decode_loop();
        // It ends only once stopped, and was counted then. The stream (and
        // its file) goes with the last holder, which may be this thread.
        self.reset();
        let_go().countOut();
    }).detach();
}

void Stream::prepare() {
    std::lock_guard lock(mutex_);
    start_decoder_locked();
}

bool Stream::play() {
    std::lock_guard lock(mutex_);
    start_decoder_locked();
    if (state_ == State::Playing) return true;
    // Playing a stream that has ended starts it again from the beginning.
    if (state_ == State::Ended) seek_locked(0);
    state_ = State::Playing;
    return true;
}

bool Stream::pause() {
    std::lock_guard lock(mutex_);
    if (state_ != State::Playing) return false;
    // What the device already holds still plays out: the position goes on to
    // where the ring's reader stands, and resuming continues from exactly there.
    state_ = State::Paused;
    return true;
}

bool Stream::ended() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Ended;
}

DWORD Stream::activity() const {
    std::lock_guard lock(mutex_);
    switch (state_) {
    case State::Playing:
        return BASS_ACTIVE_PLAYING;
    case State::Paused:
        return BASS_ACTIVE_PAUSED;
    default:
        return BASS_ACTIVE_STOPPED;
    }
}

std::int64_t Stream::unheard_locked(Clock::time_point now) const {
    if (!anchored_) return 0;
    const auto elapsed = std::chrono::duration<double>(now - anchor_time_).count();
    return std::max<std::int64_t>(0, unheard_at_anchor_ - std::int64_t(elapsed * kSampleRate));
}

std::int64_t Stream::audible_locked(Clock::time_point now) const {
    // Frames before a seek's target are never heard after it, whatever the
    // device still held when it came.
    return std::max(heard_floor_, ring_.read_index() - unheard_locked(now));
}

std::int64_t Stream::position_frames() const {
    std::lock_guard lock(mutex_);
    return audible_locked(Clock::now());
}

std::int64_t Stream::position_frames_at(Clock::time_point when) const {
    std::lock_guard lock(mutex_);
    return audible_locked(when);
}

std::int64_t Stream::handed_frames() const {
    std::lock_guard lock(mutex_);
    return ring_.read_index();
}

void Stream::seek_locked(std::int64_t frame) {
    ++seek_serial_;
    seek_target_ = frame;
    ring_.reset(frame);
    decoded_end_ = false;
    primed_ = false;
    anchored_ = false;
    heard_floor_ = frame;
    wake_decoder_.notify_one();
}

bool Stream::set_position(std::int64_t frame) {
    if (frame < 0 || (length_frames_ > 0 && frame > length_frames_)) return false;
    std::lock_guard lock(mutex_);
    seek_locked(frame);
    if (state_ == State::Ended) state_ = State::Stopped;
    return true;
}

void Stream::add_end_sync(HSYNC sync, SYNCPROC* proc, void* user) {
    std::lock_guard lock(mutex_);
    syncs_.push_back({proc, sync, handle_, user});
}

void Stream::capture(std::int64_t frames, Sample* out) const {
    capture_at(position_frames(), frames, out);
}

void Stream::capture_at(std::int64_t first, std::int64_t frames, Sample* out) const {
    std::shared_ptr<Stream> next;
    std::int64_t end = 0;
    {
        std::lock_guard lock(mutex_);
        ring_.peek(first, frames, out);
        if (!handed_over_ || first + frames <= ring_.write_index()) return;
        next = follower_;
        end = ring_.write_index();
    }
    // What is heard after the last frame is the follower's beginning.
    const std::int64_t skip = std::max<std::int64_t>(0, end - first);
    next->peek(std::max<std::int64_t>(0, first - end), frames - skip, out + skip * kChannels);
}

void Stream::peek(std::int64_t first, std::int64_t frames, Sample* out) const {
    std::lock_guard lock(mutex_);
    ring_.peek(first, frames, out);
}

void Stream::set_follower(std::shared_ptr<Stream> next) {
    std::lock_guard lock(mutex_);
    if (!handed_over_) follower_ = std::move(next);
}

void Stream::forget_follower(const Stream* next) {
    std::lock_guard lock(mutex_);
    if (!handed_over_ && follower_.get() == next) follower_.reset();
}

bool Stream::handed_over() const {
    std::lock_guard lock(mutex_);
    return handed_over_;
}

std::int64_t Stream::take_locked(MixSample* mix, Sample* scratch, int frames, int offset,
                                 Clock::time_point now, int delay_frames, const MixLevel& level) {
    const auto n = ring_.read(scratch, frames - offset);
    if (n > 0) {
        // These frames are heard after what the device holds before this
        // block, and after the block's first `offset` frames.
        anchor_time_ = now;
        unheard_at_anchor_ = delay_frames + offset + n;
        anchored_ = true;
    }
    AddSamples(mix + std::ptrdiff_t(offset) * kChannels, scratch, n * kChannels,
               gains_[int(level.mode)] * level.volume);
    if (decoder_waiting_ && ring_.ahead() < kRefillFrames) {
        decoder_waiting_ = false;
        wake_decoder_.notify_one();
    }
    return n;
}

bool Stream::end_heard_locked(int frames, Clock::time_point now) {
    // The end is reported once the last frame has been heard, by the same
    // account of the device's delay as the position (to within half a block,
    // since this runs once a block).
    if (!decoded_end_ || ring_.ahead() > 0 || unheard_locked(now) > frames / 2) return false;
    state_ = State::Ended;
    end_pending_ = !syncs_.empty();
    return end_pending_;
}

Stream::Rendered Stream::render(MixSample* mix, Sample* scratch, int frames, Clock::time_point now,
                                int delay_frames, const MixLevel& level, bool may_join) {
    const auto lock = lock_for_mix();
    if (state_ != State::Playing) return {};
    if (!primed_) {
        // Two device periods ahead (never more than the decoder goes), or
        // the whole of a short track.
        const std::int64_t enough = std::min<std::int64_t>(2 * frames, kRefillFrames);
        if (!decoded_end_ && ring_.ahead() < enough) return {.playing = true};
        primed_ = true;
    }
    return render_from_locked(mix, scratch, frames, 0, now, delay_frames, level, may_join);
}

Stream::Rendered Stream::start_joined(MixSample* mix, Sample* scratch, int frames, int offset,
                                      Clock::time_point now, int delay_frames,
                                      const MixLevel& level, bool may_join) {
    const auto lock = lock_for_mix();
    if (state_ != State::Stopped) return {};
    state_ = State::Playing;
    primed_ = true; // it joins in this very block, however far its decoder is
    return render_from_locked(mix, scratch, frames, offset, now, delay_frames, level, may_join);
}

Stream::Rendered Stream::render_from_locked(MixSample* mix, Sample* scratch, int frames, int offset,
                                            Clock::time_point now, int delay_frames,
                                            const MixLevel& level, bool may_join) {
    Rendered r;
    r.playing = true;
    const auto n = take_locked(mix, scratch, frames, offset, now, delay_frames, level);
    if (may_join && decoded_end_ && ring_.ahead() == 0 && follower_ && !handed_over_) {
        // The last frame has just been handed over: the next track starts
        // right after it, in this very block.
        handed_over_ = true;
        r.join = follower_.get();
        r.join_offset = offset + int(n);
    }
    r.ended = end_heard_locked(frames, now);
    return r;
}

void Stream::retire() {
    std::shared_ptr<Stream> continuation;
    {
        std::lock_guard lock(mutex_);
        retired_ = true;
        end_pending_ = false;
        if (stop_) return;
        stop_ = true;
        if (decoder_started_) let_go().countIn();
        continuation = continuation_.lock();
        continuation_.reset();
    }
    wake_decoder_.notify_all();
    // The next track waits in vain for this one's decoder: it opens its own.
    if (continuation) continuation->stop_awaiting();
}

void Stream::take_end_reports(std::vector<EndReport>& out) {
    std::lock_guard lock(mutex_);
    if (!end_pending_ || retired_) return;
    end_pending_ = false;
    out.insert(out.end(), syncs_.begin(), syncs_.end());
}

void Stream::decode_loop() {
    std::vector<Sample> block;
    std::int64_t block_offset = 0; // frames of `block` already in the ring
    std::uint64_t serial = 0;      // the seek our decoder position belongs to
    bool at_end = false;

    std::vector<Sample> storage(ring_.storage_samples()); // allocated before the lock
    std::unique_lock lock(mutex_);
    ring_.adopt_storage(std::move(storage));
    bool unopenable = false; // its file could not be opened again
    while (!stop_) {
        if (!decoder_ && !unopenable) {
            // Without a decoder: the next track of an album waits for the one
            // before's, unless it is sought or that one goes first; a stream
            // that handed its own on at its end waits for a seek back.
            const auto waits = [&] {
                if (stop_ || decoder_) return false;
                if (awaits_decoder_) return seek_serial_ == 0;
                return at_end && serial == seek_serial_;
            };
            if (waits()) {
                wake_decoder_.wait(lock, [&] { return !waits(); });
                continue;
            }
            if (stop_) break;
            awaits_decoder_ = false;
            lock.unlock();
            std::unique_ptr<Decoder> opened = reopen();
            lock.lock();
            if (opened)
                decoder_ = std::move(opened);
            else
                unopenable = true;
            continue;
        }
        if (!decoder_) { // nothing to decode: its end
            at_end = true;
            decoded_end_ = true;
            wake_decoder_.wait(lock, [&] { return stop_; });
            continue;
        }
        if (serial != seek_serial_) {
            serial = seek_serial_;
            const std::int64_t target = seek_target_;
            at_end = false;
            block.clear();
            block_offset = 0;
            lock.unlock();
            decoder_->seek_to_frame(target);
            lock.lock();
            continue;
        }
        const auto pending = std::int64_t(block.size() / kChannels) - block_offset;
        if (at_end || (pending > 0 && ring_.space() == 0) || ring_.ahead() >= kAheadFrames) {
            decoder_waiting_ = !at_end;
            wake_decoder_.wait(lock, [&] {
                return stop_ || serial != seek_serial_ ||
                       (!at_end && ring_.ahead() < kRefillFrames);
            });
            decoder_waiting_ = false;
            continue;
        }
        if (pending > 0) {
            block_offset += ring_.write(block.data() + block_offset * kChannels, pending);
            continue;
        }
        block.clear();
        block_offset = 0;
        lock.unlock();
        const bool more = decoder_->decode_next(block);
        lock.lock();
        if (serial != seek_serial_) continue; // a seek came meanwhile: this block is stale
        if (!more) {
            at_end = true;
            decoded_end_ = true;
            // The next track of the album takes the decoder on from here.
            if (const auto next = continuation_.lock()) {
                std::unique_ptr<Decoder> handed = std::move(decoder_);
                lock.unlock();
                const bool taken = next->take_decoder(handed);
                lock.lock();
                if (!taken && !decoder_) decoder_ = std::move(handed);
                continuation_.reset();
            }
        }
    }
}

} // namespace kelvari::audio
