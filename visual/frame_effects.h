// The two pixel operations every scene applies to the frame buffer: the fade
// `blur` and the logo stamp `logo`.
#pragma once

#include "frame_buffer.h"

#include <cstdint>
#include <vector>

namespace kelvari::visual {

// Fades the picture in place: each channel of each pixel becomes the sum of
// its four neighbours' (those inside the picture) divided by 4, less `sub`,
// at least 0. Rows go from the bottom up and pixels from left to right, each
// stored at once, so the pixels below and to the left already hold their new
// values: trails drift up and to the right.
void blur(FrameBuffer& bmp, int sub);

// Writes the 220 x 13 logo (3 bytes a pixel, red, green, blue, row by row)
// opaquely into columns 0..219 of rows 496..508. A logo of fewer pixels
// writes what it has.
void logo(FrameBuffer& bmp, const std::vector<std::uint8_t>& logo_pts);

} // namespace kelvari::visual
