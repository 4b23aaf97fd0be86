// The slowly cycling colour `cr`, `cg`, `cb` that the sea, ring and
// music-space scenes draw in: one channel at a time follows a sine of its own
// phase, and a new channel is drawn at random when its count runs out or the
// colour grows too dark.
#pragma once

#include "trig_tables.h"

#include <cstdint>

namespace kelvari::visual {

struct ColourCycle {
    int cs = 0;   // the cycling channel: 0 red, 1 green, anything else blue
    int cc = 100; // frames before a new channel is chosen
    std::uint8_t cr = 0, cg = 0, cb = 0;
    double r_time = 255.0, g_time = 0.0, b_time = 0.0; // phases, in radians

    // One frame's step.
    void step(const TrigTables& tables);
};

} // namespace kelvari::visual
