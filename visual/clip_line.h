// A line cut to a box in floating point, before it is turned to fixed point,
// so that ends far outside cannot overflow it: the painter's own cut, whose
// results the lines drawn here must share to the last bit.
#pragma once

namespace kelvari::visual {

// Cuts the line from (x1, y1) to (x2, y2) to x in [xmin, xmax] and y in
// [ymin, ymax]; false when nothing of it is left, or an end is not finite.
bool ClipLine(double& x1, double& y1, double& x2, double& y2, double xmin, double xmax, double ymin,
              double ymax);

} // namespace kelvari::visual
