#include "frame_effects.h"

#include <algorithm>

namespace kelvari::visual {

void blur(FrameBuffer& bmp, int sub) {
    const int w = bmp.Width();
    const int stride = bmp.stride();
    for (int r = bmp.Height() - 1; r >= 0; --r) {
        std::uint32_t* p = bmp.ScanLine(r);
        // The border around the picture is black: neighbours outside it count 0.
        for (int x = 0; x < w; ++x, ++p) {
            const std::uint32_t below = p[stride], above = p[-stride], left = p[-1], right = p[1];
            std::uint32_t out = *p & 0xFF000000u; // the fourth byte is left alone
            for (int shift = 0; shift <= 16; shift += 8) {
                const int sum = int((below >> shift) & 0xFF) + int((above >> shift) & 0xFF) +
                                int((left >> shift) & 0xFF) + int((right >> shift) & 0xFF);
                out |= std::uint32_t(std::max((sum >> 2) - sub, 0)) << shift;
            }
            *p = out;
        }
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
