// The one sample format everything is converted to: signed 16-bit stereo at
// 44100 Hz, interleaved. A byte count is frames x 4 and converts to seconds
// exactly.
#pragma once

#include <cstdint>

namespace kelvari::audio {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerFrame = 4;

using Sample = std::int16_t;

} // namespace kelvari::audio
