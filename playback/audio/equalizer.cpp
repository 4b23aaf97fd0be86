#include "equalizer.h"

#include <algorithm>
#include <cmath>
#include <complex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvari::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Each band an octave wide, as the centres are an octave apart.
constexpr double kBandwidthOctaves = 1.0;
// Gains glide to where they are set in steps of this many frames.
constexpr int kGlideFrames = 64;
// Switched off: filtering ends once what the filters still ring with is far
// below the smallest step of a sample.
constexpr double kQuiet = 1e-6;

double Clamped(float db) {
    if (!std::isfinite(db)) return 0;
    return std::clamp(double(db), -double(kEqualizerRangeDb), double(kEqualizerRangeDb));
}

// Whether the band at `centre` can be heard at `rate`: below its limit.
bool Audible(double centre, double rate) {
    return centre < rate / 2;
}

// The bands' filters for `s` at `rate`, those that can be heard.
struct Filters {
    Biquad filter[kEqualizerBands];
    int count = 0;
};
Filters FiltersOf(const EqualizerSettings& s, double rate) {
    Filters f;
    for (int b = 0; b < kEqualizerBands; ++b)
        if (Audible(kEqualizerCentres[std::size_t(b)], rate))
            f.filter[f.count++] = PeakingFilter(kEqualizerCentres[std::size_t(b)],
                                                Clamped(s.bands_db[std::size_t(b)]), rate);
    return f;
}

double BandsDb(const Filters& filters, double hz, double rate) {
    std::complex<double> h = 1;
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / rate), z2 = z1 * z1;
    for (int b = 0; b < filters.count; ++b) {
        const Biquad& f = filters.filter[b];
        h *= (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
    }
    return 20 * std::log10(std::max(std::abs(h), 1e-12));
}

using Pair = EqualizerPair;

// The filters' coefficients for both channels; a1 and a2 negated, so that
// every step is a multiply-add.
struct Coefficients {
    Pair b0[kEqualizerBands], b1[kEqualizerBands], b2[kEqualizerBands], a1[kEqualizerBands],
        a2[kEqualizerBands];
    Coefficients(const Biquad* filters, int bands) {
        for (int b = 0; b < bands; ++b) {
            b0[b] = Pair{filters[b].b0, filters[b].b0};
            b1[b] = Pair{filters[b].b1, filters[b].b1};
            b2[b] = Pair{filters[b].b2, filters[b].b2};
            a1[b] = Pair{-filters[b].a1, -filters[b].a1};
            a2[b] = Pair{-filters[b].a2, -filters[b].a2};
        }
    }
};

// A filtered frame back into the mix at `level`, rounded to the nearest
// whole sample (halves away from zero).
inline void Store(MixSample* frame, Pair x, double level) {
    for (int c = 0; c < kChannels; ++c) {
        const double v = std::clamp(x[c] * level, -2147483648.0, 2147483647.0);
        frame[c] = MixSample(v >= 0 ? v + 0.5 : v - 0.5);
    }
}

// Frames [from, to) of `mix` through the cascade (transposed direct form
// II), the level gliding from `level` by `level_step` a frame.
void FilterPlain(MixSample* mix, int from, int to, const Coefficients& k, Pair* z1, Pair* z2,
                 int bands, double level, double level_step) {
    for (int f = from; f < to; ++f) {
        level += level_step;
        MixSample* frame = mix + std::size_t(f) * kChannels;
        Pair x = {double(frame[0]), double(frame[1])};
        for (int b = 0; b < bands; ++b) {
            const Pair y = k.b0[b] * x + z1[b];
            z1[b] = k.b1[b] * x + (k.a1[b] * y + z2[b]);
            z2[b] = k.b2[b] * x + k.a2[b] * y;
            x = y;
        }
        Store(frame, x, level);
    }
}

#if defined(__x86_64__)
// The same with fused multiply-adds, where the processor has them, for all
// ten bands: unrolled, so that the bands' states stay in registers from
// frame to frame.
__attribute__((target("fma"))) void FilterFused(MixSample* mix, int from, int to,
                                                const Coefficients& k, Pair* z1, Pair* z2,
                                                double level, double level_step) {
    __m128d s1[kEqualizerBands], s2[kEqualizerBands];
    const __m128d high = _mm_set1_pd(2147483647.0), low = _mm_set1_pd(-2147483648.0);
    for (int b = 0; b < kEqualizerBands; ++b) {
        s1[b] = __m128d(z1[b]);
        s2[b] = __m128d(z2[b]);
    }
    for (int f = from; f < to; ++f) {
        level += level_step;
        MixSample* frame = mix + std::size_t(f) * kChannels;
        __m128d x = _mm_set_pd(double(frame[1]), double(frame[0]));
#pragma GCC unroll 10
        for (int b = 0; b < kEqualizerBands; ++b) {
            const __m128d y = _mm_fmadd_pd(__m128d(k.b0[b]), x, s1[b]);
            s1[b] = _mm_fmadd_pd(__m128d(k.b1[b]), x, _mm_fmadd_pd(__m128d(k.a1[b]), y, s2[b]));
            s2[b] = _mm_fmadd_pd(__m128d(k.b2[b]), x, _mm_mul_pd(__m128d(k.a2[b]), y));
            x = y;
        }
        // Rounded to the nearest whole sample (halves to even), within range.
        const __m128d out = _mm_max_pd(_mm_min_pd(_mm_mul_pd(x, _mm_set1_pd(level)), high), low);
        const __m128i whole = _mm_cvtpd_epi32(out);
        frame[0] = _mm_cvtsi128_si32(whole);
        frame[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
    }
    for (int b = 0; b < kEqualizerBands; ++b) {
        z1[b] = Pair(s1[b]);
        z2[b] = Pair(s2[b]);
    }
}
#endif

void FilterFrames(MixSample* mix, int from, int to, const Biquad* filters, Pair* z1, Pair* z2,
                  int bands, double level, double level_step) {
    const Coefficients k(filters, bands);
#if defined(__x86_64__)
    static const bool fused = __builtin_cpu_supports("fma");
    if (fused && bands == kEqualizerBands)
        return FilterFused(mix, from, to, k, z1, z2, level, level_step);
#endif
    FilterPlain(mix, from, to, k, z1, z2, bands, level, level_step);
}

// The pictures' copy of the bank: only the bands that change anything, and
// how long the slowest of them takes to settle (its ringing decayed to
// under 1 %).
PictureFilter PictureFilterOf(const EqualizerSettings& s, const Filters& filters,
                              double headroom_db) {
    PictureFilter p;
    if (!s.enabled) return p;
    double slowest = 0; // frames for a filter's ringing to fall by e
    for (int b = 0; b < filters.count; ++b) {
        if (Clamped(s.bands_db[std::size_t(b)]) == 0) continue;
        const Biquad& f = filters.filter[b];
        p.filters[p.count++] = f;
        // Its poles lie at radius sqrt(a2).
        if (f.a2 > 0 && f.a2 < 1) slowest = std::max(slowest, -2 / std::log(f.a2));
    }
    p.level = std::pow(10.0, (Clamped(s.preamp_db) - headroom_db) / 20);
    p.lead = int(std::ceil(slowest * 5));
    if (p.count == 0 && p.level == 1) return {};
    return p;
}

} // namespace

Biquad PeakingFilter(double centre, double gain_db, double rate) {
    const double a = std::pow(10.0, gain_db / 40);
    const double w0 = 2 * kPi * centre / rate;
    const double sin_w0 = std::sin(w0), cos_w0 = std::cos(w0);
    const double alpha = sin_w0 * std::sinh(std::log(2.0) / 2 * kBandwidthOctaves * w0 / sin_w0);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * cos_w0 / a0, (1 - alpha * a) / a0, -2 * cos_w0 / a0,
            (1 - alpha / a) / a0};
}

double HeadroomDb(const EqualizerSettings& s, double rate) {
    const Filters filters = FiltersOf(s, rate);
    double loudest = -1e9;
    // Every third of a semitone from 20 Hz to the rate's limit, and the centres.
    for (double hz = 20; hz < rate / 2; hz *= std::pow(2.0, 1.0 / 36))
        loudest = std::max(loudest, BandsDb(filters, hz, rate));
    for (const double centre : kEqualizerCentres)
        if (Audible(centre, rate)) loudest = std::max(loudest, BandsDb(filters, centre, rate));
    return std::max(0.0, loudest + Clamped(s.preamp_db));
}

double ResponseDb(const EqualizerSettings& s, double hz, double rate) {
    return BandsDb(FiltersOf(s, rate), hz, rate) + Clamped(s.preamp_db) - HeadroomDb(s, rate);
}

Equalizer::Equalizer(int rate) : rate_(rate) {
    active_bands_ = 0;
    for (const double centre : kEqualizerCentres)
        active_bands_ += Audible(centre, rate_);
}

void Equalizer::set(const EqualizerSettings& s) {
    for (int b = 0; b < kEqualizerBands; ++b)
        bands_db_[std::size_t(b)].store(float(Clamped(s.bands_db[std::size_t(b)])),
                                        std::memory_order_relaxed);
    preamp_db_.store(float(Clamped(s.preamp_db)), std::memory_order_relaxed);
    // Worked out here, never in the device callback.
    const double headroom = HeadroomDb(s, rate_);
    headroom_db_.store(float(headroom), std::memory_order_relaxed);
    // What the pictures' spectra are multiplied by, bin by bin.
    const Filters filters = FiltersOf(s, rate_);
    const auto table = [&](int size) {
        std::vector<float> gains(std::size_t(size / 2));
        for (int k = 0; k < size / 2; ++k) {
            const double db = BandsDb(filters, std::max(1.0, k * rate_ / size), rate_) +
                              Clamped(s.preamp_db) - headroom;
            gains[std::size_t(k)] = float(std::pow(10.0, db / 20));
        }
        return gains;
    };
    const PictureFilter picture = PictureFilterOf(s, filters, headroom);
    {
        std::vector<float> small = table(256), large = table(1024);
        std::lock_guard lock(gains_mutex_);
        small_gains_ = std::move(small);
        large_gains_ = std::move(large);
        picture_ = picture;
    }
    enabled_.store(s.enabled, std::memory_order_release);
}

bool Equalizer::bin_gains(int size, float* out) const {
    if (!enabled_.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(gains_mutex_);
    const std::vector<float>& table = size == 256 ? small_gains_ : large_gains_;
    if (table.size() != std::size_t(size / 2)) return false;
    std::copy(table.begin(), table.end(), out);
    return true;
}

PictureFilter Equalizer::picture_filter() const {
    if (!enabled_.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(gains_mutex_);
    return picture_;
}

void FilterMix(MixSample* mix, int frames, const Biquad* filters, int count, Pair* z1, Pair* z2,
               double level) {
    FilterFrames(mix, 0, frames, filters, z1, z2, count, level, 0);
}

EqualizerSettings Equalizer::settings() const {
    EqualizerSettings s;
    s.enabled = enabled_.load(std::memory_order_acquire);
    s.preamp_db = preamp_db_.load(std::memory_order_relaxed);
    for (int b = 0; b < kEqualizerBands; ++b)
        s.bands_db[std::size_t(b)] = bands_db_[std::size_t(b)].load(std::memory_order_relaxed);
    return s;
}

void Equalizer::retune(const EqualizerSettings& target, double share) {
    for (int b = 0; b < active_bands_; ++b) {
        Band& band = bands_[std::size_t(b)];
        const double wanted = target.bands_db[std::size_t(b)];
        if (band.gain_db == wanted) continue;
        band.gain_db = share >= 1 ? wanted : band.gain_db + (wanted - band.gain_db) * share;
        band.filter = PeakingFilter(kEqualizerCentres[std::size_t(b)], band.gain_db, rate_);
    }
}

void Equalizer::process(MixSample* mix, int frames) {
    const bool enabled = enabled_.load(std::memory_order_acquire);
    if (!enabled && !running_) return; // off: the mix as it is, bit for bit
    EqualizerSettings target;
    if (enabled) target = settings();
    // Off glides to flat: every gain and the level to 0 dB.
    const double target_level =
        enabled ? target.preamp_db - headroom_db_.load(std::memory_order_relaxed) : 0;
    running_ = true;
    // Settled where it was set: the block in one go.
    bool settled = level_db_ == target_level;
    for (int b = 0; b < active_bands_ && settled; ++b)
        settled = bands_[std::size_t(b)].gain_db == double(target.bands_db[std::size_t(b)]);
    const int steps = settled ? 1 : std::max(1, (frames + kGlideFrames - 1) / kGlideFrames);
    for (int step = 0; step < steps; ++step) {
        const int from = settled ? 0 : step * kGlideFrames;
        const int to = settled ? frames : std::min(frames, from + kGlideFrames);
        // The share of what is left to go that this step takes: all of it by
        // the block's last step.
        const double share = 1.0 / double(steps - step);
        retune(target, share);
        const double start_level = std::pow(10.0, level_db_ / 20);
        level_db_ =
            step + 1 == steps ? target_level : level_db_ + (target_level - level_db_) * share;
        const double end_level = std::pow(10.0, level_db_ / 20);
        const double level_step = (end_level - start_level) / double(std::max(1, to - from));
        Biquad filters[kEqualizerBands];
        for (int b = 0; b < active_bands_; ++b)
            filters[b] = bands_[std::size_t(b)].filter;
        FilterFrames(mix, from, to, filters, state_[0].data(), state_[1].data(), active_bands_,
                     start_level, level_step);
    }
    if (enabled) return;
    // Flat now; once the filters have rung out, the mix is left as it is.
    double ringing = 0;
    for (const auto& state : state_)
        for (int b = 0; b < active_bands_; ++b)
            for (int c = 0; c < kChannels; ++c)
                ringing = std::max(ringing, std::abs(state[std::size_t(b)][c]));
    if (ringing < kQuiet) {
        running_ = false;
        for (Band& band : bands_)
            band = Band{};
        for (auto& state : state_)
            state.fill(Pair{0, 0});
        level_db_ = 0;
    }
}

} // namespace kelvari::audio
