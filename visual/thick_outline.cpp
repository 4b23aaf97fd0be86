#include "thick_outline.h"

#include "wide_line.h"

#include <QPointF>

#include <array>
#include <cmath>

namespace kelvari::visual {

void StrokeClosedPolygon(FrameBuffer& bmp, QPainter& painter, const QPoint* points, int count,
                         const QColor& colour, qreal width) {
    if (count < 2) return;
    for (int i = 0; i < count; ++i)
        WideLine(bmp, points[i], points[(i + 1) % count], width, colour.rgb() & 0xFFFFFFu);
    FillBevels(painter, points, count, colour, width);
}

void FillBevels(QPainter& painter, const QPoint* points, int count, const QColor& colour,
                qreal width) {

    // At each corner the bevel fills the gap between the two sides' outer
    // edges: the triangle from the corner to the end of each edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal half = width / 2;
    for (int i = 0; i < count; ++i) {
        const QPointF from = points[(i + count - 1) % count], at = points[i],
                      to = points[(i + 1) % count];
        const QPointF d1 = at - from, d2 = to - at;
        const qreal l1 = std::hypot(d1.x(), d1.y()), l2 = std::hypot(d2.x(), d2.y());
        const qreal turn = d1.x() * d2.y() - d1.y() * d2.x();
        if (l1 == 0 || l2 == 0 || turn == 0) continue; // no corner, or no gap to fill
        // The normals on the outer side of the turn.
        const qreal side = turn > 0 ? -half : half;
        const std::array<QPointF, 3> wedge = {at, at + QPointF(-d1.y(), d1.x()) * (side / l1),
                                              at + QPointF(-d2.y(), d2.x()) * (side / l2)};
        painter.drawPolygon(wedge.data(), 3);
    }
}

} // namespace kelvari::visual
