#include "frame_effects.h"

#include <algorithm>
#include <vector>

namespace kelvari::visual {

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
