// The player's volume: a percentage a person sets in 5 % steps, heard on the
// perceptual curve desktop mixers use, so that each step sounds alike.
#pragma once

namespace kelvari::playback {

inline constexpr int kVolumeStep = 5;

// The gain applied to what is heard: (percent / 100)³.
float VolumeGain(int percent);

// `percent` moved by `steps` steps (negative: down), kept within 0..100; a
// value between steps (set from outside) moves to the next step's mark.
int SteppedVolume(int percent, int steps);

} // namespace kelvari::playback
