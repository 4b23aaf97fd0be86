#include "stream.h"

#include <algorithm>

namespace kelvari::audio {
namespace {

constexpr std::int64_t kRingFrames = 1 << 17;           // about 3 s in all
constexpr std::int64_t kHistoryFrames = 1 << 14;        // kept behind the reader for capture
constexpr std::int64_t kAheadFrames = kSampleRate;      // decode about a second ahead...
constexpr std::int64_t kRefillFrames = kSampleRate / 2; // ...and refill below half a second
// The device has played a block by the time it asks for the one after next.
constexpr int kPeriodsUntilHeard = 2;

} // namespace

Stream::Stream(HSTREAM handle, std::unique_ptr<Decoder> decoder)
    : handle_(handle), length_frames_(decoder->header_length_frames()),
      decoder_(std::move(decoder)), ring_(kRingFrames, kHistoryFrames) {}

Stream::~Stream() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_decoder_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool Stream::play() {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread(&Stream::decode_loop, this);
    if (state_ == State::Playing) return true;
    // Playing a stream that has ended starts it again from the beginning.
    if (state_ == State::Ended) seek_locked(0);
    state_ = State::Playing;
    last_block_frames_ = 0;
    return true;
}

bool Stream::pause() {
    std::lock_guard lock(mutex_);
    if (state_ != State::Playing) return false;
    // The block the device already holds still plays out, so the position is
    // where the ring's reader stands and resuming continues from exactly there.
    last_block_frames_ = 0;
    callbacks_after_last_ = 0;
    state_ = State::Paused;
    return true;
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

std::int64_t Stream::audible_locked(Clock::time_point now) const {
    if (state_ != State::Playing || last_block_frames_ == 0) return ring_.read_index();
    const auto elapsed = std::chrono::duration<double>(now - last_block_time_).count();
    const auto heard =
        std::min<std::int64_t>(last_block_frames_, std::int64_t(elapsed * kSampleRate));
    return ring_.read_index() - last_block_frames_ + heard;
}

std::int64_t Stream::position_frames() const {
    std::lock_guard lock(mutex_);
    return audible_locked(Clock::now());
}

void Stream::seek_locked(std::int64_t frame) {
    ++seek_serial_;
    seek_target_ = frame;
    ring_.reset(frame);
    decoded_end_ = false;
    callbacks_after_last_ = 0;
    last_block_frames_ = 0;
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
    std::lock_guard lock(mutex_);
    ring_.peek(audible_locked(Clock::now()), frames, out);
}

bool Stream::render(Sample* mix, Sample* scratch, int frames, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (state_ != State::Playing) return false;
    const auto n = ring_.read(scratch, frames);
    last_block_frames_ = int(n);
    last_block_time_ = now;
    for (std::int64_t i = 0; i < n * kChannels; ++i)
        mix[i] = Sample(std::clamp(int(mix[i]) + int(scratch[i]), -32768, 32767));

    if (decoder_waiting_ && ring_.ahead() < kRefillFrames) {
        decoder_waiting_ = false;
        wake_decoder_.notify_one();
    }
    if (!decoded_end_ || ring_.ahead() > 0) return false;
    if (++callbacks_after_last_ < kPeriodsUntilHeard) return false;
    state_ = State::Ended;
    last_block_frames_ = 0;
    end_pending_ = !syncs_.empty();
    return end_pending_;
}

void Stream::retire() {
    std::lock_guard lock(mutex_);
    retired_ = true;
    end_pending_ = false;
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
    while (!stop_) {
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
        }
    }
}

} // namespace kelvari::audio
