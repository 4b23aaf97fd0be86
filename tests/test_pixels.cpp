// The effects over plain rows of pixels, each in its portable form and in the
// fastest form this processor has (on x86, SSE2 and AVX2), against the effect
// written out pixel by pixel: so both forms give the same bytes. No Qt: this
// is the test that also runs on arm64, under emulation.
#include "pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

using kelvari::pixels::Path;
using kelvari::pixels::Picture;
using kelvari::pixels::Rows;

namespace {

constexpr Path kPaths[] = {Path::Portable, Path::Fast};
const char* name(Path path) {
    return path == Path::Portable ? "portable" : kelvari::pixels::FastPath();
}

struct Noise {
    std::uint32_t seed = 12345;
    std::uint32_t next() { return seed = seed * 1664525u + 1013904223u; }
};

// The fade written out pixel by pixel, as plainly as it can be said.
void blur_by_hand(std::vector<std::vector<std::uint32_t>>& px, int sub) {
    const int h = int(px.size()), w = int(px[0].size());
    const auto at = [&](int x, int r, int c) {
        return x < 0 || x >= w || r < 0 || r >= h ? 0 : int((px[r][x] >> (8 * c)) & 0xFF);
    };
    for (int r = h - 1; r >= 0; --r)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = px[r][x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int sum =
                    at(x - 1, r, c) + at(x + 1, r, c) + at(x, r - 1, c) + at(x, r + 1, c);
                p |= std::uint32_t(std::max(sum / 4 - sub, 0)) << (8 * c);
            }
            px[r][x] = p;
        }
}

TEST(Pixels, TheFadeIsThePixelByPixelFadeOnEveryPath) {
    // Said for whoever runs it under emulation: which forms "fast" stood for.
    std::printf("the fast path here: %s\n", kelvari::pixels::FastPath());
    // Whole bands and the rows left over, rows whose length is no multiple of
    // four, a fourth byte that must come through untouched, and black bands
    // next to lit rows (lit_rows: only rows r % lit_rows == lit_at have noise;
    // one_in: only one pixel in so many, black runs between them within a
    // band, as the universe's stars leave).
    const struct {
        int w, h, sub, lit_rows, lit_at, one_in = 1;
    } cases[] = {{512, 512, 1, 1, 0, 300},
                 {512, 512, 1, 1, 0, 40},
                 {512, 512, 3, 1, 0, 1000},
                 {512, 64, 0, 1, 0, 300},
                 {100, 40, 1, 1, 0, 20},
                 {37, 40, 2, 1, 0, 30},
                 {1024, 32, 1, 1, 0, 200},
                 {1030, 32, 1, 1, 0, 200},
                 {64, 512, 1, 16, 15, 10},
                 {512, 512, 3, 1, 0},
                 {512, 512, 0, 1, 0},
                 {512, 24, 5, 1, 0},
                 {40, 25, 1, 1, 0},
                 {37, 21, 1, 1, 0},
                 {1, 9, 2, 1, 0},
                 {6, 3, 0, 1, 0},
                 {64, 512, 0, 16, 15},
                 {64, 512, 1, 16, 0},
                 {64, 512, 0, 48, 31},
                 {64, 512, 0, 48, 17},
                 {64, 512, 0, 16, 1},
                 // Widths 2 over a multiple of four: the staircase reads furthest
                 // past the picture's end there.
                 {6, 16, 0, 1, 0},
                 {38, 33, 2, 1, 0}};
    for (const auto& c : cases) {
        for (const Path path : kPaths) {
            SCOPED_TRACE(testing::Message()
                         << c.w << "x" << c.h << " sub " << c.sub << ", " << name(path));
            Noise noise;
            Picture picture(c.w, c.h);
            const Rows rows = picture.rows();
            std::vector<std::vector<std::uint32_t>> expected(std::size_t(c.h));
            for (int r = 0; r < c.h; ++r)
                for (int x = 0; x < c.w; ++x) {
                    const std::uint32_t n = noise.next();
                    const bool lit =
                        r % c.lit_rows == c.lit_at && (n >> 8) % std::uint32_t(c.one_in) == 0;
                    const std::uint32_t p =
                        lit ? n | 0x00C0C0C0u * (c.one_in > 1) : n & 0xFF000000u;
                    rows.row(r)[x] = p;
                    expected[std::size_t(r)].push_back(p);
                }
            std::vector<char> black(std::size_t(c.h));
            for (int r = 0; r < c.h; ++r)
                black[std::size_t(r)] = kelvari::pixels::RowIsBlack(rows.row(r), c.w, path);
            kelvari::pixels::Blur(rows, black, c.sub, path);
            blur_by_hand(expected, c.sub);
            int wrong = 0;
            for (int r = 0; r < c.h; ++r)
                for (int x = 0; x < c.w; ++x)
                    if (rows.row(r)[x] != expected[std::size_t(r)][std::size_t(x)] && ++wrong < 5)
                        ADD_FAILURE()
                            << "at " << x << "," << r << ": " << std::hex << rows.row(r)[x]
                            << " not " << expected[std::size_t(r)][std::size_t(x)];
            EXPECT_EQ(wrong, 0);
            // What it says is black is black.
            for (int r = 0; r < c.h; ++r) {
                if (black[std::size_t(r)]) {
                    EXPECT_TRUE(kelvari::pixels::RowIsBlack(rows.row(r), c.w)) << "row " << r;
                }
            }
            // The black border around the picture is never written.
            for (int x = -1; x <= c.w; ++x) {
                EXPECT_EQ(rows.row(-1)[x] & 0xFFFFFFu, 0u);
                EXPECT_EQ(rows.row(c.h)[x] & 0xFFFFFFu, 0u);
            }
            for (int r = 0; r < c.h; ++r) {
                EXPECT_EQ(rows.row(r)[-1] & 0xFFFFFFu, 0u);
                EXPECT_EQ(rows.row(r)[c.w] & 0xFFFFFFu, 0u);
            }
        }
    }
}

TEST(Pixels, ARowIsBlackUnlessOneOfItsPixelsHasColour) {
    // Every width up to past three blocks of sixteen, a lit pixel at each
    // place, and the fourth byte, which never counts.
    for (int w = 0; w <= 50; ++w)
        for (int at = -1; at < w; ++at)
            for (const std::uint32_t pixel : {0xFF000001u, 0x00010000u, 0x00000100u, 0x7F000000u}) {
                std::vector<std::uint32_t> row(std::size_t(w) + 1, 0xFF000000u);
                row[std::size_t(w)] = 0x00FFFFFFu; // past the end: never read
                if (at >= 0) row[std::size_t(at)] = pixel;
                const bool black = at < 0 || (pixel & 0x00FFFFFFu) == 0;
                for (const Path path : kPaths)
                    EXPECT_EQ(kelvari::pixels::RowIsBlack(row.data(), w, path), black)
                        << w << " wide, pixel " << at << ", " << name(path);
            }
}

TEST(Pixels, ColourCopiedAndDarkenedKeepsTheFourthByte) {
    Noise noise;
    const struct {
        int take, take_red;
    } takes[] = {{0, 0}, {1, 0}, {51, 31}, {255, 255}, {300, -5}, {-1, 128}};
    for (int w = 0; w <= 37; ++w)
        for (const Path path : kPaths) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(w)), dst(src.size());
            for (int x = 0; x < w; ++x) {
                src[std::size_t(x)] = noise.next();
                dst[std::size_t(x)] = noise.next();
            }
            for (int from = 0; from <= std::min(w, 5); ++from) {
                std::vector<std::uint32_t> got = dst;
                kelvari::pixels::CopyColour(got.data(), src.data(), from, w, path);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t d = dst[std::size_t(x)], s = src[std::size_t(x)];
                    EXPECT_EQ(got[std::size_t(x)],
                              x < from ? d : (d & 0xFF000000u) | (s & 0xFFFFFFu))
                        << w << " wide from " << from << ", pixel " << x << ", " << name(path);
                }
            }
            for (const auto& t : takes) {
                std::vector<std::uint32_t> got = dst;
                kelvari::pixels::DarkenRow(got.data(), src.data(), w, t.take, t.take_red, path);
                const int take = std::clamp(t.take, 0, 255), red = std::clamp(t.take_red, 0, 255);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t s = src[std::size_t(x)];
                    const auto less = [&](int shift, int by) {
                        return std::uint32_t(std::max(int((s >> shift) & 0xFF) - by, 0)) << shift;
                    };
                    EXPECT_EQ(got[std::size_t(x)], (dst[std::size_t(x)] & 0xFF000000u) |
                                                       less(16, red) | less(8, take) |
                                                       less(0, take))
                        << w << " wide, less " << t.take << "/" << t.take_red << ", pixel " << x
                        << ", " << name(path);
                }
            }
        }
}

} // namespace
