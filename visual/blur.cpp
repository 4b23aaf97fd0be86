// The fade of the frame buffer: its rows handed to the fade over plain rows,
// with what it knows of which are black, and back.
#include "frame_effects.h"

#include "pixel_rows.h"

namespace kelvari::visual {

void blur(FrameBuffer& bmp, int sub) {
    std::vector<char> black = bmp.blackRows();
    pixels::Blur(bmp.rows(), black, sub);
    bmp.setBlackRows(black);
}

} // namespace kelvari::visual
