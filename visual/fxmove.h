// The sea's spread: the upper half of the picture moves up a row and the
// lower half down a row, away from the centre line, and now and then a pixel
// of the upper half flashes in the cycling colour.
#pragma once

#include "frame_buffer.h"
#include "sparkles.h"

#include <cstdint>

namespace kelvari::visual {

// Rows H - 1 down to H - h take the row above them; rows 0 to H - h take the
// row below them, except a sparkle, which on a pixel whose red is not 0 puts
// the colour (cr, cg, cb) there instead (and on one whose red is 0 leaves it
// as it was). h = H / 2. The fourth byte of every pixel is left alone.
void fxmove(FrameBuffer& bmp, std::uint8_t cr, std::uint8_t cg, std::uint8_t cb,
            Sparkles& sparkles);

} // namespace kelvari::visual
