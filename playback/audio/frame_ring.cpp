/*
 * Stores frames in a fixed block where absolute frame f sits in slot f % capacity_. The indices
 * only grow between resets, with base_ <= read_ <= write_, so write() and read() just advance
 * them. write() is limited by space(), which keeps the history behind the reader from being
 * overwritten, and peek() can therefore copy already read frames without moving anything.
 */
#include "frame_ring.h"

#include <algorithm>
#include <cstring>

namespace kelvari::audio {

FrameRing::FrameRing(std::int64_t capacity_frames, std::int64_t history_frames)
    : capacity_(capacity_frames), history_(std::min(history_frames, capacity_frames)) {}

void FrameRing::reset(std::int64_t frame) {
    base_ = read_ = write_ = frame;
}

void FrameRing::adopt_storage(std::vector<Sample>&& storage) {
    // Storage of another size is ignored, since the slot arithmetic relies on exactly capacity_
    // frames.
    if (samples_.empty() && storage.size() == std::size_t(capacity_) * kChannels)
        samples_ = std::move(storage);
}

std::int64_t FrameRing::space() const {
    if (samples_.empty()) return 0;
    // With capacity 1000, history 200 and 300 frames unread, 500 may be written.
    return std::max<std::int64_t>(0, capacity_ - history_ - ahead());
}

std::int64_t FrameRing::oldest() const {
    return std::max(base_, write_ - capacity_);
}

std::int64_t FrameRing::write(const Sample* samples, std::int64_t frames) {
    const std::int64_t n = std::min(frames, space());
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t slot = (write_ + done) % capacity_;
        // A run stops at the end of the storage: with capacity 8, write_ 6 and n 4, slots 6 and 7
        // are filled, then 0 and 1.
        const std::int64_t chunk = std::min(n - done, capacity_ - slot);
        std::memcpy(&samples_[std::size_t(slot) * kChannels], samples + done * kChannels,
                    std::size_t(chunk) * kBytesPerFrame);
        done += chunk;
    }
    write_ += n;
    return n;
}

std::int64_t FrameRing::read(Sample* out, std::int64_t frames) {
    const std::int64_t n = std::min(frames, ahead());
    peek(read_, n, out);
    read_ += n;
    return n;
}

void FrameRing::peek(std::int64_t first, std::int64_t frames, Sample* out) const {
    // With capacity 8, base_ 0 and write_ 10, peek(0, 4) gets lo 2 and hi 4: two silent frames,
    // then frames 2 and 3.
    const std::int64_t lo = std::clamp(first, oldest(), write_);
    const std::int64_t hi = std::clamp(first + frames, lo, write_);
    // Silence wherever the ring holds nothing.
    std::memset(out, 0, std::size_t(std::max<std::int64_t>(frames, 0)) * kBytesPerFrame);
    for (std::int64_t f = lo; f < hi;) {
        const std::int64_t slot = f % capacity_;
        const std::int64_t chunk = std::min(hi - f, capacity_ - slot);
        std::memcpy(out + (f - first) * kChannels, &samples_[std::size_t(slot) * kChannels],
                    std::size_t(chunk) * kBytesPerFrame);
        f += chunk;
    }
}

} // namespace kelvari::audio
