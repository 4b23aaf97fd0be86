// The visualisation's shared pieces: palette, sine and cosine tables, colour
// cycle, the fade, the logo stamp and the logo decoder.
#include "audio_data.h"
#include "colour_cycle.h"
#include "frame_buffer.h"
#include "frame_effects.h"
#include "fxmove.h"
#include "logo_text.h"
#include "palette.h"
#include "random_source.h"
#include "trig_tables.h"
#include "visualisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace kelvari::visual;

namespace {

const TrigTables& tables() {
    static const TrigTables t;
    return t;
}

// Sets channel `shift` (0 blue, 8 green, 16 red) of every pixel to `value`.
void fill(FrameBuffer& bmp, int value) {
    for (int r = 0; r < bmp.Height(); ++r)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.ScanLine(r)[x] = 0xFF000000u | std::uint32_t(value) * 0x010101u;
}

TEST(Palette, OnceAroundTheHueCircle) {
    const RgbTable t = MakeRgbTable();
    const struct {
        int k, r, g, b;
    } cases[] = {{0, 255, 4, 0},     {62, 255, 252, 0}, {63, 255, 255, 0},  {64, 251, 255, 0},
                 {127, 0, 255, 0},   {128, 0, 255, 4},  {191, 0, 255, 255}, {255, 0, 0, 255},
                 {319, 255, 0, 255}, {383, 255, 0, 0},  {384, 0, 0, 0},     {1000, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(t[std::size_t(c.k)].R, c.r) << c.k;
        EXPECT_EQ(t[std::size_t(c.k)].G, c.g) << c.k;
        EXPECT_EQ(t[std::size_t(c.k)].B, c.b) << c.k;
    }
}

TEST(TrigTables, EntriesDriftAndTheLookupsTruncate) {
    const auto& t = tables();
    EXPECT_NEAR(t.sin_table[100], std::sin(0.9999993), 1e-6);
    EXPECT_NEAR(t.sin_table[25500], -0.45303, 1e-5);
    EXPECT_NEAR(t.sin_table[35995], std::sin(359.99002), 1e-4);
    EXPECT_NE(t.sin_table[35995], 0.0f);
    for (int i = 35996; i <= 36000; ++i)
        EXPECT_EQ(t.sin_table[std::size_t(i)], 0.0f) << i; // the loop ends at 35996 entries
    EXPECT_EQ(t.cos_table[0], 1.0f);

    EXPECT_NEAR(t.sins(1.0f), 0.84147f, 1e-5);
    EXPECT_EQ(t.sins(0.01f), 0.0f); // 0.01 in single precision is just below 0.01
    EXPECT_NEAR(t.sins(255.0f), -0.45303f, 1e-5);
    EXPECT_EQ(t.sins(359.97f), 0.0f);
    EXPECT_EQ(t.coss(359.97f), 0.0f);
    EXPECT_EQ(t.coss(400.0f), 1.0f);
    EXPECT_EQ(t.sins(400.0f), 0.0f);
    EXPECT_EQ(t.coss(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST(ColourCycle, TheFirstFrameAndAChannelDrawnAtOnce) {
    kelvari::random::FreezeRandomize(true);
    kelvari::random::SeedRandom(3);
    ColourCycle c;
    c.step(tables());
    EXPECT_EQ(c.cr, 115); // |trunc(sins(255.0) x 255)|
    EXPECT_DOUBLE_EQ(c.r_time, 255.01);
    // 115 is below 128: a new channel and count are drawn on the same frame.
    kelvari::random::SeedRandom(3);
    const int cs = kelvari::random::Random(3), cc = kelvari::random::Random(200);
    EXPECT_EQ(c.cs, cs);
    EXPECT_EQ(c.cc, cc);
    kelvari::random::FreezeRandomize(false);
}

TEST(ColourCycle, APhaseGoesOnCyclingPastTheTablesEnd) {
    ColourCycle c;
    c.cs = 0;
    c.cc = 1 << 30; // red cycles all along
    c.cg = c.cb = 200;
    int lit_after_wrap = 0;
    for (int frame = 0; frame < 40000; ++frame) {
        c.cs = 0;
        c.step(tables());
        EXPECT_LE(c.r_time, 359.99);
        if (frame > 20000 && c.cr > 0) ++lit_after_wrap;
    }
    EXPECT_GT(lit_after_wrap, 10000); // red still rises and falls, long after 10 500 frames
}

TEST(FrameBuffer, ARowIsBlackUnlessOneOfItsPixelsHasColour) {
    // A lit pixel anywhere, at the start, the end or the odd pixels a width
    // leaves past its blocks, makes the row lit; the fourth byte never does.
    const struct {
        int width, x;
        std::uint32_t pixel;
        bool black;
    } cases[] = {
        {512, 0, 0xFF000001u, false},  {512, 15, 0xFF010000u, false},
        {512, 16, 0xFF000100u, false}, {512, 511, 0xFF000001u, false},
        {512, 300, 0xFF000000u, true}, {512, 300, 0x7F000000u, true},
        {21, 20, 0xFF000001u, false},  {21, 16, 0xFF000001u, false},
        {21, 20, 0xFF000000u, true},   {3, 2, 0xFF000100u, false},
    };
    for (const auto& c : cases) {
        FrameBuffer bmp(c.width, 4);
        bmp.ScanLine(1)[c.x] = c.pixel;
        EXPECT_EQ(bmp.rowIsBlack(1), c.black) << c.width << " wide, pixel " << c.x;
        EXPECT_TRUE(bmp.rowIsBlack(0));
        EXPECT_TRUE(bmp.rowIsBlack(2));
    }
}

TEST(Blur, ASinglePixelSpreadsUpAndToTheRight) {
    FrameBuffer bmp;
    bmp.ScanLine(100)[100] |= 0xFFu; // blue 255
    blur(bmp, 0);
    const int expected[4][4] = {{3, 3, 2, 1}, {15, 11, 5, 2}, {63, 31, 11, 3}, {0, 63, 15, 3}};
    int lit = 0;
    for (int r = 0; r < 512; ++r)
        for (int x = 0; x < 512; ++x) {
            const int v = Blue(bmp.ScanLine(r)[x]);
            const bool inside = r >= 98 && r <= 101 && x >= 99 && x <= 102;
            if (inside)
                EXPECT_EQ(v, expected[r - 98][x - 99]) << x << "," << r;
            else if (v != 0)
                ++lit;
            EXPECT_EQ(Red(bmp.ScanLine(r)[x]), 0);
        }
    EXPECT_EQ(lit, 0);
}

TEST(Blur, EdgesBlackAndSub) {
    FrameBuffer bmp;
    blur(bmp, 5);
    EXPECT_EQ(bmp.ScanLine(300)[300], 0xFF000000u); // black stays black, fourth byte kept

    fill(bmp, 200);
    blur(bmp, 0);
    EXPECT_EQ(Green(bmp.ScanLine(511)[0]), 100); // two neighbours, still divided by 4

    fill(bmp, 14);
    blur(bmp, 14);
    EXPECT_EQ(bmp.ScanLine(200)[200] & 0xFFFFFF, 0u); // 56 / 4 - 14 = 0
}

// The rows a FrameBuffer remembers as black are black.
void expect_black_rows_true(FrameBuffer& bmp, const char* after) {
    const std::vector<char> remembered = bmp.blackRows();
    for (int r = 0; r < bmp.Height(); ++r)
        if (remembered[std::size_t(r)]) {
            EXPECT_TRUE(bmp.rowIsBlack(r)) << "row " << r << " after " << after;
        }
}

// The fade against its definition, on pictures of every shape and on every
// processor path: test_pixels.cpp.

TEST(Logo, StampsItsRectangleAndNothingElse) {
    FrameBuffer bmp;
    fill(bmp, 7);
    std::vector<std::uint8_t> pts;
    for (int k = 0; k < 2860; ++k)
        pts.insert(pts.end(), {std::uint8_t(k % 251), 0, std::uint8_t(k % 2 ? 0 : 9)});
    logo(bmp, pts);
    for (int x = 0; x < 512; ++x) {
        EXPECT_EQ(bmp.ScanLine(495)[x], 0xFF070707u);
        EXPECT_EQ(bmp.ScanLine(509)[x], 0xFF070707u);
    }
    for (int r = 496; r <= 508; ++r) {
        EXPECT_EQ(bmp.ScanLine(r)[220], 0xFF070707u);
        for (int i = 0; i < 220; ++i) {
            const int k = 220 * (r - 496) + i;
            const std::uint32_t p = bmp.ScanLine(r)[i];
            ASSERT_EQ(Red(p), k % 251);
            ASSERT_EQ(Green(p), 0);
            ASSERT_EQ(Blue(p), k % 2 ? 0 : 9); // black pixels written too
        }
    }
}

TEST(LogoText, Decodes) {
    int beeps = 0;
    const auto beep = [&] { ++beeps; };
    const struct {
        const char* text;
        std::vector<std::uint8_t> pixels;
        int beeps;
    } cases[] = {
        {",255,0,3,65280,", {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0}, 0},
        {",255,0", {255, 0, 0}, 0},
        {",2\r\n55,", {255, 0, 0}, 0}, // a line break inside a number
        {",0,0,16711680,", {0, 0, 255}, 0},
        {",x,255,", {255, 0, 0}, 1}, // a token that is not a number beeps and is skipped
    };
    for (const auto& c : cases) {
        beeps = 0;
        EXPECT_EQ(DecodeLogo(QString::fromLatin1(c.text), beep), c.pixels) << c.text;
        EXPECT_EQ(beeps, c.beeps) << c.text;
    }
}

// Chosen samples in place of the playing track: every frame the same word,
// or only the first `bytes` bytes of a fetch delivered.
struct Samples : AudioData {
    std::uint32_t word = 0;
    std::uint32_t bytes = 2048;
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        auto* words = static_cast<std::uint32_t*>(buffer);
        for (std::uint32_t i = 0; i < std::min(length, bytes) / 4; ++i)
            words[i] = word;
        return std::min(length, bytes);
    }
};

TEST(AudioData, AShortFetchReadsAsSilence) {
    Samples source;
    source.word = 0x00010001u;
    source.bytes = 100;
    TWaveData wave;
    wave.fill(0xDEADBEEF);
    FetchWave(source, wave);
    EXPECT_EQ(SampleSum(wave[24]), 2);
    EXPECT_EQ(wave[25], 0u);
    EXPECT_EQ(wave[2048], 0u);
    EXPECT_EQ(SampleSum(0x8000FFFFu), -32769); // both halves signed
}

// The spread pixel by pixel, sparkles drawn from the same source.
void fxmove_by_hand(std::vector<std::vector<std::uint32_t>>& px, std::uint32_t colour,
                    Sparkles& sparkles) {
    const int h_total = int(px.size()), w = int(px[0].size()), h = h_total / 2;
    const auto take = [](std::uint32_t& p, std::uint32_t from) {
        p = (p & 0xFF000000u) | (from & 0xFFFFFFu);
    };
    for (int k = h_total - 1; k >= h_total - h; --k)
        for (int x = 0; x < w; ++x)
            take(px[k][x], px[k - 1][x]);
    std::int64_t next = sparkles.gap(), at = 0;
    for (int k = 0; k <= h_total - h; ++k)
        for (int x = 0; x < w; ++x, ++at) {
            if (at != next) {
                take(px[k][x], px[k + 1][x]);
                continue;
            }
            next = at + 1 + sparkles.gap();
            if (Red(px[k][x]) != 0) take(px[k][x], colour);
        }
}

TEST(Fxmove, MatchesThePixelByPixelSpreadAroundBlackRows) {
    // Lit rows among black ones: at the centre, next to it, at the edges, and
    // rows with only green (no red, so sparkles leave them as they are).
    const struct {
        std::vector<int> lit;
        std::uint32_t colour;
    } cases[] = {{{}, 0x00FF0000u},         {{255, 256}, 0x00FF0000u},
                 {{0, 511}, 0x00FF0000u},   {{100, 101, 400}, 0x00FF0000u},
                 {{257, 254}, 0x0000FF00u}, {{3}, 0x0000FF00u}};
    for (const auto& c : cases) {
        for (std::uint64_t seed : {1u, 7u, 99u}) {
            FrameBuffer bmp;
            std::vector<std::vector<std::uint32_t>> expected(
                512, std::vector<std::uint32_t>(512, 0xFF000000u));
            for (int r : c.lit)
                for (int x = 0; x < 512; ++x) {
                    const std::uint32_t p =
                        0xFF000000u | (c.colour & (x % 3 ? 0xFFFFFFu : 0x00FF00u));
                    bmp.ScanLine(r)[x] = p;
                    expected[std::size_t(r)][std::size_t(x)] = p;
                }
            // Twice, so the second spread starts from the black rows the first left.
            for (int frame = 0; frame < 2; ++frame) {
                Sparkles mine(seed + std::uint64_t(frame)), theirs(seed + std::uint64_t(frame));
                fxmove(bmp, 0x12, 0x34, 0x56, mine);
                fxmove_by_hand(expected, 0x123456u, theirs);
                expect_black_rows_true(bmp, "fxmove");
            }
            int wrong = 0;
            for (int r = 0; r < 512; ++r)
                for (int x = 0; x < 512; ++x)
                    wrong += bmp.ScanLine(r)[x] != expected[std::size_t(r)][std::size_t(x)];
            EXPECT_EQ(wrong, 0) << "seed " << seed;
        }
    }
}

TEST(Fxmove, HalvesMoveApartAndSparklesStayUpAndOnRed) {
    FrameBuffer bmp;
    // Each row's pixels name their row in green; every other column has red.
    for (int r = 0; r < 512; ++r)
        for (int x = 0; x < 512; ++x)
            bmp.ScanLine(r)[x] = 0xAB000000u | std::uint32_t(r % 256) << 8 |
                                 std::uint32_t(x % 2 ? 0 : 0x10) << 16 | std::uint32_t(r / 256);
    Sparkles sparkles(1);
    fxmove(bmp, 0xFF, 0xFF, 0xFF, sparkles);
    int lit = 0;
    for (int r = 0; r < 512; ++r)
        for (int x = 0; x < 512; ++x) {
            const std::uint32_t p = bmp.ScanLine(r)[x];
            ASSERT_EQ(p >> 24, 0xABu); // the fourth byte is never touched
            if ((p & 0xFFFFFF) == 0xFFFFFF) {
                ++lit;
                ASSERT_LE(r, 256) << "a sparkle in the lower half";
                ASSERT_EQ(x % 2, 0) << "a sparkle on a pixel without red";
                continue;
            }
            const int from = r <= 254 ? r + 1 : r <= 256 ? r : r - 1;
            const int now = Green(p) + 256 * Blue(p);
            // A sparkle that falls on a pixel without red leaves it as it was.
            if (now == r && from != r && x % 2 == 1 && r <= 256) continue;
            ASSERT_EQ(now, from) << x << "," << r;
        }
    // About 131 584 / 2048 = 64 draws land, half of them on red.
    EXPECT_GT(lit, 8);
    EXPECT_LT(lit, 80);
}

// Loud noise, different at every fetch: the wave jumps all over.
struct Noise : AudioData {
    std::uint32_t seed = 5;
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        if (length & 0x80000000u) { // a spectrum: 128 or 512 magnitudes
            const std::uint32_t values = length == kFFT1024 ? 512 : 128;
            for (std::uint32_t i = 0; i < values; ++i) {
                seed = seed * 1664525u + 1013904223u;
                static_cast<float*>(buffer)[i] = float(seed >> 8) / float(1u << 24) * 0.3f;
            }
            return values * 4;
        }
        auto* words = static_cast<std::uint32_t*>(buffer);
        for (std::uint32_t i = 0; i < length / 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            words[i] = seed;
        }
        return length;
    }
};

TEST(Scenes, RowsRememberedBlackStayBlackWhileLoudMusicPlays) {
    // A row the picture remembers as black is passed over by the fade and
    // the spread and not sent to the screen: a scene that drew on it without
    // saying so would leave a stale, unfaded picture behind.
    Noise noise;
    auto v = std::make_unique<Visualisation>();
    v->logo_pts.assign(2860 * 3, 0x80);
    const char* names[] = {"the sea", "the ring", "the universe", "the colour rhythm",
                           "the music space"};
    for (int frame = 0; frame < 150; ++frame) {
        v->colours.step(v->tables);
        const int scene = frame / 10 % 5;
        DrawScene(*v, scene, noise);
        expect_black_rows_true(v->bmp, names[scene]);
    }
}

TEST(Scenes, SilenceDrawsAFlatSeaAndTwoRoundRings) {
    Samples silence;
    auto v = std::make_unique<Visualisation>();
    v->colours.cr = 200;
    DrawWave(*v, silence, 256);
    const auto red = [&](int x, int y) { return Red(v->bmp.ScanLine(y)[x]); };
    for (int x = 2; x < 510; ++x) {
        ASSERT_GT(red(x, 256), 0) << x;
        ASSERT_EQ(red(x, 250), 0) << x;
        ASSERT_EQ(red(x, 262), 0) << x;
    }

    auto ring = std::make_unique<Visualisation>();
    ring->colours.cr = 200;
    DrawCircle(*ring, silence, 256, 256);
    // Lit within a pixel of (x, y): the smoothing spreads a line over the
    // pixels either side of its integer coordinates.
    const auto lit = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((ring->bmp.ScanLine(y + dy)[x + dx] & 0xFFFFFF) != 0) return true;
        return false;
    };
    for (const auto& [x, y] : {std::pair{256, 336}, {336, 256}, {176, 256}, {256, 176}})
        EXPECT_TRUE(lit(x, y)) << "outer ring at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{256, 266}, {266, 256}, {246, 256}, {256, 246}})
        EXPECT_TRUE(lit(x, y)) << "inner ring at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{256, 256}, {256, 300}, {300, 256}, {256, 360}})
        EXPECT_FALSE(lit(x, y)) << "nothing at " << x << "," << y;
    // The thin light line runs along the thick ring: the cycling colour
    // (200, 0, 0) lightened to (255, 80, 80) and turned round is (80, 255, 80).
    bool light_seen = false;
    for (int y = 332; y <= 340; ++y) {
        const std::uint32_t p = ring->bmp.ScanLine(y)[256];
        light_seen |= Green(p) > Red(p) && Green(p) > Blue(p);
    }
    EXPECT_TRUE(light_seen);
}

} // namespace
