// The spectrum of known tones: where the peak falls and how high it reads.
#include "fft_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using kelvari::audio::Sample;
using kelvari::audio::Spectrum;

namespace {

// Interleaved stereo with the same value on both channels, so averaging them gives back the tone
// itself. Amplitude 1.0 peaks at 32767.
std::vector<Sample> stereo_sine(double hz, double amplitude, int frames) {
    std::vector<Sample> s;
    for (int i = 0; i < frames; ++i) {
        const auto v = Sample(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / 44100)));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

// A tone between bins spreads into its neighbours and reads lower, hence the looser min_peak: 1000
// Hz at size 256 falls at 1000 * 256 / 44100 = 5.80, a fifth of a bin below bin 6.
struct Case {
    int size;
    double hz;
    int peak_bin;
    float min_peak;
};

TEST(Spectrum, ToneLandsOnItsBin) {
    const Case cases[] = {
        {256, 1000, 6, 0.8f},                    // round(1000 * 256 / 44100)
        {1024, 1000, 23, 0.8f},                  // round(1000 * 1024 / 44100)
        {256, 44100.0 * 10 / 256, 10, 0.98f},    // centred on bin 10
        {1024, 44100.0 * 100 / 1024, 100, 0.98f} // centred on bin 100
    };
    Spectrum spectrum;
    for (const auto& c : cases) {
        const auto samples = stereo_sine(c.hz, 1.0, c.size);
        // No magnitude is negative, so a bin left unwritten keeps its -1 and fails the check at
        // the end of the loop.
        std::vector<float> mags(std::size_t(c.size / 2), -1.0f);
        spectrum.magnitudes(c.size, samples.data(), mags.data());
        const auto peak = std::max_element(mags.begin(), mags.end());
        EXPECT_EQ(peak - mags.begin(), c.peak_bin) << c.size << " " << c.hz;
        EXPECT_GE(*peak, c.min_peak);
        EXPECT_LE(*peak, 1.0f);
        for (float m : mags)
            EXPECT_GE(m, 0.0f);
    }
}

TEST(Spectrum, SilenceReadsZeroAndHalfScaleReadsHalf) {
    Spectrum spectrum;
    std::vector<Sample> silence(2 * 1024, 0);
    std::vector<float> mags(512, -1.0f);
    spectrum.magnitudes(1024, silence.data(), mags.data());
    EXPECT_TRUE(std::all_of(mags.begin(), mags.end(), [](float m) { return m == 0.0f; }));

    // Exactly 20 periods fit in 256 frames, so bin 20 reads the amplitude itself. The buffer is
    // reused: 128 bins are looked at, and the zeros from the silence can't pass for 0.5.
    const auto half = stereo_sine(44100.0 * 20 / 256, 0.5, 256);
    spectrum.magnitudes(256, half.data(), mags.data());
    EXPECT_NEAR(mags[20], 0.5f, 0.01f);
}

// Every bin, not only a peak: noise through the transform against the
// windowed transform worked out term by term.
TEST(Spectrum, EveryBinIsTheWindowedTransformsMagnitude) {
    std::mt19937 random(7);
    // The window sums to size / 2, so no bin can pass 2 * 8000 / 32768 = 0.49.
    std::uniform_int_distribution<int> level(-8000, 8000); // low enough that nothing clamps
    Spectrum spectrum;
    for (int size : {Spectrum::kSmall, Spectrum::kLarge}) {
        std::vector<Sample> frames(std::size_t(2 * size));
        for (auto& s : frames)
            s = Sample(level(random));
        std::vector<float> mags(std::size_t(size / 2));
        spectrum.magnitudes(size, frames.data(), mags.data());
        for (int k = 0; k < size / 2; ++k) {
            std::complex<double> sum;
            for (int i = 0; i < size; ++i) {
                const double mono = (frames[2 * i] + frames[2 * i + 1]) / (2.0 * 32768.0);
                // Divided by size, not size - 1: the window is 0 at i = 0 and 1 at size / 2, and
                // its next zero would be frame `size`.
                const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size);
                sum += mono * hann * std::polar(1.0, -2 * std::numbers::pi * k * i / size);
            }
            // A tone of amplitude A centred on a bin sums to A * size / 4: half goes to the
            // mirrored negative frequency, and the window's mean of 0.5 halves it again.
            // Multiplying by 4 / size gives A back.
            EXPECT_NEAR(mags[std::size_t(k)], std::abs(sum) * 4.0 / size, 1e-4)
                << "size " << size << ", bin " << k;
        }
    }
}

} // namespace
