#include "small_fill.h"

#include "blend.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvari::visual {
namespace {

constexpr int kCells = SmallFill::kReach + 2;

// A corner to 1/64 of a pixel, the nearest, as the painter takes it.
double Snap(double v) {
    return std::round(v * 64) / 64;
}

// The signed area each edge sweeps, cell by cell, into `acc` (a row of
// kCells per pixel row from the box's corner): summed along a row, the cells
// give each pixel's covered part. After Raph Levien's accumulation
// rasteriser (font-rs).
void Edge(std::array<double, kCells * kCells>& acc, double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    // Where the edge leaves each row, held within its own ends: a step's
    // rounding must not take it a cell outside the box.
    const double x_min = std::min(x0, x1), x_max = std::max(x0, x1);
    double x = x0;
    for (int y = int(y0); y < int(std::ceil(y1)); ++y) {
        double* row = &acc[std::size_t(y) * kCells];
        const double dy = std::min(double(y + 1), y1) - std::max(double(y), y0);
        const double xnext = y + 1 >= y1 ? x1 : std::clamp(x + dxdy * dy, x_min, x_max);
        const double d = dy * dir;
        const double lo = std::min(x, xnext), hi = std::max(x, xnext);
        const double lo_floor = std::floor(lo);
        const int lo_i = int(lo_floor), hi_i = int(std::ceil(hi));
        if (hi_i <= lo_i + 1) {
            // Within one column: the part right of the edge's middle.
            const double xm = 0.5 * (x + xnext) - lo_floor;
            row[lo_i] += d - d * xm;
            row[lo_i + 1] += d * xm;
        } else {
            const double s = 1 / (hi - lo);
            const double lo_f = lo - lo_floor;
            const double a0 = 0.5 * s * (1 - lo_f) * (1 - lo_f);
            const double hi_f = hi - hi_i + 1;
            const double am = 0.5 * s * hi_f * hi_f;
            row[lo_i] += d * a0;
            if (hi_i == lo_i + 2) {
                row[lo_i + 1] += d * (1 - a0 - am);
            } else {
                const double a1 = s * (1.5 - lo_f);
                row[lo_i + 1] += d * (a1 - a0);
                for (int xi = lo_i + 2; xi < hi_i - 1; ++xi)
                    row[xi] += d * s;
                const double a2 = a1 + (hi_i - lo_i - 3) * s;
                row[hi_i - 1] += d * (1 - a2 - am);
            }
            row[hi_i] += d * am;
        }
        x = xnext;
    }
}

} // namespace

SmallFill::SmallFill(FrameBuffer& bmp, std::uint32_t colour)
    : bmp_(bmp), colour_(colour | 0xFF000000u) {}

SmallFill::~SmallFill() {
    bmp_.drawn(top_, bottom_);
}

void SmallFill::triangle(QPointF a, QPointF b, QPointF c) {
    const double xs[3] = {Snap(a.x()), Snap(b.x()), Snap(c.x())};
    const double ys[3] = {Snap(a.y()), Snap(b.y()), Snap(c.y())};
    const int left = int(std::floor(std::min({xs[0], xs[1], xs[2]})));
    const int top = int(std::floor(std::min({ys[0], ys[1], ys[2]})));
    const int right = int(std::ceil(std::max({xs[0], xs[1], xs[2]})));
    const int bottom = int(std::ceil(std::max({ys[0], ys[1], ys[2]})));
    if (right - left > kReach || bottom - top > kReach) return;
    const int width = bmp_.Width(), height = bmp_.Height();
    if (right <= 0 || bottom <= 0 || left >= width || top >= height) return;

    std::array<double, kCells * kCells> acc{};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        Edge(acc, xs[i] - left, ys[i] - top, xs[j] - left, ys[j] - top);
    }
    std::uint32_t* const origin = bmp_.Origin();
    const int stride = bmp_.stride();
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
        const double* row = &acc[std::size_t(y - top) * kCells];
        std::uint32_t* line = origin + std::ptrdiff_t(y) * stride;
        double sum = 0;
        for (int x = left; x < std::min(right, width); ++x) {
            sum += row[x - left];
            if (x < 0) continue;
            // In 256ths, the nearest, a whole pixel 255.
            const int cover = std::min(int(std::fabs(sum) * 256 + 0.5), 255);
            if (cover) line[x] = LayOver(line[x], colour_, std::uint32_t(cover));
        }
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
    }
}

} // namespace kelvari::visual
