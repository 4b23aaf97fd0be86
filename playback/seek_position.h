// Where a click on the progress bar seeks to.
#pragma once

#include <algorithm>
#include <cmath>

namespace kelvari::playback {

// maximum x (x / width) in whole seconds, halves to the even neighbour.
inline double SeekSeconds(int maximum, int x, int width) {
    if (width <= 0) return 0;
    return std::nearbyint(double(maximum) * (double(x) / double(width)));
}

// The progress bar for a track of `length` seconds at `position` seconds, in
// whole seconds. A track of unknown length (0) still gets a range of at least
// one, so the bar never turns into a busy animation, and a position past an
// underestimated length shows a full bar rather than none.
struct BarState {
    int maximum;
    int value;
};
inline BarState ProgressBarState(double length, double position) {
    const int maximum = std::max(1, int(std::clamp(std::trunc(length), 0.0, 2147483647.0)));
    return {maximum,
            std::clamp(int(std::clamp(std::trunc(position), 0.0, 2147483647.0)), 0, maximum)};
}

} // namespace kelvari::playback
