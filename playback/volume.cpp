#include "volume.h"

#include <algorithm>

namespace kelvari::playback {

float VolumeGain(int percent) {
    const float v = float(std::clamp(percent, 0, 100)) / 100.0f;
    return v * v * v;
}

int SteppedVolume(int percent, int steps) {
    int v = std::clamp(percent, 0, 100);
    if (steps > 0) {
        v = (v / kVolumeStep + steps) * kVolumeStep;
    } else if (steps < 0) {
        v = ((v + kVolumeStep - 1) / kVolumeStep + steps) * kVolumeStep;
    }
    return std::clamp(v, 0, 100);
}

} // namespace kelvari::playback
