// A closed polygon stroked with a wide pen and bevelled corners, drawn the
// quick way. QPainter outlines a zigzag of 360 points (the ring with noise
// on it) and fills that outline in about 5 ms; the same outline drawn as one
// flat-ended line per side, plus the small triangle that the bevel adds on
// the outer side of each corner, costs a small part of that and looks the
// same.
#pragma once

#include "frame_buffer.h"

#include <QPoint>
#include <QPointF>

#include <array>
#include <cstdint>

namespace kelvari::visual {

// Strokes the closed polygon through `points` on `bmp`, anti-aliased, in
// `colour` (0xRRGGBB), `width` pixels wide: the sides, then the corners.
void StrokeClosedPolygon(FrameBuffer& bmp, const QPoint* points, int count, std::uint32_t colour,
                         double width);

// The bevel at the corner `at` between the sides from `from` and to `to`:
// the triangle between the outer edges of the two sides, the corner first.
// False where there is no corner, or no gap to fill.
bool Bevel(QPoint from, QPoint at, QPoint to, double width, std::array<QPointF, 3>& wedge);

} // namespace kelvari::visual
