// The pictures' samples as the equalizer shapes them. Each picture's frames
// are filtered on from where the last picture's ended, with the filters'
// state kept between them, so that each frame of the sound is filtered once
// however often it is drawn; a new stream, new settings or a jump (a seek)
// starts again from rest, a little before the frames shown.
//
// Threads: one caller at a time (the engine holds a lock around it).
#pragma once

#include "equalizer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvari::audio {

class PictureEqualizer {
public:
    // Copies `count` frames of the stream from `first` on into `out`.
    using Reader = std::function<void(std::int64_t first, std::int64_t count, Sample* out)>;

    // `frames` frames of stream `source` from `first` on, through `filter`,
    // into `out`.
    void shape(std::uint32_t source, const PictureFilter& filter, std::int64_t first, int frames,
               const Reader& read, Sample* out);

private:
    std::uint32_t source_ = 0;
    PictureFilter filter_;
    std::int64_t next_ = 0; // the first frame not yet filtered
    EqualizerPair z1_[kEqualizerBands] = {}, z2_[kEqualizerBands] = {};
    // The frames last shown, from `shown_first_` on, for those asked again.
    std::vector<Sample> shown_;
    std::int64_t shown_first_ = 0;
    std::vector<Sample> read_;
    std::vector<MixSample> mix_;
};

} // namespace kelvari::audio
