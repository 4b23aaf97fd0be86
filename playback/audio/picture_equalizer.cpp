#include "picture_equalizer.h"

#include <algorithm>
#include <cstring>

namespace kelvari::audio {

void PictureEqualizer::shape(std::uint32_t source, const PictureFilter& filter, std::int64_t first,
                             int frames, const Reader& read, Sample* out) {
    const std::int64_t end = first + frames;
    const std::int64_t shown_end = shown_first_ + std::int64_t(shown_.size() / kChannels);
    // Going on costs the frames since the last picture; starting again, the
    // lead and the frames shown: whichever is less (and never a jump back).
    const bool go_on = source == source_ && filter == filter_ && next_ <= end &&
                       first >= shown_first_ && next_ == shown_end &&
                       end - next_ <= filter.lead + frames;
    if (!go_on) {
        source_ = source;
        filter_ = filter;
        next_ = first - filter.lead;
        std::fill(std::begin(z1_), std::end(z1_), EqualizerPair{0, 0});
        std::fill(std::begin(z2_), std::end(z2_), EqualizerPair{0, 0});
        shown_.clear();
        shown_first_ = next_;
    }
    const std::int64_t fresh = end - next_;
    read_.resize(std::size_t(fresh) * kChannels);
    mix_.resize(read_.size());
    read(next_, fresh, read_.data());
    std::copy(read_.begin(), read_.end(), mix_.begin());
    FilterMix(mix_.data(), int(fresh), filter.filters, filter.count, z1_, z2_, filter.level);
    // The frames before `next_` were filtered for an earlier picture.
    const std::int64_t again = std::max<std::int64_t>(0, next_ - first);
    if (again > 0)
        std::memcpy(out, shown_.data() + (first - shown_first_) * kChannels,
                    std::size_t(again) * kBytesPerFrame);
    ClampToOutput(mix_.data() + (fresh - (frames - again)) * kChannels, out + again * kChannels,
                  (frames - again) * kChannels);
    shown_.assign(out, out + std::size_t(frames) * kChannels);
    shown_first_ = first;
    next_ = end;
}

} // namespace kelvari::audio
