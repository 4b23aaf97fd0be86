#include "frame_effects.h"

#include <algorithm>

namespace kelvari::visual {

namespace {

// A pixel's three channels spread into 16-bit lanes of one word, so that the
// four neighbours are summed, quartered and lowered by `sub` for all three at
// once (each sum is at most 1020 and fits its lane).
constexpr std::uint64_t kLow8 = 0x000000FF00FF00FFull; // the low byte of each lane
constexpr std::uint64_t kBit8 = 0x0000010001000100ull; // the bit above it

inline std::uint64_t spread(std::uint32_t p) {
    return std::uint64_t(p & 0xFF) | (std::uint64_t(p & 0xFF00) << 8) |
           (std::uint64_t(p & 0xFF0000) << 16);
}
inline std::uint32_t gather(std::uint64_t e) {
    return std::uint32_t(e & 0xFF) | std::uint32_t((e >> 8) & 0xFF00) |
           std::uint32_t((e >> 16) & 0xFF0000);
}
// max(sum / 4 - sub, 0) in each lane; `subs` holds sub in each lane.
inline std::uint64_t fade(std::uint64_t sum, std::uint64_t subs) {
    const std::uint64_t d = (((sum >> 2) & kLow8) | kBit8) - subs;
    return d & (((d & kBit8) >> 8) * 0xFF) & kLow8;
}

// Rows are faded in groups of kRows, as a wavefront: each row of a group runs
// one pixel behind the row below it, so it always finds that row's new value
// below and its own row above still old, exactly as one row after the other
// would; the rows' chains from pixel to pixel then run side by side.
constexpr int kRows = 4;

} // namespace

void blur(FrameBuffer& bmp, int sub) {
    const int w = bmp.Width();
    const int stride = bmp.stride();
    const std::uint64_t subs = std::uint64_t(std::clamp(sub, 0, 255)) * 0x0000000100010001ull;
    for (int bottom = bmp.Height() - 1; bottom >= 0; bottom -= kRows) {
        const int rows = std::min(kRows, bottom + 1);
        std::uint32_t* row[kRows];
        std::uint64_t left[kRows] = {}; // the border left of column 0 is black
        for (int i = 0; i < rows; ++i)
            row[i] = bmp.ScanLine(bottom - i);
        const auto step = [&](int i, int x) {
            std::uint32_t* p = row[i] + x;
            // The border around the picture is black: neighbours outside it count 0.
            const std::uint64_t sum =
                spread(p[stride]) + spread(p[-stride]) + left[i] + spread(p[1]);
            left[i] = fade(sum, subs);
            *p = (*p & 0xFF000000u) | gather(left[i]); // the fourth byte is left alone
        };
        // The rows' ramps in and out one by one; in between, all four go
        // side by side with their values held in registers.
        int t = 0;
        for (; t < rows - 1; ++t)
            for (int i = 0; i <= t; ++i)
                step(i, t - i);
        if (rows == kRows) {
            std::uint32_t *p0 = row[0] + t, *p1 = row[1] + t - 1, *p2 = row[2] + t - 2,
                          *p3 = row[3] + t - 3;
            std::uint64_t l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
            for (; t < w; ++t, ++p0, ++p1, ++p2, ++p3) {
                l0 = fade(spread(p0[stride]) + spread(p0[-stride]) + l0 + spread(p0[1]), subs);
                l1 = fade(spread(p1[stride]) + spread(p1[-stride]) + l1 + spread(p1[1]), subs);
                l2 = fade(spread(p2[stride]) + spread(p2[-stride]) + l2 + spread(p2[1]), subs);
                l3 = fade(spread(p3[stride]) + spread(p3[-stride]) + l3 + spread(p3[1]), subs);
                *p0 = (*p0 & 0xFF000000u) | gather(l0);
                *p1 = (*p1 & 0xFF000000u) | gather(l1);
                *p2 = (*p2 & 0xFF000000u) | gather(l2);
                *p3 = (*p3 & 0xFF000000u) | gather(l3);
            }
            left[0] = l0, left[1] = l1, left[2] = l2, left[3] = l3;
        }
        for (; t < w + rows - 1; ++t)
            for (int i = 0; i < rows; ++i)
                if (t - i >= 0 && t - i < w) step(i, t - i);
    }
}

void logo(FrameBuffer& bmp, const std::vector<std::uint8_t>& logo_pts) {
    constexpr int kWidth = 220, kRows = 13, kTop = 496;
    const std::size_t pixels = std::min<std::size_t>(logo_pts.size() / 3, kWidth * kRows);
    for (std::size_t k = 0; k < pixels; ++k) {
        std::uint32_t& p = bmp.ScanLine(kTop + int(k / kWidth))[k % kWidth];
        p = (p & 0xFF000000u) | (std::uint32_t(logo_pts[3 * k]) << 16) |
            (std::uint32_t(logo_pts[3 * k + 1]) << 8) | std::uint32_t(logo_pts[3 * k + 2]);
    }
}

} // namespace kelvari::visual
