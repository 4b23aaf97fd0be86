// The plain canvas line: 1 pixel wide, not smoothed, from one integer point
// towards another, leaving out the end point itself, as the stars' streaks
// and the colour-rhythm caps are drawn.
#pragma once

#include "frame_buffer.h"

#include <cstdint>

namespace kelvari::visual {

// Sets the blue, green and red bytes of the pixels on the line from (x0, y0)
// to (x1, y1), the end pixel excluded, to `rgb` (0x00RRGGBB); pixels outside
// the picture are skipped and the fourth byte is left alone.
void PlainLine(FrameBuffer& bmp, int x0, int y0, int x1, int y1, std::uint32_t rgb);

} // namespace kelvari::visual
