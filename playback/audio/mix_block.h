// The device callback's sample arithmetic. Streams are added into a mix of
// 32-bit samples, each at its level (ReplayGain × volume) applied once in
// fixed point (16 fraction bits), which the compiler turns into vector code;
// nothing is clipped until the whole mix is handed to the output, where it is
// clamped to 16 bits once.
#pragma once

#include "output_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvari::audio {

// A sample of the mix: room for a raised stream, and several, without clipping.
using MixSample = std::int32_t;

// A level as a fixed-point factor; levels are at most 1000 (60 dB).
inline std::int64_t FixedGain(float gain) {
    return std::int64_t(std::lround(double(gain) * 65536.0));
}

// x * fixed, rounded to the nearest whole sample.
inline std::int64_t Scaled(int x, std::int64_t fixed) {
    return (std::int64_t(x) * fixed + 32768) >> 16;
}

// to[i] += from[i] * gain, for `samples` samples, unclipped.
inline void AddSamples(MixSample* to, const Sample* from, std::int64_t samples, float gain) {
    if (gain == 1.0f) {
        for (std::int64_t i = 0; i < samples; ++i)
            to[i] += from[i];
        return;
    }
    const std::int64_t fixed = FixedGain(gain);
    for (std::int64_t i = 0; i < samples; ++i)
        to[i] += MixSample(Scaled(from[i], fixed));
}

// The mix as the output takes it: each sample clamped to 16 bits.
inline void ClampToOutput(const MixSample* mix, Sample* out, std::int64_t samples) {
    for (std::int64_t i = 0; i < samples; ++i)
        out[i] = Sample(std::clamp<MixSample>(mix[i], -32768, 32767));
}

} // namespace kelvari::audio
