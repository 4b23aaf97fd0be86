/*
 * Walks from start to end on an integer error term, checking each pixel against the bounds; equal
 * points draw nothing.
 */
#include "plain_line.h"

#include <cstdlib>

namespace kelvari::visual {

void PlainLine(FrameBuffer& bmp, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    // Bresenham: one pixel per step along the longer axis.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        if (x >= 0 && x < bmp.Width() && y >= 0 && y < bmp.Height()) {
            std::uint32_t& p = bmp.ScanLine(y)[x];
            p = (p & 0xFF000000u) | (rgb & 0x00FFFFFFu);
        }
        // Both tests use this one value, so a pass can step both ways: (0, 0) to (4, 2) sets (0,
        // 0), (1, 1), (2, 1), (3, 2).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace kelvari::visual
