// The colour-rhythm scene: bars of whole tiles, caps pushed, held and
// falling, and the floor's darkened mirror.
#include "audio_data.h"
#include "caps.h"
#include "resources.h"
#include "visualisation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelvari::visual;

namespace {

// A spectrum of one magnitude in every bin.
struct Spectrum : AudioData {
    float magnitude = 0.0f;
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        const std::uint32_t values = length == kFFT1024 ? 512 : 128;
        for (std::uint32_t i = 0; i < values; ++i)
            static_cast<float*>(buffer)[i] = magnitude;
        return values * 4;
    }
};

std::unique_ptr<Visualisation> scene() {
    auto v = std::make_unique<Visualisation>();
    v->tiles = QImage(kelvari::resources::path("tiles.png")).convertToFormat(QImage::Format_RGB32);
    return v;
}

bool tile_pixel(const Visualisation& v, int bar, int x_in_tile, int y, int tile_row) {
    const auto want = v.tiles.pixel(20 * bar + x_in_tile, tile_row) & 0xFFFFFFu;
    return (v.bmp.ScanLine(y)[20 * bar + 5 + x_in_tile] & 0xFFFFFFu) == want;
}

TEST(ColourRhythm, BarsAreWholeTilesAndPushTheirCaps) {
    const struct {
        float magnitude;
        int top; // the highest tile's first row
        int cap; // where the cap is pushed to, or 0 when it is not
    } cases[] = {{0.0f, 256, 0}, {0.0625f, 166, 163}, {0.16f, 26, 20}, {1.0f, 26, 20}};
    for (const auto& c : cases) {
        auto v = scene();
        ASSERT_EQ(v->tiles.width(), 512);
        Spectrum song;
        song.magnitude = c.magnitude;
        DrawFFT(*v, song, 256, 256);
        for (int bar : {0, 12, 24}) {
            for (int y = c.top; y < 266; ++y)
                ASSERT_TRUE(tile_pixel(*v, bar, 8, y, (y - 256 + 1000) % 10))
                    << c.magnitude << ": bar " << bar << " row " << y;
            EXPECT_EQ(v->bmp.ScanLine(c.top - 1)[20 * bar + 5 + 8] & 0xFFFFFFu, 0u);
            const THLine& cap = v->HLine[std::size_t(bar)];
            EXPECT_EQ(cap.X, 20 * bar + 5);
            if (c.cap) {
                EXPECT_EQ(cap.Y, c.cap);
                EXPECT_EQ(cap.Count, 7); // pushed, then held once this frame
            } else {
                EXPECT_EQ(cap.Y, 247); // not pushed: 245 fell 2 rows
            }
        }
        // Row 266 is the floor's black first row; the bars' rows stay theirs.
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(v->bmp.ScanLine(266)[x] & 0xFFFFFFu, 0u) << x;
    }
}

TEST(ColourRhythm, ABarLevelWithItsCapDoesNotPushIt) {
    auto v = scene();
    for (THLine& cap : v->HLine)
        cap.Y = 163; // where a magnitude of 0.0625 puts the bar's top
    Spectrum song;
    song.magnitude = 0.0625f;
    DrawFFT(*v, song, 256, 256);
    EXPECT_EQ(v->HLine[3].Count, 0);
    EXPECT_EQ(v->HLine[3].Y, 165); // not held: it fell
}

TEST(ColourRhythm, CapsHoldEightFramesThenFallToTheBaseLine) {
    FrameBuffer bmp;
    const RgbTable palette = MakeRgbTable();
    std::vector<THLine> caps = MakeHLine(512);
    caps.resize(2);
    caps[0].X = 5;
    caps[0].Y = 100;
    caps[0].Count = 8; // pushed this frame
    caps[1].X = 25;
    caps[1].Y = 251; // an odd row, not held
    std::vector<int> rows;
    for (int frame = 0; frame < 100; ++frame) {
        DrawHL(caps, bmp, palette);
        rows.push_back(caps[0].Y);
    }
    for (int frame = 0; frame < 8; ++frame)
        EXPECT_EQ(rows[std::size_t(frame)], 100) << frame;
    EXPECT_EQ(rows[8], 102);
    EXPECT_EQ(rows[9], 104);
    EXPECT_EQ(rows.back(), 256);
    EXPECT_EQ(caps[1].Y, 257);
    // 15 pixels from X + 2, in the palette entry of the row less 20.
    const TRGBY& c = palette[256 - 20];
    const std::uint32_t colour =
        std::uint32_t(c.R) << 16 | std::uint32_t(c.G) << 8 | std::uint32_t(c.B);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ((bmp.ScanLine(256)[x] & 0xFFFFFFu) == colour, x >= 7 && x <= 21) << x;
}

TEST(ColourRhythm, TheFloorMirrorsTheUpperHalfDarkerAndRedder) {
    std::uint32_t white = 0xFFFFFFFFu, out = 0xAB000000u;
    LightRow(&out, &white, 1, 50);
    EXPECT_EQ(out, 0xABE1CDCDu); // red 225, green and blue 205, fourth byte kept

    auto v = scene();
    for (int x = 0; x < 512; ++x)
        v->bmp.ScanLine(200)[x] = 0xFFFFFFFFu;
    Spectrum silence;
    DrawFFT(*v, silence, 256, 256);
    // Row 200 (faded first) shows on row 266 + 56, darkened by 106
    // in blue and green and by 86 in red.
    const std::uint32_t above = v->bmp.ScanLine(200)[300], below = v->bmp.ScanLine(322)[300];
    ASSERT_GT(Red(above), 60);
    EXPECT_EQ(Blue(below), std::max(Blue(above) - 106, 0));
    EXPECT_EQ(Green(below), std::max(Green(above) - 106, 0));
    EXPECT_EQ(Red(below), std::max(Red(above) - 86, 0));
}

} // namespace
