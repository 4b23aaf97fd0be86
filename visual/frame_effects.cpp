#include "frame_effects.h"

#include <algorithm>
#include <vector>

namespace kelvari::visual {

void logo(FrameBuffer& bmp, const std::vector<std::uint8_t>& logo_pts) {
    constexpr int kWidth = 220, kRows = 13, kTop = 496;
    const std::size_t pixels = std::min<std::size_t>(logo_pts.size() / 3, kWidth * kRows);
    const std::uint8_t* rgb = logo_pts.data();
    // Row by row: each row is reached for writing once, not once a pixel.
    for (std::size_t first = 0; first < pixels; first += kWidth) {
        std::uint32_t* row = bmp.ScanLine(kTop + int(first / kWidth));
        const std::size_t count = std::min<std::size_t>(kWidth, pixels - first);
        for (std::size_t x = 0; x < count; ++x, rgb += 3)
            row[x] = (row[x] & 0xFF000000u) | (std::uint32_t(rgb[0]) << 16) |
                     (std::uint32_t(rgb[1]) << 8) | std::uint32_t(rgb[2]);
    }
}

} // namespace kelvari::visual
