// The ten-band equalizer: peaking filters (the RBJ cookbook's, which add no
// delay) at the octave centres 31 Hz to 16 kHz, each ±12 dB, and a preamp of
// ±12 dB, run over the whole mix at the output's rate. It takes the headroom
// its largest boost needs, so that a full-scale signal boosted comes out
// whole and is clamped once at the output, as an unfiltered mix is.
//
// A change of gains (or on/off) is taken at the next block and glides there
// within it, a few dozen frames at a time, so nothing clicks; switched off,
// it glides to flat and then leaves the mix bit for bit as it was.
//
// Threads: settings are written by any thread (set()), as relaxed atomics the
// device callback reads at each block; process() runs on the device callback
// alone and holds the filters' state. Nothing waits on anything.
#pragma once

#include "mix_block.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelvari::audio {

inline constexpr int kEqualizerBands = 10;
inline constexpr std::array<double, kEqualizerBands> kEqualizerCentres = {
    31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
inline constexpr float kEqualizerRangeDb = 12.0f;

// Both channels of a frame at once, in one vector of two doubles.
typedef double EqualizerPair __attribute__((vector_size(16)));

struct EqualizerSettings {
    bool enabled = false;
    float preamp_db = 0;
    std::array<float, kEqualizerBands> bands_db{};
    bool operator==(const EqualizerSettings&) const = default;
};

// The peaking filter of one band as the cookbook gives it, normalised (a0 = 1).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool operator==(const Biquad&) const = default;
};
// The band at `centre` Hz (an octave wide) with `gain_db`, at `rate`.
Biquad PeakingFilter(double centre, double gain_db, double rate);
// The gain in dB of `settings` (preamp and headroom included) at `hz`.
double ResponseDb(const EqualizerSettings& settings, double hz, double rate);
// The attenuation that keeps the loudest frequency of `settings` at or under
// 0 dB: its largest boost over the whole range, in dB (0 when none).
double HeadroomDb(const EqualizerSettings& settings, double rate);

// The filters as the pictures take them: the bank as set, from rest.
struct PictureFilter {
    Biquad filters[kEqualizerBands];
    int count = 0;    // 0 and level 1: nothing to do (off, or flat)
    double level = 1; // preamp less headroom
    int lead = 0;     // frames for the slowest filter to settle from rest
    bool operator==(const PictureFilter&) const = default;
};
// `frames` stereo frames of `mix` through `count` filters, in place, each
// band's two states in `z1` and `z2` carried on; then at `level`, rounded.
void FilterMix(MixSample* mix, int frames, const Biquad* filters, int count, EqualizerPair* z1,
               EqualizerPair* z2, double level);

class Equalizer {
public:
    explicit Equalizer(int rate);

    // Any thread: the settings from the next block on (gains clamped to ±12 dB).
    void set(const EqualizerSettings& settings);
    EqualizerSettings settings() const;

    // Device callback: `frames` stereo frames of the mix, in place.
    void process(MixSample* mix, int frames);

    // For the pictures' spectrum of `size` frames (256 or 1024): the gain at
    // each of its size / 2 frequencies, into `out`; false while it is off.
    // Worked out as the settings are set, never in the device callback.
    bool bin_gains(int size, float* out) const;
    // For the pictures' samples: the bank as last set (count 0 while off).
    PictureFilter picture_filter() const;

private:
    struct Band {
        Biquad filter;
        double gain_db = 0;
    };
    void retune(const EqualizerSettings& target, double step);

    const double rate_;
    int active_bands_; // those below the rate's limit
    std::atomic<bool> enabled_{false};
    std::atomic<float> preamp_db_{0};
    std::atomic<float> headroom_db_{0};
    mutable std::mutex gains_mutex_; // the pictures' tables, never the device callback's
    std::vector<float> small_gains_, large_gains_;
    PictureFilter picture_;
    std::array<std::atomic<float>, kEqualizerBands> bands_db_{};

    // The device callback's own.
    std::array<Band, kEqualizerBands> bands_{};
    // Each band's two states (transposed direct form II), both channels.
    std::array<std::array<EqualizerPair, kEqualizerBands>, 2> state_{};
    double level_db_ = 0;  // preamp less headroom, as applied now
    bool running_ = false; // filtering (on, or gliding to flat)
};

} // namespace kelvari::audio
