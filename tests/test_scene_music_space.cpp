// The music-space ball and its turns, and random mode's choice of scenes.
#include "audio_data.h"
#include "random_source.h"
#include "visualisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>

using namespace kelvari::visual;

namespace {

struct Silence : AudioData {
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        const std::uint32_t bytes =
            length & 0x80000000u ? (length == kFFT1024 ? 2048u : 512u) : length;
        std::fill_n(static_cast<std::uint8_t*>(buffer), bytes, 0);
        return bytes;
    }
};

TEST(MusicSpace, ASilentBallIsASphereOfShortSpikes) {
    auto v = std::make_unique<Visualisation>();
    v->colours.cr = 200;
    Silence silence;
    Draw3D(*v, silence, 256, 256);
    // Not turned as a whole at first: ring 0 lies flat, its first spike
    // straight down from radius 99 to 100.
    const Y3D& first = v->spikes[0];
    EXPECT_FLOAT_EQ(first.x, 256.0f);
    EXPECT_FLOAT_EQ(first.y, 355.0f);
    EXPECT_FLOAT_EQ(first.y1, 356.0f);
    EXPECT_EQ(v->A3D, 1);
    double farthest = 0;
    int lit = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (v->bmp.ScanLine(y)[x] & 0xFFFFFF) {
                ++lit;
                farthest = std::max(farthest, std::hypot(x + 0.5 - 256, y + 0.5 - 256));
            }
    EXPECT_GT(lit, 200);
    EXPECT_LT(farthest, 102);
    EXPECT_GT(farthest, 97);
}

TEST(MusicSpace, TurnsAboutEachAxis) {
    const TrigTables tables;
    const Y3D start{110, 20, 5, 110, 20, 5, 0};
    // A turn of 0 changes nothing; a quarter turn about z (any s but 0 and 1)
    // takes (X + 10, Y) to (X, Y + 10).
    for (int s : {0, 1, 2}) {
        Y3D spike = start;
        rorate3d(&spike, 1, tables, 0.0f, s, 100, 20, 5);
        EXPECT_FLOAT_EQ(spike.x, start.x);
        EXPECT_FLOAT_EQ(spike.y, start.y);
        EXPECT_FLOAT_EQ(spike.z, start.z);
    }
    const auto quarter = float(3.141592653589793 / 2);
    Y3D about_z = start;
    rorate3d(&about_z, 1, tables, quarter, 7, 100, 20, 5);
    EXPECT_NEAR(about_z.x, 100, 0.01);
    EXPECT_NEAR(about_z.y, 30, 0.01);
    EXPECT_FLOAT_EQ(about_z.z, 5);
    Y3D about_y = start; // x goes into depth
    rorate3d(&about_y, 1, tables, quarter, 1, 100, 20, 5);
    EXPECT_NEAR(about_y.x, 100, 0.01);
    EXPECT_NEAR(about_y.z, 15, 0.01);
    EXPECT_FLOAT_EQ(about_y.y, 20);
}

// The turn is worked out in doubles; kept in single precision, every end
// must come out as the same turn worked out in extended precision does,
// over the ball's whole reach (up to 250 pixels from its centre, at the
// picture's edges too) and every angle the tables are looked up at.
TEST(MusicSpace, TurnsAsExtendedPrecisionDoes) {
    const TrigTables tables;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-250.0f, 250.0f), angle(0.0f, 6.3f);
    const int X = 256, Y = 256, Z = 0;
    int differ = 0;
    for (int round = 0; round < 2000; ++round) {
        const float a = round % 10 ? angle(random) : float(round % 360 * 3.141592653589793 / 180);
        const int s = round % 3;
        std::vector<Y3D> spikes(100);
        for (Y3D& e : spikes) {
            e.x = X + coordinate(random), e.y = Y + coordinate(random), e.z = coordinate(random);
            e.x1 = X + coordinate(random) / 64, e.y1 = Y + coordinate(random),
            e.z1 = coordinate(random) / 1024;
        }
        std::vector<Y3D> expected = spikes;
        const long double S = tables.sins(a), C = tables.coss(a);
        const auto turn = [&](float& px, float& py, float& pz) {
            const long double x = px, y = py, z = pz;
            if (s == 0) {
                py = float(Y + C * (y - Y) - S * (z - Z));
                pz = float(Z + S * (y - Y) + C * (z - Z));
            } else if (s == 1) {
                px = float(X + C * (x - X) - S * (z - Z));
                pz = float(Z + S * (x - X) + C * (z - Z));
            } else {
                px = float(X + C * (x - X) - S * (y - Y));
                py = float(Y + S * (x - X) + C * (y - Y));
            }
        };
        for (Y3D& e : expected) {
            turn(e.x, e.y, e.z);
            turn(e.x1, e.y1, e.z1);
        }
        rorate3d(spikes.data(), spikes.size(), tables, a, s, X, Y, Z);
        for (std::size_t i = 0; i < spikes.size(); ++i) {
            const Y3D &got = spikes[i], &want = expected[i];
            differ += got.x != want.x || got.y != want.y || got.z != want.z || got.x1 != want.x1 ||
                      got.y1 != want.y1 || got.z1 != want.z1;
        }
    }
    EXPECT_EQ(differ, 0);
}

TEST(MusicSpace, TheBallKeepsTurningHoweverLongItRuns) {
    auto v = std::make_unique<Visualisation>();
    Silence silence;
    v->A3D = 359;
    Draw3D(*v, silence, 256, 256);
    EXPECT_EQ(v->A3D, 0);
    // Frames 20 626 and on no longer freeze: two frames a degree apart
    // place the first spike differently.
    v->A3D = 20626 % 360;
    Draw3D(*v, silence, 256, 256);
    const Y3D one = v->spikes[100];
    Draw3D(*v, silence, 256, 256);
    EXPECT_NE(one.x, v->spikes[100].x);
}

TEST(RandomMode, FirstOneOfTheFirstFourFor300FramesThenAnyFor100To299) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        kelvari::random::SeedRandom(seed);
        kelvari::random::FreezeRandomize(true);
        RandomMode mode = StartRandomMode();
        ASSERT_GE(mode.tx_s, 0);
        ASSERT_LE(mode.tx_s, 3);
        const int first = mode.tx_s;
        for (int frame = 1; frame < 300; ++frame)
            ASSERT_EQ(NextRandomScene(mode), first);
        std::set<int> scenes;
        for (int change = 0; change < 5; ++change) {
            const int scene = NextRandomScene(mode); // a new choice
            ASSERT_GE(mode.tx_t, 100);
            ASSERT_LE(mode.tx_t, 299);
            scenes.insert(scene);
            for (int left = mode.tx_t; left > 1; --left)
                ASSERT_EQ(NextRandomScene(mode), scene);
        }
        for (int scene : scenes) {
            ASSERT_GE(scene, 0);
            ASSERT_LE(scene, 4);
        }
    }
    kelvari::random::FreezeRandomize(false);
}

} // namespace
