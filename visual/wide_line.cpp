/*
 * Lays a flat-ended line over the frame buffer as a rectangle of partly covered pixels. WideLine
 * turns the width into a ratio of the length, cuts the ends to the picture's reach and hands the
 * line to Upright if it runs along a row or column, else to Slanted. Both find the share of each
 * pixel covered, row by row in 16.16, scale it to 0..255 and pass it to one Spans, which blends it
 * in and reports the touched rows when it goes out of scope.
 */
#include "wide_line.h"

#include "blend.h"
#include "clip_line.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace kelvari::visual {
namespace {

// 16.16 fixed point, as the painter's scan conversion counts.
using Fixed = std::int64_t;
constexpr Fixed kOne = 65536;
// Multiplies because shifting a negative number left is undefined before C++20.
Fixed FromInt(int i) {
    return Fixed(i) * (1 << 16);
}
// The shift rounds down, not towards zero: -0.5, held as -32768, gives -1.
int ToInt(Fixed f) {
    return int(f >> 16);
}
// The raw product has 32 fraction bits, so 16 are dropped: 0.5 times 3 is 32768 * 196608 >> 16 =
// 98304, or 1.5. The largest slope ToFixed gives, times one row, still fits in 64 bits.
Fixed Mul(Fixed x, Fixed y) {
    return Fixed((static_cast<long long>(x) * static_cast<long long>(y)) >> 16);
}
// With far ends held inside what the fixed point can say.
Fixed ToFixed(double x) {
    const double tmp = x * kOne;
    // Casting a double that does not fit is undefined, so the 1e20 from Divide has to be caught
    // before the cast.
    if (tmp > double(INT_MAX) * kOne) return Fixed(INT_MAX) * kOne;
    if (tmp < double(INT_MIN) * kOne) return Fixed(INT_MIN) * kOne;
    return Fixed(tmp);
}
// Two positions the same to 1/64 of a pixel.
bool Same26Dot6(double p1, double p2) {
    // The cast drops the fraction, so a gap of 0.015 (0.96 of a step) counts as the same and 0.016
    // (1.02) does not.
    return int((p2 - p1) * 64.) == 0;
}
// Moves a point down and left to the 1/64 grid: 10.51 * 64 is 672.64, floored to 672, which is
// 10.5.
QPointF SnapTo26Dot6(const QPointF& p) {
    return QPointF(std::floor(p.x() * 64) * (1 / 64.0), std::floor(p.y() * 64) * (1 / 64.0));
}
// A slope of an edge along a row is an infinite one, kept well outside the
// range of an int rather than a division by zero.
double Divide(double x, double y) {
    // Zero over zero lands on the negative side. The inverse of such a slope, 1 / 1e20, becomes 0
    // in 16.16.
    if (y == 0) return x > 0 ? 1e20 : -1e20;
    return x / y;
}

// How much of pixel column x, between rows top and bottom (a part of one
// pixel row), lies left of an edge that crosses the row from leftX to
// rightX (16.16).
Fixed CoveredLeftOf(int x, Fixed top, Fixed bottom, Fixed left_at, Fixed right_at, Fixed slope,
                    Fixed inv_slope) {
    // The caller must pass the smaller x as left_at, whichever end of the edge is higher; the sign
    // of slope tells which one lies at top.
    const Fixed left_x = FromInt(x), right_x = FromInt(x) + kOne;
    Fixed left_y = 0, right_y = 0;
    // Rows where the edge's line meets the column's left and right borders. One pixel across
    // changes y by inv_slope, so right_y follows from left_y.
    const auto crossings = [&] {
        left_y = top + Mul(left_x - (slope > 0 ? left_at : right_at), inv_slope);
        right_y = left_y + inv_slope;
    };
    // The edge stays inside the column: height times the mean distance from the left border. From
    // x + 0.25 to x + 0.75 over a full row this is 0.25 + 0.25 = 0.5.
    if (left_at >= left_x && right_at <= right_x)
        return Mul(bottom - top, left_at - left_x + ((right_at - left_at) >> 1));
    if (left_at >= right_x) return bottom - top;
    // The edge leaves through the right border, so the triangle beyond it is taken from the whole.
    // Starting at x + 0.5 with slope 1, that is 0.25 * 0.5 = 0.125, leaving 0.875.
    if (left_at >= left_x) {
        crossings();
        return slope > 0 ? (bottom - top) - (((right_x - left_at) >> 1) * (right_y - top) >> 16)
                         : (bottom - top) - (((right_x - left_at) >> 1) * (bottom - right_y) >> 16);
    }
    if (right_at <= left_x) return 0;
    // The edge comes in through the left border, and only the triangle between that border and the
    // edge counts.
    if (right_at <= right_x) {
        crossings();
        return slope > 0 ? ((right_at - left_x) >> 1) * (bottom - left_y) >> 16
                         : ((right_at - left_x) >> 1) * (left_y - top) >> 16;
    }
    // The edge crosses both borders: the rows where the pixel is wholly left of it count in full,
    // those between the crossings by half.
    crossings();
    return slope > 0 ? (bottom - right_y) + ((right_y - left_y) >> 1)
                     : (right_y - top) + ((left_y - right_y) >> 1);
}

// Blends runs of one colour and remembers the rows touched. It does no clipping, so callers must
// keep x and y inside the picture; the frame buffer must outlive it.
class Spans {
public:
    Spans(FrameBuffer& bmp, std::uint32_t colour)
        : bmp_(bmp), origin_(bmp.Origin()), stride_(bmp.stride()), colour_(colour | 0xFF000000u) {}
    // If nothing was added, the range handed over is the inverted INT_MAX to INT_MIN.
    ~Spans() { bmp_.drawn(top_, bottom_); }
    void add(int x, int len, int y, int coverage) {
        if (!coverage || !len) return;
        std::uint32_t* p = origin_ + std::ptrdiff_t(y) * stride_ + x;
        for (int i = 0; i < len; ++i)
            p[i] = LayOver(p[i], colour_, std::uint32_t(coverage));
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
    }

private:
    FrameBuffer& bmp_;
    std::uint32_t* origin_;
    int stride_;
    std::uint32_t colour_;
    int top_ = INT_MAX, bottom_ = INT_MIN;
};

// A line along one column (or nearly so): whole rows of pixels, the end
// columns covered in part.
void Upright(Spans& spans, const QRect& clip, QPointF pa, QPointF pb, double width) {
    if (pa.y() > pb.y()) std::swap(pa, pb);
    const double dy = pb.y() - pa.y();
    const double half_width = 0.5f * width * dy;
    double left = pa.x() - half_width, right = pa.x() + half_width;
    // QRect's right() is the last column itself, so the picture's outer border is one more.
    left = std::clamp(left, double(clip.left()), double(clip.right() + 1));
    right = std::clamp(right, double(clip.left()), double(clip.right() + 1));
    pa.ry() = std::clamp(pa.y(), double(clip.top()), double(clip.bottom() + 1));
    pb.ry() = std::clamp(pb.y(), double(clip.top()), double(clip.bottom() + 1));
    if (Same26Dot6(left, right) || Same26Dot6(pa.y(), pb.y())) return;

    const int i_left = int(left), i_right = int(right);
    // Shares of the two end columns. For 3.25 to 6.5 they are 0.75 and 0.5, giving column 3 a
    // coverage of 191.25, columns 4 and 5 the full 255, and column 6 127.5.
    const Fixed left_width = FromInt(i_left + 1) - ToFixed(left);
    const Fixed right_width = ToFixed(right) - FromInt(i_right);
    Fixed coverage[3] = {};
    int x[3] = {}, len[3] = {};
    int n = 1;
    // Both sides fall in one column, so the shares overlap by a whole pixel: 3.25 to 3.75 gives
    // 0.75 + 0.75 - 1 = 0.5.
    if (i_left == i_right) {
        coverage[0] =
            left_width == kOne ? right_width * 255 : (right_width + left_width - kOne) * 255;
        x[0] = i_left;
        len[0] = 1;
    } else {
        coverage[0] = left_width * 255;
        x[0] = i_left;
        len[0] = 1;
        // A left side on a pixel border has no partial column, so the first run takes all the
        // whole columns.
        if (left_width == kOne) {
            len[0] = i_right - i_left;
        } else if (i_right - i_left > 1) {
            coverage[1] = FromInt(255);
            x[1] = i_left + 1;
            len[1] = i_right - i_left - 1;
            ++n;
        }
        // Zero when the right side lies on a pixel border. This also keeps a side clamped to the
        // picture's border from writing one column past it.
        if (right_width) {
            coverage[n] = right_width * 255;
            x[n] = i_right;
            len[n] = 1;
            ++n;
        }
    }
    const Fixed top_row = FromInt(int(pa.y())), bottom_row = FromInt(int(pb.y()));
    const Fixed y_a = ToFixed(pa.y()), y_b = ToFixed(pb.y());
    for (Fixed row = top_row; row <= bottom_row; row += kOne) {
        // From y 2.5 to 4 the heights are 0.5, 1 and 0; add skips the last.
        const Fixed height = std::min(row + kOne, y_b) - std::max(row, y_a);
        const int y = ToInt(row);
        if (y > clip.bottom()) break;
        for (int i = 0; i < n; ++i)
            spans.add(x[i], len[i], y, ToInt(Mul(height, coverage[i])));
    }
}

// Any other line: the rectangle between its four corners, row by row, each
// pixel less the parts of it outside the rectangle's edges.
void Slanted(Spans& spans, const QRect& clip, QPointF pa, QPointF pb, double width) {
    if (pa.y() > pb.y()) std::swap(pa, pb);
    QPointF delta = pb - pa;
    delta *= 0.5f * width;
    // A quarter turn of the half-width vector, pointing right because pa is the upper end. For
    // (0,0) to (4,4) at ratio 0.5 it is (1,-1), so the corners are top (1,-1), left (-1,1), right
    // (5,3) and bottom (3,5).
    const QPointF perp(delta.y(), -delta.x());
    QPointF top, left, right, bottom;
    if (pa.x() < pb.x()) {
        top = pa + perp;
        left = pa - perp;
        right = pb + perp;
        bottom = pb - perp;
    } else {
        top = pa - perp;
        left = pb - perp;
        right = pa + perp;
        bottom = pb + perp;
    }
    // Snapping comes before the slopes so that edges and rows use the same corners. Flooring keeps
    // their vertical order.
    top = SnapTo26Dot6(top);
    bottom = SnapTo26Dot6(bottom);
    left = SnapTo26Dot6(left);
    right = SnapTo26Dot6(right);

    const double top_bound = std::clamp(top.y(), double(clip.top()), double(clip.bottom()));
    const double bottom_bound = std::clamp(bottom.y(), double(clip.top()), double(clip.bottom()));
    const QPointF top_left_edge = left - top, top_right_edge = right - top;
    const QPointF bottom_left_edge = bottom - left, bottom_right_edge = bottom - right;
    const double top_left_slope = Divide(top_left_edge.x(), top_left_edge.y());
    const double bottom_left_slope = Divide(bottom_left_edge.x(), bottom_left_edge.y());
    const double top_right_slope = Divide(top_right_edge.x(), top_right_edge.y());
    const double bottom_right_slope = Divide(bottom_right_edge.x(), bottom_right_edge.y());
    const Fixed tl_slope = ToFixed(top_left_slope), tr_slope = ToFixed(top_right_slope);
    const Fixed bl_slope = ToFixed(bottom_left_slope), br_slope = ToFixed(bottom_right_slope);
    const Fixed tl_inv = ToFixed(Divide(1, top_left_slope));
    const Fixed tr_inv = ToFixed(Divide(1, top_right_slope));
    const Fixed bl_inv = ToFixed(Divide(1, bottom_left_slope));
    const Fixed br_inv = ToFixed(Divide(1, bottom_right_slope));

    // The rows of the left and right corners are not clamped, as they may lie above the first row
    // drawn.
    const Fixed i_top = FromInt(int(top_bound)), i_left = FromInt(int(left.y()));
    const Fixed i_right = FromInt(int(right.y())), i_bottom = FromInt(int(bottom_bound));
    // The upper edges are extended back to the top of the first row: from a corner at (10, 2.5)
    // with slope -1, the edge at y 2 is at 10.5.
    Fixed left_a = ToFixed(top.x() + (int(top_bound) - top.y()) * top_left_slope);
    Fixed right_a = ToFixed(top.x() + (int(top_bound) - top.y()) * top_right_slope);
    Fixed left_b = 0, right_b = 0;
    // A lower edge normally gets its x in its corner's row. If that row is above the picture the
    // loop never meets it, so the x is set here.
    if (i_left < i_top)
        left_b = ToFixed(left.x() + (int(top_bound) - left.y()) * bottom_left_slope);
    if (i_right < i_top)
        right_b = ToFixed(right.x() + (int(top_bound) - right.y()) * bottom_right_slope);

    const Fixed y_top = ToFixed(top.y()), y_left = ToFixed(left.y());
    const Fixed y_right = ToFixed(right.y()), y_bottom = ToFixed(bottom.y());
    Fixed row_top = std::max(i_top, y_top);
    Fixed top_left_a = left_a + Mul(tl_slope, row_top - i_top);
    Fixed top_right_a = right_a + Mul(tr_slope, row_top - i_top);

    for (Fixed row = i_top; row <= i_bottom;) {
        // Names ending in _a belong to the upper edges, those in _b to the lower ones. In a
        // corner's row the upper edge stops at the corner and the lower one starts there.
        const Fixed row_bottom_left = std::min(row + kOne, y_left);
        const Fixed row_bottom_right = std::min(row + kOne, y_right);
        const Fixed row_top_left = std::max(row, y_left);
        const Fixed row_top_right = std::max(row, y_right);
        const Fixed row_bottom = std::min(row + kOne, y_bottom);
        Fixed top_left_b, bottom_left_a, top_right_b, bottom_right_a, bottom_left_b, bottom_right_b;
        if (row == i_left) {
            const int y = ToInt(row);
            left_b = ToFixed(left.x() + (y - left.y()) * bottom_left_slope);
            top_left_b = left_b + Mul(bl_slope, row_top_left - row);
            bottom_left_a = left_a + Mul(tl_slope, row_bottom_left - row);
        } else {
            top_left_b = left_b;
            bottom_left_a = left_a + tl_slope;
        }
        if (row == i_right) {
            const int y = ToInt(row);
            right_b = ToFixed(right.x() + (y - right.y()) * bottom_right_slope);
            top_right_b = right_b + Mul(br_slope, row_top_right - row);
            bottom_right_a = right_a + Mul(tr_slope, row_bottom_right - row);
        } else {
            top_right_b = right_b;
            bottom_right_a = right_a + tr_slope;
        }
        if (row == i_bottom) {
            bottom_left_b = left_b + Mul(bl_slope, row_bottom - row);
            bottom_right_b = right_b + Mul(br_slope, row_bottom - row);
        } else {
            bottom_left_b = left_b + bl_slope;
            bottom_right_b = right_b + br_slope;
        }
        int left_min, left_max, right_min, right_max;
        // Columns the left side passes through in this row. It moves left down to the corner and
        // right after it, so the ends swap roles.
        if (row < i_left) {
            left_min = ToInt(bottom_left_a);
            left_max = ToInt(top_left_a);
        } else if (row == i_left) {
            left_min = ToInt(std::max(bottom_left_a, top_left_b));
            left_max = ToInt(std::max(top_left_a, bottom_left_b));
        } else {
            left_min = ToInt(top_left_b);
            left_max = ToInt(bottom_left_b);
        }
        // Spans writes without a bounds check, so these clamps keep the columns inside the
        // picture.
        left_min = std::clamp(left_min, clip.left(), clip.right());
        left_max = std::clamp(left_max, clip.left(), clip.right());
        if (row < i_right) {
            right_min = ToInt(top_right_a);
            right_max = ToInt(bottom_right_a);
        } else if (row == i_right) {
            right_min = ToInt(std::min(top_right_a, bottom_right_b));
            right_max = ToInt(std::min(bottom_right_a, top_right_b));
        } else {
            right_min = ToInt(bottom_right_b);
            right_max = ToInt(top_right_b);
        }
        right_min = std::clamp(right_min, clip.left(), clip.right());
        right_max = std::clamp(right_max, clip.left(), clip.right());
        // On a narrow line both sides may cross the same columns; the two ranges are trimmed so
        // that no column is visited twice or missed.
        if (left_max > right_max) left_max = right_max;
        if (right_min < left_min) right_min = left_min;

        const Fixed height = row_bottom - row_top;
        const int y = ToInt(row);
        // Outside the right edge: what lies left of it, taken from the part
        // of the row the edge crosses.
        const auto outside_right = [&](int x) {
            Fixed excluded = 0;
            if (row <= i_right && row_bottom_right > row_top)
                excluded += (row_bottom_right - row_top) -
                            CoveredLeftOf(x, row_top, row_bottom_right, top_right_a, bottom_right_a,
                                          tr_slope, tr_inv);
            // The lower right edge moves left on its way down, so its bottom end is the smaller x
            // and goes first.
            if (row >= i_right && row_bottom > row_top_right)
                excluded += (row_bottom - row_top_right) -
                            CoveredLeftOf(x, row_top_right, row_bottom, bottom_right_b, top_right_b,
                                          br_slope, br_inv);
            return excluded;
        };
        // Three runs share x: columns on the left side, wholly inner ones, then those on the right
        // side. With a full row and 0.25 excluded, 255 * 0.75 gives a coverage of 191.
        int x = left_min;
        for (; x <= left_max; ++x) {
            Fixed excluded = 0;
            if (row <= i_left && row_bottom_left > row_top)
                excluded += CoveredLeftOf(x, row_top, row_bottom_left, bottom_left_a, top_left_a,
                                          tl_slope, tl_inv);
            if (row >= i_left && row_bottom > row_top_left)
                excluded += CoveredLeftOf(x, row_top_left, row_bottom, top_left_b, bottom_left_b,
                                          bl_slope, bl_inv);
            if (x >= right_min) excluded += outside_right(x);
            spans.add(x, 1, y, ToInt(255 * (height - excluded)));
        }
        if (x < right_min) {
            spans.add(x, right_min - x, y, ToInt(255 * height));
            x = right_min;
        }
        for (; x <= right_max; ++x)
            spans.add(x, 1, y, ToInt(255 * (height - outside_right(x))));

        // One row down moves each edge by its slope. A lower edge stepped before its corner does
        // no harm, as the corner's row sets it afresh.
        left_a += tl_slope;
        left_b += bl_slope;
        right_a += tr_slope;
        right_b += br_slope;
        top_left_a = left_a;
        top_right_a = right_a;
        row += kOne;
        row_top = row;
    }
}

} // namespace

void WideLine(FrameBuffer& bmp, QPointF a, QPointF b, double width, std::uint32_t colour) {
    // Equal ends would make the division by the length below a division by zero.
    if (a == b) return;
    // The painter takes the width relative to the line's length.
    width /= QLineF(a, b).length();
    const QRect clip(0, 0, bmp.Width(), bmp.Height());
    if (!(width > 0.0) || clip.isEmpty()) return;
    QPointF pa = a, pb = b;
    // How far the rectangle's sides stand out from its centre line on each axis. A line whose
    // centre is just outside the picture can still show, so the cut is made that much further out.
    const QPointF offs = QPointF(std::abs(b.y() - a.y()), std::abs(b.x() - a.x())) * width * 0.5;
    const QRectF reach(clip.topLeft() - offs, clip.bottomRight() + QPoint(1, 1) + offs);
    if (!ClipLine(pa.rx(), pa.ry(), pb.rx(), pb.ry(), reach.left(), reach.right(), reach.top(),
                  reach.bottom()))
        return;
    {
        // The width is relative to the length before the cut.
        const QPointF d0 = a - b, d = pa - pb;
        const double w0 = d0.x() * d0.x() + d0.y() * d0.y(), w = d.x() * d.x() + d.y() * d.y();
        // A line cut down to one point has no direction left and would divide by zero.
        if (w == 0) return;
        // Cutting a line from 100 to 50 pixels doubles the ratio, 0.04 to 0.08, so it stays 4
        // pixels wide.
        width *= std::sqrt(w0 / w);
    }
    Spans spans(bmp, colour);
    if (Same26Dot6(pa.y(), pb.y())) {
        // Along a row: the same as along a column, turned.
        const double x = (pa.x() + pb.x()) * 0.5f, dx = std::abs(pb.x() - pa.x()) * 0.5f;
        const double y = pa.y(), dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1 / width;
    }
    if (Same26Dot6(pa.x(), pb.x()))
        Upright(spans, clip, pa, pb, width);
    else
        Slanted(spans, clip, pa, pb, width);
}

} // namespace kelvari::visual
