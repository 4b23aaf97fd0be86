// The equalizer's presets: the built-in ones, Winamp's libraries built here
// byte by byte, AutoEQ's curves, and files that are none of them.
#include "equalizer_presets.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using kelvari::playback::EqualizerPreset;

namespace {

// Each record takes 268 bytes: a name field of 257, then ten band positions and the preamp. With
// the 31-byte header in front, record i starts at 31 + 268 * i.
QByteArray
WinampLibrary(const std::vector<std::pair<QByteArray, std::array<std::uint8_t, 11>>>& presets) {
    QByteArray bytes("Winamp EQ library file v1.1\x1a!--", 31);
    for (const auto& [name, positions] : presets) {
        QByteArray padded = name;
        // Zeros fill the rest of the field, so the positions start at the same offset whatever the
        // name's length; a longer name would be cut.
        padded.resize(257, '\0');
        bytes += padded;
        for (const std::uint8_t p : positions)
            bytes += char(p);
    }
    return bytes;
}

TEST(EqualizerPresets, TheBuiltInOnesAreNamedAndInRange) {
    const auto& presets = kelvari::playback::BuiltInPresets();
    QStringList names;
    for (const EqualizerPreset& p : presets) {
        names << p.name;
        for (const float db : p.bands_db)
            EXPECT_LE(std::abs(db), 12.0f) << p.name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"平直", "流行", "摇滚", "爵士", "古典", "舞曲", "低音增强",
                                  "高音增强", "人声"}));
    // The flat preset must come first, with every band at exactly 0 dB.
    EXPECT_EQ(presets.front().bands_db, (std::array<float, 10>{}));
}

TEST(EqualizerPresets, AWinampLibraryGivesItsPresetsAtTheirGains) {
    // 0 is the top of the range, 63 the bottom; the preamp byte last.
    const QByteArray bytes = WinampLibrary({
        {"Rock", {0, 63, 0, 63, 0, 63, 0, 63, 0, 63, 0}},
        {"\xe6\xb5\x81\xe8\xa1\x8c", {21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 42}}, // "流行"
    });
    const auto presets = kelvari::playback::ReadWinampPresets(bytes);
    ASSERT_TRUE(presets);
    ASSERT_EQ(presets->size(), 2u);
    EXPECT_EQ((*presets)[0].name, "Rock");
    EXPECT_EQ((*presets)[0].bands_db[0], 12.0f);
    EXPECT_EQ((*presets)[0].bands_db[1], -12.0f);
    EXPECT_EQ((*presets)[0].preamp_db, 12.0f);
    EXPECT_EQ((*presets)[1].name, "流行");
    // The 63 steps span 24 dB, so position 21 is 12 - 21 * 24 / 63 = 4 dB and 42 is -4 dB,
    // compared with a tolerance for float rounding.
    EXPECT_NEAR((*presets)[1].bands_db[5], 4.0f, 1e-5);
    EXPECT_NEAR((*presets)[1].preamp_db, -4.0f, 1e-5);
    // Damaged: another header, a preset cut short, a position beyond 63, nothing.
    QByteArray other = bytes;
    other[7] = 'X';
    QByteArray beyond = bytes;
    // Offset 31 + 257 is the first band of the first preset; 64 is the smallest position out of
    // range.
    beyond[31 + 257] = char(64);
    // One bad byte refuses the whole library, even when another preset in it is intact. A header
    // with no preset after it is refused too.
    for (const QByteArray& damaged :
         {other, bytes.left(bytes.size() - 1), beyond, bytes.left(31), QByteArray()})
        EXPECT_FALSE(kelvari::playback::ReadWinampPresets(damaged));
}

TEST(EqualizerPresets, AnAutoEqCurveIsReadAtTheCentres) {
    const auto preset = kelvari::playback::ReadGraphicEq(
        "GraphicEQ: 20 -3.0; 31 1.5; 62 2; 125 -1; 250 0; 500 0.5; 1000 -2; 2000 4; 4000 -6;"
        " 8000 20; 16000 -30; 20000 0\n",
        "HD 600");
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->name, "HD 600");
    EXPECT_EQ(preset->bands_db,
              (std::array<float, 10>{1.5f, 2, -1, 0, 0.5f, -2, 4, -6, 12, -12})); // kept in range
    // Between its points, by the logarithm of the frequency.
    const auto between = kelvari::playback::ReadGraphicEq("GraphicEQ: 10 0; 40 6", "x");
    ASSERT_TRUE(between);
    // 31 Hz lies about 0.816 of the way from 10 to 40 on a logarithmic scale, giving about 4.9 dB;
    // linear interpolation would give 4.2.
    EXPECT_NEAR(between->bands_db[0], 6 * std::log(31.0 / 10) / std::log(4.0), 1e-4);
    // Past the last point, the curve keeps that point's gain.
    EXPECT_EQ(between->bands_db[9], 6.0f);
    for (const char* text : {"", "ParametricEQ: 100 1", "GraphicEQ:", "GraphicEQ: 20 x; 30 1",
                             "GraphicEQ: -20 1", "GraphicEQ: 20 1 2"})
        EXPECT_FALSE(kelvari::playback::ReadGraphicEq(text, "x")) << text;
}

} // namespace
