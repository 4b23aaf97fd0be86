#include "capture_ring.h"

#include <algorithm>
#include <cstring>

namespace kelvari::audio {

CaptureRing::CaptureRing(std::int64_t capacity_frames)
    : capacity_(capacity_frames),
      frames_(std::make_unique<std::atomic<std::uint32_t>[]>(std::size_t(capacity_frames))) {}

void CaptureRing::write(const Sample* samples, std::int64_t frames, std::int64_t heard_ns) {
    const std::int64_t first = end_.load(std::memory_order_relaxed);
    // Said before any frame is stored: a reader that sees one of them sees
    // this too, and knows which of its frames may be written over.
    writing_.store(first + frames, std::memory_order_relaxed);
    for (std::int64_t f = 0; f < frames; ++f) {
        std::uint32_t frame;
        std::memcpy(&frame, samples + f * kChannels, sizeof frame);
        frames_[std::size_t((first + f) % capacity_)].store(frame, std::memory_order_release);
    }
    publish(first + frames, first, heard_ns);
}

void CaptureRing::publish(std::int64_t end, std::int64_t block_first, std::int64_t heard_ns) {
    origin_ns_.store(heard_ns - block_first * 1'000'000'000 / kSampleRate,
                     std::memory_order_relaxed);
    end_.store(end, std::memory_order_release);
}

std::int64_t CaptureRing::heard_index(std::int64_t now_ns) const {
    const std::int64_t end = write_index();
    // At the output's rate from frame 0; never past what has come.
    const std::int64_t at =
        (now_ns - origin_ns_.load(std::memory_order_relaxed)) * kSampleRate / 1'000'000'000;
    return std::min(at, end);
}

void CaptureRing::peek(std::int64_t first, std::int64_t frames, Sample* out) const {
    std::memset(out, 0, std::size_t(std::max<std::int64_t>(frames, 0)) * kBytesPerFrame);
    const std::int64_t end = write_index();
    const std::int64_t lo = std::clamp(first, std::max<std::int64_t>(0, end - capacity_), end);
    const std::int64_t hi = std::clamp(first + frames, lo, end);
    for (std::int64_t f = lo; f < hi; ++f) {
        // Acquired, so that the look at the writer's block below comes after them.
        const std::uint32_t frame =
            frames_[std::size_t(f % capacity_)].load(std::memory_order_acquire);
        std::memcpy(out + (f - first) * kChannels, &frame, sizeof frame);
    }
    // The writer may have come round over the oldest of them meanwhile,
    // as far as the block it is writing now.
    const std::int64_t overwritten = writing_.load(std::memory_order_acquire) - capacity_;
    if (overwritten > lo)
        std::memset(out + (lo - first) * kChannels, 0,
                    std::size_t(std::min(overwritten, hi) - lo) * kBytesPerFrame);
}

} // namespace kelvari::audio
