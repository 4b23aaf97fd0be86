// The equalizer's filters, on their own: each band's gain at its centre as
// designed, off as nothing at all, no click when it changes, and no clipping
// however far it boosts.
#include "equalizer.h"
#include "picture_equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using kelvari::audio::Equalizer;
using kelvari::audio::EqualizerSettings;
using kelvari::audio::kEqualizerCentres;
using kelvari::audio::MixSample;
using kelvari::audio::Sample;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// `seconds` of a sine at `hz`, `amplitude` of full scale, in stereo.
std::vector<MixSample> Sine(double hz, double seconds, double amplitude = 0.25) {
    const int frames = int(seconds * kRate);
    std::vector<MixSample> s(std::size_t(frames) * 2);
    for (int f = 0; f < frames; ++f)
        s[std::size_t(f) * 2] = s[std::size_t(f) * 2 + 1] =
            MixSample(std::lrint(32767 * amplitude * std::sin(2 * kPi * hz * f / kRate)));
    return s;
}

// Through `eq` in blocks of 2048 frames, as the device hands them over.
void Filter(Equalizer& eq, std::vector<MixSample>& mix) {
    const int frames = int(mix.size() / 2);
    for (int f = 0; f < frames; f += 2048)
        eq.process(mix.data() + std::size_t(f) * 2, std::min(2048, frames - f));
}

double RmsDb(const std::vector<MixSample>& s, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * double(s[i]);
    return 10 * std::log10(sum / double(s.size() - from));
}

EqualizerSettings Preset() {
    EqualizerSettings s;
    s.enabled = true;
    s.preamp_db = -3;
    s.bands_db = {12, -12, 6, 0, -6, 9, -3, 12, -9, 4};
    return s;
}

TEST(Equalizer, EachBandIsHeardAsDesignedAtItsCentre) {
    const EqualizerSettings s = Preset();
    for (const double centre : kEqualizerCentres) {
        SCOPED_TRACE(centre);
        Equalizer eq(kRate);
        eq.set(s);
        const std::vector<MixSample> in = Sine(centre, 2.0);
        std::vector<MixSample> out = in;
        Filter(eq, out);
        // After a second the filters have settled, even the lowest band's.
        const std::size_t settled = std::size_t(kRate) * 2;
        const double measured = RmsDb(out, settled) - RmsDb(in, settled);
        EXPECT_NEAR(measured, kelvari::audio::ResponseDb(s, centre, kRate), 0.5);
    }
    // The headroom puts the loudest frequency at full scale, no higher.
    double loudest = -100;
    for (double hz = 20; hz < kRate / 2; hz *= 1.01)
        loudest = std::max(loudest, kelvari::audio::ResponseDb(s, hz, kRate));
    EXPECT_GT(kelvari::audio::HeadroomDb(s, kRate), 0);
    EXPECT_NEAR(loudest, 0, 0.05);
}

TEST(Equalizer, OffLeavesTheMixAsItIs) {
    std::mt19937 random(7);
    std::uniform_int_distribution<MixSample> any(-70000, 70000);
    std::vector<MixSample> mix(2048 * 2 * 8);
    for (auto& s : mix)
        s = any(random);
    const std::vector<MixSample> before = mix;
    Equalizer eq(kRate);
    Filter(eq, mix);
    EXPECT_EQ(mix, before);
    // Switched on and off again, it returns to leaving it as it is.
    eq.set(Preset());
    Filter(eq, mix);
    EqualizerSettings off = Preset();
    off.enabled = false;
    eq.set(off);
    std::vector<MixSample> rest = Sine(440, 3.0);
    Filter(eq, rest);
    std::vector<MixSample> later = before;
    Filter(eq, later);
    EXPECT_EQ(later, before);
}

TEST(Equalizer, ChangesWhilePlayingGlideWithoutAClick) {
    // A low tone, whose steps from sample to sample are small: a switch or a
    // change that jumped would stand out far above them.
    std::vector<MixSample> mix = Sine(100, 3.0, 0.5);
    const auto largest_step = [](const std::vector<MixSample>& s, std::size_t from,
                                 std::size_t to) {
        long long most = 0;
        for (std::size_t i = from + 2; i < to; i += 2)
            most = std::max(most, std::llabs((long long)s[i] - s[i - 2]));
        return most;
    };
    const long long steady = largest_step(mix, 0, mix.size());
    Equalizer eq(kRate);
    EqualizerSettings s;
    const int frames = int(mix.size() / 2);
    for (int f = 0, block = 0; f < frames; f += 2048, ++block) {
        // On, a band changed, another, off, on again: one change a block.
        if (block % 4 == 1) {
            s.enabled = !s.enabled;
        } else if (block % 4 == 3) {
            s.bands_db[1] = s.bands_db[1] > 0 ? -12 : 12;
            s.bands_db[2] = -s.bands_db[1];
        }
        eq.set(s);
        eq.process(mix.data() + std::size_t(f) * 2, std::min(2048, frames - f));
    }
    // The loudest the filtered tone can be is 12 dB up (four times): its
    // steps, at the same frequency, no larger than four times the tone's.
    EXPECT_LE(largest_step(mix, 0, mix.size()), 4 * steady + 8);
}

TEST(Equalizer, AFullScaleToneBoostedComesOutWhole) {
    EqualizerSettings s;
    s.enabled = true;
    s.preamp_db = 12;
    s.bands_db.fill(12);
    for (const double hz : {31.0, 1000.0, 2828.0, 16000.0}) {
        SCOPED_TRACE(hz);
        Equalizer eq(kRate);
        eq.set(s);
        std::vector<MixSample> mix = Sine(hz, 2.0, 1.0);
        Filter(eq, mix);
        long long peak = 0;
        for (std::size_t i = std::size_t(kRate); i < mix.size(); ++i)
            peak = std::max(peak, std::llabs(mix[i]));
        EXPECT_LE(peak, 32767 + 64); // within the filters' own ripple of full scale
        // And as loud as designed there, not simply turned down.
        EXPECT_NEAR(20 * std::log10(double(peak) / 32767), kelvari::audio::ResponseDb(s, hz, kRate),
                    0.2);
    }
}

TEST(Equalizer, ABandAtTheRatesLimitIsLeftOut) {
    EqualizerSettings s;
    s.enabled = true;
    s.bands_db[9] = 12; // 16 kHz, the limit of 32 kHz
    EXPECT_NEAR(kelvari::audio::ResponseDb(s, 8000, 32000), 0, 1e-9);
    EXPECT_GT(kelvari::audio::ResponseDb(s, 16000, 44100), -1);
}

// The pictures' samples, asked for as a picture asks (after a step, again
// without one while paused, after a seek either way, on a new stream): each
// the same as the whole sound run once through the filters.
TEST(Equalizer, PicturesAreTheSoundAsFilteredInOnePass) {
    EqualizerSettings s;
    s.enabled = true;
    s.preamp_db = -3;
    s.bands_db = {12, -6, 0, 4, 0, 0, -12, 0, 6, 3};
    Equalizer eq(kRate);
    eq.set(s);
    const kelvari::audio::PictureFilter filter = eq.picture_filter();
    ASSERT_EQ(filter.count, 6);   // the flat bands left out
    ASSERT_GT(filter.lead, 2000); // the 31 Hz band's
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-9000, 9000);
    constexpr std::int64_t kFrames = kRate * 4;
    std::vector<Sample> sound(std::size_t(kFrames) * 2);
    for (Sample& x : sound)
        x = Sample(noise(random));
    std::vector<MixSample> heard(sound.begin(), sound.end());
    kelvari::audio::EqualizerPair z1[10] = {}, z2[10] = {};
    kelvari::audio::FilterMix(heard.data(), int(kFrames), filter.filters, filter.count, z1, z2,
                              filter.level);
    const auto read = [&](std::int64_t first, std::int64_t count, Sample* out) {
        for (std::int64_t f = 0; f < count; ++f)
            for (int c = 0; c < 2; ++c) {
                const std::int64_t at = first + f;
                out[f * 2 + c] = at >= 0 && at < kFrames ? sound[std::size_t(at * 2 + c)] : 0;
            }
    };
    kelvari::audio::PictureEqualizer pictures;
    struct Ask {
        std::uint32_t stream;
        std::int64_t first;
        int tolerance; // a picture from rest settles to within a few steps
    };
    // After a start from rest, what is left of its settling fades further.
    const Ask asks[] = {
        {1, 0, 0},     {1, 1470, 0},  {1, 2940, 0}, {1, 3000, 0}, // overlapping
        {1, 3000, 0},                                             // paused
        {1, 60000, 4}, {1, 61470, 2},                             // a seek on
        {1, 30000, 4}, {1, 31470, 2},                             // and back
        {2, 31982, 4}, {2, 33000, 2},                             // the next track
    };
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.first);
        Sample out[512 * 2];
        pictures.shape(ask.stream, filter, ask.first, 512, read, out);
        int worst = 0;
        for (int i = 0; i < 1024; ++i)
            worst = std::max(worst, std::abs(out[i] - std::clamp<MixSample>(
                                                          heard[std::size_t(ask.first * 2 + i)],
                                                          -32768, 32767)));
        EXPECT_LE(worst, ask.tolerance);
    }
}

} // namespace
