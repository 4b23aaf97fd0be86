#include "thick_outline.h"

#include "small_fill.h"
#include "wide_line.h"

#include <cmath>

namespace kelvari::visual {

bool Bevel(QPoint from, QPoint at, QPoint to, double width, std::array<QPointF, 3>& wedge) {
    const QPointF d1 = at - from, d2 = to - at;
    // Whole-pixel sides: their squares are exact, so the root is as good as
    // hypot's, and quicker.
    const double l1 = std::sqrt(d1.x() * d1.x() + d1.y() * d1.y()),
                 l2 = std::sqrt(d2.x() * d2.x() + d2.y() * d2.y());
    const double turn = d1.x() * d2.y() - d1.y() * d2.x();
    if (l1 == 0 || l2 == 0 || turn == 0) return false;
    // The normals on the outer side of the turn.
    const double side = turn > 0 ? -width / 2 : width / 2;
    wedge = {QPointF(at), at + QPointF(-d1.y(), d1.x()) * (side / l1),
             at + QPointF(-d2.y(), d2.x()) * (side / l2)};
    return true;
}

void StrokeClosedPolygon(FrameBuffer& bmp, const QPoint* points, int count, std::uint32_t colour,
                         double width) {
    if (count < 2) return;
    for (int i = 0; i < count; ++i)
        WideLine(bmp, points[i], points[(i + 1) % count], width, colour);
    SmallFill corners(bmp, colour);
    std::array<QPointF, 3> wedge;
    for (int i = 0; i < count; ++i)
        if (Bevel(points[(i + count - 1) % count], points[i], points[(i + 1) % count], width,
                  wedge))
            corners.triangle(wedge[0], wedge[1], wedge[2]);
}

} // namespace kelvari::visual
