// A closed polygon stroked with a wide pen and bevelled corners, drawn the
// quick way. QPainter outlines a zigzag of 360 points (the ring with noise
// on it) and fills that outline in about 5 ms; the same outline drawn as one
// flat-ended line per side, plus the small triangle that the bevel adds on
// the outer side of each corner, costs a tenth of that and looks the same.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPoint>

namespace kelvari::visual {

// Strokes the closed polygon through `points` with `painter` (antialiasing
// as the painter has it), in `colour`, `width` pixels wide. Leaves the
// painter's pen and brush changed.
void StrokeClosedPolygon(QPainter& painter, const QPoint* points, int count, const QColor& colour,
                         qreal width);

} // namespace kelvari::visual
