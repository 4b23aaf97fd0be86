// The universe scene: the plain line its stars are drawn with, the stars'
// lives, and the rays and rings of a whole frame.
#include "audio_data.h"
#include "frame_buffer.h"
#include "plain_line.h"
#include "random_source.h"
#include "stars.h"
#include "visualisation.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

using namespace kelvari::visual;

namespace {

std::set<std::pair<int, int>> lit_pixels(const FrameBuffer& bmp) {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.ScanLine(y)[x] & 0xFFFFFF) lit.insert({x, y});
    return lit;
}

TEST(PlainLine, LeavesOutTheEndPixel) {
    using Pixels = std::set<std::pair<int, int>>;
    const struct {
        int x0, y0, x1, y1;
        Pixels expected;
    } cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {5, 5, 5, 2, {{5, 5}, {5, 4}, {5, 3}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {7, 7, 7, 7, {}},                // a line to its own start sets nothing
        {-2, 0, 2, 0, {{0, 0}, {1, 0}}}, // what lies outside is skipped
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
    };
    for (const auto& c : cases) {
        FrameBuffer bmp(16, 16);
        PlainLine(bmp, c.x0, c.y0, c.x1, c.y1, 0x00123456u);
        EXPECT_EQ(lit_pixels(bmp), c.expected)
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        for (const auto& [x, y] : c.expected)
            EXPECT_EQ(bmp.ScanLine(y)[x], 0xFF123456u); // the fourth byte kept
    }
}

TStar star_at(int x, int y, int rad, int speed) {
    TStar s;
    s.X = x;
    s.Y = y;
    s.Rad = rad;
    s.Speed = speed;
    s.Angle = 0; // straight down: sins(0) = 0, coss(0) = 1
    s.R = 255;
    return s;
}

TEST(Stars, AreSeenWithin80PixelsOfTheCentre) {
    const TrigTables tables;
    const RgbTable palette = MakeRgbTable();
    // Counted until the star leaves the picture (after about 256 / speed
    // frames), before it is born again.
    for (const auto& [speed, frames_seen] : {std::pair{5, 15}, {1, 79}}) {
        std::vector<TStar> stars{star_at(256, 256, 1, speed)};
        int seen = 0;
        for (int frame = 0; frame < 250 / speed; ++frame) {
            FrameBuffer bmp;
            DrawStar(stars, bmp, tables, palette);
            seen += !lit_pixels(bmp).empty();
        }
        EXPECT_EQ(seen, frames_seen) << "speed " << speed;
    }
}

TEST(Stars, DieOnlyBeyondTheEdgeAndAreReplacedAtTheEnd) {
    const TrigTables tables;
    const RgbTable palette = MakeRgbTable();
    FrameBuffer bmp;
    kelvari::random::SeedRandom(3);
    kelvari::random::FreezeRandomize(true);
    // The first star's inner end lands on y = 512, the picture's height.
    std::vector<TStar> stars{star_at(256, 502, 10, 1), star_at(256, 256, 1, 2)};
    DrawStar(stars, bmp, tables, palette);
    EXPECT_EQ(stars[0].y1, 512);
    EXPECT_TRUE(stars[0].Life);
    DrawStar(stars, bmp, tables, palette);
    EXPECT_EQ(stars[0].y1, 513);
    EXPECT_FALSE(stars[0].Life);
    // The next frame removes it: the second star moves up, a newborn follows.
    DrawStar(stars, bmp, tables, palette);
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[0].Speed, 2);
    EXPECT_EQ(stars[1].X, 256);
    EXPECT_EQ(stars[1].Rad, 1 + stars[1].Speed); // born at 1, moved once
    EXPECT_TRUE(stars[1].Life);
    kelvari::random::FreezeRandomize(false);
}

TEST(Stars, TheFirstFrameBurstsFromTheCentreInAllColours) {
    auto v = std::make_unique<Visualisation>();
    ASSERT_EQ(v->StarList.size(), 301u);
    for (const TStar& star : v->StarList)
        ASSERT_EQ(star.Rad, 1);
    FrameBuffer bmp;
    DrawStar(v->StarList, bmp, v->tables, v->rgb_table);
    const auto lit = lit_pixels(bmp);
    EXPECT_FALSE(lit.empty());
    for (const auto& [x, y] : lit)
        EXPECT_LE(std::hypot(x - 256, y - 256), 3.0) << x << "," << y;
    for (const TStar& star : v->StarList)
        EXPECT_EQ(star.Rad, 1 + star.Speed);
}

// Every fetch the same: silence, or the loudest spectrum.
struct Fixed : AudioData {
    float magnitude = 0.0f;
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        if (length == kFFT1024 || length == kFFT256) {
            const std::uint32_t values = length == kFFT1024 ? 512 : 128;
            for (std::uint32_t i = 0; i < values; ++i)
                static_cast<float*>(buffer)[i] = magnitude;
            return values * 4;
        }
        std::fill_n(static_cast<std::uint8_t*>(buffer), length, 0);
        return length;
    }
};

TEST(Universe, RaysFollowTheSpectrumUpToRadius236) {
    for (const float magnitude : {0.0f, 1.0f}) {
        auto v = std::make_unique<Visualisation>();
        v->StarList.clear(); // the stars have their own tests
        v->colours.cr = 200;
        Fixed song;
        song.magnitude = magnitude;
        DrawCircleFFT(*v, song, 256, 256);
        double farthest = 0;
        for (const auto& [x, y] : lit_pixels(v->bmp))
            farthest = std::max(farthest, std::hypot(x - 256, y - 256));
        if (magnitude == 0.0f) {
            // The wave ring and the light circle, both at radius 80.
            EXPECT_GT(farthest, 79);
            EXPECT_LT(farthest, 83);
        } else {
            EXPECT_GT(farthest, 234);
            EXPECT_LT(farthest, 239);
            // Ray 0 points straight down in red (palette entry 0); ray 256
            // (angle 360, read as 0) goes the same way later, in the palette's
            // entry 256 (blue above red), and covers it.
            const std::uint32_t p = v->bmp.ScanLine(256 + 200)[256];
            EXPECT_GT(Blue(p), Red(p));
        }
    }
}

TEST(Universe, TheLightCircleIsLaidOnAsThePainterDrawsIt) {
    // The circle's coverage is worked out once and its colour laid on each
    // frame: on any picture beneath it, in any colour, every pixel must come
    // out as the painter's own drawing of it.
    struct Picture {
        const char* what;
        std::uint32_t (*pixel)(int x, int y);
    };
    const Picture pictures[] = {
        {"black", [](int, int) { return 0xFF000000u; }},
        {"noise",
         [](int x, int y) {
             std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
             h ^= h >> 13;
             return 0xFF000000u | (h * 2246822519u & 0xFFFFFFu);
         }},
        {"grey", [](int, int) { return 0xFF808080u; }},
    };
    const QColor colours[] = {QColor(255, 255, 255), QColor(80, 200, 255), QColor(133, 81, 97),
                              QColor(0, 0, 0)};
    for (const Picture& picture : pictures)
        for (const QColor& colour : colours)
            for (const QPoint centre : {QPoint(256, 256), QPoint(81, 430), QPoint(30, 500)}) {
                FrameBuffer painted, laid;
                for (int y = 0; y < 512; ++y)
                    for (int x = 0; x < 512; ++x)
                        painted.ScanLine(y)[x] = laid.ScanLine(y)[x] = picture.pixel(x, y);
                {
                    QPainter painter(&painted.image());
                    painter.setRenderHint(QPainter::Antialiasing);
                    DrawLightCircle(painter, colour, centre.x(), centre.y());
                }
                Coverage circle(512, 512, LightCircleArea(centre.x(), centre.y()),
                                [&](QPainter& p, const QColor& c) {
                                    DrawLightCircle(p, c, centre.x(), centre.y());
                                });
                circle.lay(laid, colour);
                int differ = 0;
                for (int y = 0; y < 512; ++y)
                    for (int x = 0; x < 512; ++x)
                        differ += painted.ScanLine(y)[x] != laid.ScanLine(y)[x];
                EXPECT_EQ(differ, 0) << picture.what << ", " << colour.name().toStdString()
                                     << ", centre " << centre.x() << "," << centre.y();
            }
}

} // namespace
