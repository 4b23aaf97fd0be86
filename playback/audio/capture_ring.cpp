#include "capture_ring.h"

#include <algorithm>
#include <cstring>

namespace kelvari::audio {

CaptureRing::CaptureRing(std::int64_t capacity_frames)
    : capacity_(capacity_frames),
      frames_(std::make_unique<std::atomic<std::uint32_t>[]>(std::size_t(capacity_frames))) {}

void CaptureRing::write(const Sample* samples, std::int64_t frames, std::int64_t heard_ns) {
    const std::int64_t first = end_.load(std::memory_order_relaxed);
    for (std::int64_t f = 0; f < frames; ++f) {
        std::uint32_t frame;
        std::memcpy(&frame, samples + f * kChannels, sizeof frame);
        frames_[std::size_t((first + f) % capacity_)].store(frame, std::memory_order_relaxed);
    }
    publish(first + frames, first, heard_ns);
}

void CaptureRing::write_silence(std::int64_t frames, std::int64_t heard_ns) {
    const std::int64_t first = end_.load(std::memory_order_relaxed);
    frames = std::min(frames, capacity_);
    for (std::int64_t f = 0; f < frames; ++f)
        frames_[std::size_t((first + f) % capacity_)].store(0, std::memory_order_relaxed);
    publish(first + frames, first, heard_ns);
}

void CaptureRing::publish(std::int64_t end, std::int64_t block_first, std::int64_t heard_ns) {
    const std::uint64_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    block_first_.store(block_first, std::memory_order_relaxed);
    block_heard_ns_.store(heard_ns, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
    end_.store(end, std::memory_order_release);
}

std::int64_t CaptureRing::heard_index(std::int64_t now_ns) const {
    std::int64_t first = 0, heard = 0;
    for (;;) {
        const std::uint64_t s = sequence_.load(std::memory_order_acquire);
        if (s & 1) continue;
        first = block_first_.load(std::memory_order_relaxed);
        heard = block_heard_ns_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == s) break;
    }
    // At the output's rate from the block's first frame; never past what has come.
    const std::int64_t at = first + (now_ns - heard) * kSampleRate / 1'000'000'000;
    return std::min(at, write_index());
}

void CaptureRing::peek(std::int64_t first, std::int64_t frames, Sample* out) const {
    std::memset(out, 0, std::size_t(std::max<std::int64_t>(frames, 0)) * kBytesPerFrame);
    const std::int64_t end = write_index();
    const std::int64_t lo = std::clamp(first, std::max<std::int64_t>(0, end - capacity_), end);
    const std::int64_t hi = std::clamp(first + frames, lo, end);
    for (std::int64_t f = lo; f < hi; ++f) {
        const std::uint32_t frame =
            frames_[std::size_t(f % capacity_)].load(std::memory_order_relaxed);
        std::memcpy(out + (f - first) * kChannels, &frame, sizeof frame);
    }
    // The writer may have come round over the oldest of them meanwhile.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::int64_t overwritten = write_index() - capacity_;
    if (overwritten > lo)
        std::memset(out + (lo - first) * kChannels, 0,
                    std::size_t(std::min(overwritten, hi) - lo) * kBytesPerFrame);
}

} // namespace kelvari::audio
