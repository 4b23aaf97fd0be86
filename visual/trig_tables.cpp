/*
 * Tabulates sine and cosine over a growing angle in radians, each computed in double and kept as
 * float.
 */
#include "trig_tables.h"

#include <cmath>

namespace kelvari::visual {
namespace {

template <typename Fn> void fill(std::array<float, TrigTables::kEntries>& table, Fn fn) {
    float f = 0.0f;
    // The angle ends the loop, not the index, so the step must keep i below kEntries.
    for (std::size_t i = 0; f < 360.0f; ++i) {
        table[i] = float(fn(double(f)));
        f = float(double(f) + 0.01);
    }
}

} // namespace

TrigTables::TrigTables() {
    fill(sin_table, [](double a) { return std::sin(a); });
    fill(cos_table, [](double a) { return std::cos(a); });
}

} // namespace kelvari::visual
