// Frames captured from the sound server, addressed by absolute frame index,
// with when each block is heard. One writer (the server's real-time thread)
// never waits: it copies a block in, then publishes the block's time and the
// new end. Readers (the window's thread) copy out what they want and check
// afterwards that the writer has not come round over it meanwhile; such
// frames are given as silence.
#pragma once

#include "output_format.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvari::audio {

class CaptureRing {
public:
    explicit CaptureRing(std::int64_t capacity_frames);

    // The writer: `frames` frames, the first of them heard at `heard_ns`
    // (the steady clock's nanoseconds).
    void write(const Sample* samples, std::int64_t frames, std::int64_t heard_ns);
    // The frame heard at `now_ns` by the last block's account.
    std::int64_t heard_index(std::int64_t now_ns) const;
    std::int64_t write_index() const { return end_.load(std::memory_order_acquire); }
    // Frames [first, first + frames): silence where the ring holds none.
    void peek(std::int64_t first, std::int64_t frames, Sample* out) const;

private:
    void publish(std::int64_t end, std::int64_t block_first, std::int64_t heard_ns);

    const std::int64_t capacity_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> frames_; // a stereo frame each
    std::atomic<std::int64_t> end_{0};
    std::atomic<std::int64_t> writing_{0}; // the end of the block being written
    // When frame 0 would have been heard, by the last block's account: one
    // value, so that a reader never sees half of an update.
    std::atomic<std::int64_t> origin_ns_{0};
};

} // namespace kelvari::audio
