// The palette `rgb_table`: 384 colours once around the hue circle, red
// through yellow, green, cyan, blue and magenta back to red. The scenes pick
// star, ray and cap colours from it.
#pragma once

#include <array>

namespace kelvari::visual {

struct TRGBY {
    int R = 0;
    int G = 0;
    int B = 0;
};

// 1001 entries; 0..383 are filled, the rest stay black and are never read.
using RgbTable = std::array<TRGBY, 1001>;

RgbTable MakeRgbTable();

} // namespace kelvari::visual
