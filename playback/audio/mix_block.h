// The device callback's sample arithmetic: adding a stream's frames into the
// block being mixed, at a level or not, and the output's volume. Plain loops
// over interleaved samples, clipped to 16 bits; a level is applied in fixed
// point (16 fraction bits), which the compiler turns into vector code.
#pragma once

#include "output_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvari::audio {

// A level as a fixed-point factor; levels are at most 1000 (60 dB).
inline std::int64_t FixedGain(float gain) {
    return std::int64_t(std::lround(double(gain) * 65536.0));
}

// x * fixed, rounded to the nearest whole sample.
inline std::int64_t Scaled(int x, std::int64_t fixed) {
    return (std::int64_t(x) * fixed + 32768) >> 16;
}

// to[i] += from[i] * gain, for `samples` samples.
inline void AddSamples(Sample* to, const Sample* from, std::int64_t samples, float gain) {
    if (gain == 1.0f) {
        for (std::int64_t i = 0; i < samples; ++i)
            to[i] = Sample(std::clamp(int(to[i]) + int(from[i]), -32768, 32767));
        return;
    }
    const std::int64_t fixed = FixedGain(gain);
    for (std::int64_t i = 0; i < samples; ++i)
        to[i] = Sample(std::clamp<std::int64_t>(to[i] + Scaled(from[i], fixed), -32768, 32767));
}

// block[i] *= gain, for `samples` samples (a gain of at most 1: nothing clips).
inline void ScaleSamples(Sample* block, std::int64_t samples, float gain) {
    if (gain == 1.0f) return;
    const std::int64_t fixed = FixedGain(gain);
    for (std::int64_t i = 0; i < samples; ++i)
        block[i] = Sample(Scaled(block[i], fixed));
}

} // namespace kelvari::audio
