// ReplayGain: the values read from each kind of tag, and the level a stream
// plays at in each mode.
#include "decoder.h"
#include "replay_gain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using kelvari::audio::ParseGainDb;
using kelvari::audio::ParsePeak;
using kelvari::audio::ReplayGain;
using kelvari::audio::ReplayGainFactor;
using kelvari::audio::ReplayGainMode;
using kelvari::test::fixture;

namespace {

using Value = std::optional<double>;

// Each text goes through both parsers, and nullopt means the text was refused, which differs from
// a gain of 0. The unit is optional for a gain, so "0.988547" passes as both, while "-0.5" is a
// gain but no peak. "99 dB" is well formed and still refused.
TEST(ReplayGain, TagTextsReadAsTaggersWriteThem) {
    const struct {
        const char* text;
        Value gain, peak;
    } cases[] = {
        {"-6.48 dB", -6.48, std::nullopt},     {"+1.2 dB", 1.2, std::nullopt},
        {" -3 db ", -3, std::nullopt},         {"-6,5 dB", -6.5, std::nullopt},
        {"0.988547", 0.988547, 0.988547},      {"loud", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},      {"-6.5 dBFS", std::nullopt, std::nullopt},
        {"99 dB", std::nullopt, std::nullopt}, {"-0.5", -0.5, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compared exactly, without a tolerance: the parsed value must be the same double as the
        // literal in the table.
        EXPECT_EQ(ParseGainDb(c.text), c.gain);
        EXPECT_EQ(ParsePeak(c.text), c.peak);
    }
}

// The four values are independent: rg.mp3 has an album peak but no track peak, and an absent one
// must stay empty, not become 0.
TEST(ReplayGain, EachKindOfTagIsRead) {
    const struct {
        const char* file;
        Value track_gain, track_peak, album_gain, album_peak;
    } cases[] = {
        {"rg.flac", 12.0, 0.5, std::nullopt, std::nullopt},         // Vorbis comments
        {"rg.mp3", -3.5, std::nullopt, -5.25, 0.9},                 // ID3v2
        {"rg.ogg", -2.0, std::nullopt, std::nullopt, std::nullopt}, // the stream's comments
        {"rg.m4a", -4.0, 0.7, std::nullopt, std::nullopt},          // MP4
        {"rg.wv", 1.5, std::nullopt, std::nullopt, std::nullopt},   // APE, one value damaged
        {"tone.wav", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto decoder = kelvari::audio::Decoder::open(fixture(c.file));
        ASSERT_TRUE(decoder);
        const ReplayGain& g = decoder->replay_gain();
        // Presence must agree before the values are compared; when both are empty, the test of got
        // stops either from being dereferenced.
        const auto near = [](Value got, Value want) {
            return got.has_value() == want.has_value() && (!got || std::abs(*got - *want) < 1e-3);
        };
        EXPECT_TRUE(near(g.track_gain_db, c.track_gain));
        EXPECT_TRUE(near(g.track_peak, c.track_peak));
        EXPECT_TRUE(near(g.album_gain_db, c.album_gain));
        EXPECT_TRUE(near(g.album_peak, c.album_peak));
    }
}

TEST(ReplayGain, TheFactorOfEachMode) {
    const ReplayGain none;
    // A gain of g dB is the factor 10^(g/20), so -6.0206 gives 0.5 and -12.0412 gives 0.25.
    const ReplayGain track_only{-6.0206, std::nullopt, std::nullopt, std::nullopt};
    const ReplayGain both{-6.0206, 1.0, -12.0412, 1.0};
    // Alone, 12 dB would be about 3.98; the peak of 0.5 allows 1 / 0.5 = 2. Album mode gives 2 as
    // well, since without album values it uses the track's gain and peak.
    const ReplayGain raised{12.0, 0.5, std::nullopt, std::nullopt}; // the peak caps it at 2
    const struct {
        const ReplayGain* gain;
        ReplayGainMode mode;
        float factor;
    } cases[] = {
        {&both, ReplayGainMode::Off, 1.0f},     {&none, ReplayGainMode::Track, 1.0f},
        {&none, ReplayGainMode::Album, 1.0f},   {&both, ReplayGainMode::Track, 0.5f},
        {&both, ReplayGainMode::Album, 0.25f},  {&track_only, ReplayGainMode::Album, 0.5f},
        {&raised, ReplayGainMode::Track, 2.0f}, {&raised, ReplayGainMode::Album, 2.0f},
    };
    // The gains above are rounded to four decimals, so the factors only come close to 0.5 and
    // 0.25.
    for (const auto& c : cases)
        EXPECT_NEAR(ReplayGainFactor(*c.gain, c.mode), c.factor, 1e-4);
}

} // namespace
