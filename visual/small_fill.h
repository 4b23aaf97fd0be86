// Small anti-aliased triangles filled straight into the frame buffer: each
// pixel covered in the part of it the triangle covers, its corners taken to
// 1/64 of a pixel and the part counted in 256ths, rounded down, as the
// painter's scan conversion counts them, and the colour laid on as the
// painter lays it. The painter costs more to set up for one such triangle
// than it takes to fill it; the waves' corners are 360 of them a frame.
#pragma once

#include "frame_buffer.h"

#include <QPointF>

#include <climits>
#include <cstdint>

namespace kelvari::visual {

class SmallFill {
public:
    // Triangles in `colour` (0xRRGGBB) on `bmp`.
    SmallFill(FrameBuffer& bmp, std::uint32_t colour);
    SmallFill(const SmallFill&) = delete;
    SmallFill& operator=(const SmallFill&) = delete;
    ~SmallFill();

    // The triangle a, b, c, clipped to the picture. One more than a few
    // pixels across is left out: this is for the small ones.
    void triangle(QPointF a, QPointF b, QPointF c);

    // The widest and tallest triangle taken, in pixels.
    static constexpr int kReach = 12;

private:
    FrameBuffer& bmp_;
    std::uint32_t colour_;
    int top_ = INT_MAX, bottom_ = INT_MIN;
};

} // namespace kelvari::visual
