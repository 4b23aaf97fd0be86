/*
 * Keeps the caps' state from frame to frame in the caller's vector, moving each one before drawing
 * it.
 */
#include "caps.h"

#include "plain_line.h"

#include <algorithm>

namespace kelvari::visual {

std::vector<THLine> MakeHLine(int height) {
    std::vector<THLine> caps(25);
    for (THLine& cap : caps) {
        cap.Y = height / 2 - 11;
        cap.Count = 0;
        cap.sleep = 8;
    }
    return caps;
}

void DrawHL(std::vector<THLine>& HLine, FrameBuffer& bmp, const RgbTable& rgb_table) {
    for (THLine& cap : HLine) {
        // A Count of 8 gives eight still frames; Y first moves on the ninth.
        if (cap.Count > 0)
            --cap.Count;
        else if (cap.Y < bmp.Height() / 2)
            cap.Y += 2;
        // Clamped while still signed: Y = 10 gives -10, which the cast would make a huge index.
        const TRGBY& c = rgb_table[std::size_t(std::clamp(cap.Y - 20, 0, 260))];
        PlainLine(bmp, cap.X + 2, cap.Y, cap.X + 17, cap.Y,
                  std::uint32_t(c.R & 0xFF) << 16 | std::uint32_t(c.G & 0xFF) << 8 |
                      std::uint32_t(c.B & 0xFF));
    }
}

} // namespace kelvari::visual
