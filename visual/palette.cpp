#include "palette.h"

#include <algorithm>

namespace kelvari::visual {

RgbTable MakeRgbTable() {
    RgbTable table{};
    int rgb[3] = {255, 0, 0};
    // Six ramps of 64 steps, each moving one component by 4 and clamping it,
    // so every stored entry is already changed and the clamp gives each
    // ramp's last value.
    const struct {
        int component;
        int step;
    } ramps[] = {{1, 4}, {0, -4}, {2, 4}, {1, -4}, {0, 4}, {2, -4}};
    int k = 0;
    for (const auto& ramp : ramps) {
        for (int i = 0; i < 64; ++i) {
            int& c = rgb[ramp.component];
            c = std::clamp(c + ramp.step, 0, 255);
            table[std::size_t(k++)] = {rgb[0], rgb[1], rgb[2]};
        }
    }
    return table;
}

} // namespace kelvari::visual
