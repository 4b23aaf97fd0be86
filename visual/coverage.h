// A shape drawn the same every frame, in a colour that changes: the painter
// works out its anti-aliased coverage once, and each frame lays the colour
// on through it as the painter itself would (an opaque colour over the
// picture, in proportion to each pixel's coverage), at a fraction of the
// cost of outlining and filling the shape again.
#pragma once

#include "frame_buffer.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvari::visual {

class Coverage {
public:
    // What `draw` paints, with antialiasing, in the colour it is given, on
    // a picture of `width` x `height`, within `area` of it (what it paints
    // outside is left out). Nothing is worked out yet.
    using Drawing = std::function<void(QPainter&, const QColor&)>;
    Coverage(int width, int height, const QRect& area, Drawing draw);

    // Lays `colour` on the picture through the shape, the painter's way.
    void lay(FrameBuffer& bmp, const QColor& colour);

private:
    struct Pixel {
        int row;
        int x;
        std::uint32_t cover; // 1..255
    };
    void measure();

    QRect area_;
    Drawing draw_;
    bool measured_ = false;
    std::vector<Pixel> pixels_; // row by row
};

} // namespace kelvari::visual
