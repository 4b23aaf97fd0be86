// A ring of decoded frames addressed by absolute frame index. The writer adds
// frames at the end, the reader takes them from the read index, and frames
// already read stay readable for a while (the history), so the audible frames
// can still be captured after the device has taken them.
//
// Not synchronised: the owning stream guards it with its lock.
#pragma once

#include "output_format.h"

#include <cstdint>
#include <vector>

namespace kelvari::audio {

class FrameRing {
public:
    // `capacity_frames` in all; `history_frames` of it are kept behind the reader.
    // The ring holds nothing until it has been given its storage: a stream that
    // is only measured never needs it, and the writer can allocate it outside
    // the lock that guards the ring.
    FrameRing(std::int64_t capacity_frames, std::int64_t history_frames);

    std::size_t storage_samples() const { return std::size_t(capacity_) * kChannels; }
    // Takes `storage` (storage_samples() long) unless the ring has storage already.
    void adopt_storage(std::vector<Sample>&& storage);

    // Empties the ring; the next frame written has index `frame`.
    void reset(std::int64_t frame);

    // Frames written but not yet read.
    std::int64_t ahead() const { return write_ - read_; }
    // How many frames write() takes now without touching the history.
    std::int64_t space() const;

    std::int64_t read_index() const { return read_; }
    std::int64_t write_index() const { return write_; }

    // Appends up to `frames` frames; returns how many were taken.
    std::int64_t write(const Sample* samples, std::int64_t frames);
    // Moves up to `frames` frames to `out`; returns how many.
    std::int64_t read(Sample* out, std::int64_t frames);

    // Copies frames [first, first + frames) that the ring still holds, read or
    // not; frames it does not hold are written as silence.
    void peek(std::int64_t first, std::int64_t frames, Sample* out) const;

private:
    std::int64_t oldest() const;

    std::vector<Sample> samples_;
    std::int64_t capacity_;
    std::int64_t history_;
    std::int64_t base_ = 0; // first index written since the last reset
    std::int64_t read_ = 0;
    std::int64_t write_ = 0;
};

} // namespace kelvari::audio
