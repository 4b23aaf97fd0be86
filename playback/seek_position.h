// Where a click on the progress bar seeks to.
#pragma once

#include <cmath>

namespace kelvari::playback {

// maximum x (x / width) in whole seconds, halves to the even neighbour.
inline double SeekSeconds(int maximum, int x, int width) {
    if (width <= 0) return 0;
    return std::nearbyint(double(maximum) * (double(x) / double(width)));
}

} // namespace kelvari::playback
