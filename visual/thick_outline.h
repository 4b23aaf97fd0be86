// A closed polygon stroked with a wide pen and bevelled corners, drawn the
// quick way. QPainter outlines a zigzag of 360 points (the ring with noise
// on it) and fills that outline in about 5 ms; the same outline drawn as one
// flat-ended line per side, plus the small triangle that the bevel adds on
// the outer side of each corner, costs a tenth of that and looks the same.
#pragma once

#include "frame_buffer.h"

#include <QColor>
#include <QPainter>
#include <QPoint>

namespace kelvari::visual {

// Strokes the closed polygon through `points` on `bmp`, anti-aliased, in
// `colour`, `width` pixels wide: the sides straight into the picture, the
// corners with `painter` (which paints on bmp.image(), antialiasing on).
// Leaves the painter's pen and brush changed.
void StrokeClosedPolygon(FrameBuffer& bmp, QPainter& painter, const QPoint* points, int count,
                         const QColor& colour, qreal width);

// The corners alone: at each one, the triangle the bevel fills between the
// outer edges of the two sides.
void FillBevels(QPainter& painter, const QPoint* points, int count, const QColor& colour,
                qreal width);

} // namespace kelvari::visual
