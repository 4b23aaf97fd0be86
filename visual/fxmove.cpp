#include "fxmove.h"

namespace kelvari::visual {
namespace {
constexpr std::uint32_t kColour = 0x00FFFFFFu;
} // namespace

void fxmove(FrameBuffer& bmp, std::uint8_t cr, std::uint8_t cg, std::uint8_t cb,
            Sparkles& sparkles) {
    const int w = bmp.Width();
    const int h_total = bmp.Height();
    const int h = h_total / 2;
    for (int k = h_total - 1; k >= h_total - h; --k) {
        std::uint32_t* row = bmp.ScanLine(k);
        const std::uint32_t* above = bmp.ScanLine(k - 1);
        for (int x = 0; x < w; ++x)
            row[x] = (row[x] & ~kColour) | (above[x] & kColour);
    }
    const std::uint32_t sparkle =
        (std::uint32_t(cr) << 16) | (std::uint32_t(cg) << 8) | std::uint32_t(cb);
    std::int64_t next = sparkles.gap(); // pixels of the upper half, row by row
    std::int64_t at = 0;
    for (int k = 0; k <= h_total - h; ++k) {
        std::uint32_t* row = bmp.ScanLine(k);
        const std::uint32_t* below = bmp.ScanLine(k + 1);
        for (int x = 0; x < w; ++x, ++at) {
            if (at != next) {
                row[x] = (row[x] & ~kColour) | (below[x] & kColour);
                continue;
            }
            next = at + 1 + sparkles.gap();
            if (Red(row[x]) != 0) row[x] = (row[x] & ~kColour) | sparkle;
        }
    }
}

} // namespace kelvari::visual
