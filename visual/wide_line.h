// Anti-aliased lines wider than a pixel with flat ends, drawn straight into
// the frame buffer: pixel for pixel what QPainter draws on the picture with
// antialiasing and such a pen (the line taken as a rectangle, each pixel
// covered in the part of it the rectangle covers, worked out in the same
// 16.16 fixed point from the same corners), without the painter's cost for
// every line. The ring's and the universe's waves are 360 of them a frame.
#pragma once

#include "frame_buffer.h"

#include <QPointF>

#include <cstdint>

namespace kelvari::visual {

// The line from `a` to `b`, `width` pixels wide and no longer than from `a`
// to `b`, in `colour` (0xRRGGBB); clipped to the picture. Nothing for a line
// of no length.
void WideLine(FrameBuffer& bmp, QPointF a, QPointF b, double width, std::uint32_t colour);

} // namespace kelvari::visual
