// Anti-aliased lines one pixel wide, drawn straight into the frame buffer:
// pixel for pixel what QPainter draws on the picture with antialiasing and a
// solid pen one pixel wide (the same fixed-point steps along the line, the
// same two pixels shared across it, the same rounding as the colour is laid
// on), without the painter's cost for every line. The music space draws 3600
// of them a frame.
#pragma once

#include "frame_buffer.h"

#include <array>
#include <cstdint>

namespace kelvari::visual {

class AaLines {
public:
    // Lines in `colour` (0xRRGGBB) on `bmp`; `square_caps`: each line
    // reaches half a pixel past its ends, as with the pen's square cap.
    AaLines(FrameBuffer& bmp, std::uint32_t colour, bool square_caps);
    // Lines whose colour is given with setColour() before each.
    AaLines(FrameBuffer& bmp, bool square_caps);
    AaLines(const AaLines&) = delete;
    AaLines& operator=(const AaLines&) = delete;
    ~AaLines();

    // The colour of the lines from now on.
    void setColour(std::uint32_t colour);

    // A line from (x1, y1) to (x2, y2), in pixels; clipped to the picture.
    void line(double x1, double y1, double x2, double y2);
    // The sides of the closed polygon through `count` points: no caps, the
    // last point joined to the first.
    template <class Point> void polygon(const Point* points, int count) {
        if (count < 2) return;
        for (int i = 0; i + 1 < count; ++i)
            segment(points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y(), false);
        segment(points[count - 1].x(), points[count - 1].y(), points[0].x(), points[0].y(), false);
    }

private:
    void segment(double x1, double y1, double x2, double y2, bool caps);
    // A line's pixels along its longer axis, from `at` to `last`: `across`
    // is the line's centre across it in 16.16 fixed point, from half a pixel
    // before the near pixel, moving by `inc` a pixel; the first and last
    // pixels along are covered only in part (1/64 of a pixel, 64 whole).
    struct Run {
        int at, last;
        std::int64_t across, inc;
        std::uint32_t part_first, part_last;
    };
    template <bool Steep, bool Checked> void draw(const Run& run);
    std::uint32_t lay(std::uint32_t target, std::uint32_t cover) const;

    FrameBuffer& bmp_;
    std::uint32_t* origin_;
    int width_, height_, stride_;
    std::uint32_t colour_;
    bool caps_;
    bool tabled_ = false;                  // parts_ holds colour_'s parts
    std::array<std::uint32_t, 256> parts_; // colour_ over black, by cover
    int top_, bottom_;                     // the rows drawn on so far
};

} // namespace kelvari::visual
