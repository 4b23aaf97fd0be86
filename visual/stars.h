// The universe scene's star field: 301 streaks flying out from the centre,
// each reborn at the centre once it has left the picture.
#pragma once

#include "frame_buffer.h"
#include "palette.h"
#include "trig_tables.h"

#include <cstdint>
#include <vector>

namespace kelvari::visual {

struct TStar {
    int Rad = 1;        // where the next streak begins, from the origin
    int len = 0;        // not read
    int X = 0, Y = 0;   // the origin: the picture's centre
    int x1 = 0, y1 = 0; // the streak's inner end
    int x2 = 0, y2 = 0; // its outer end
    int R = 0, G = 0, B = 0;
    int Speed = 1;    // 1..5 pixels a frame
    int Angle = 0;    // 0..359, handed to sins/coss as it is
    bool Life = true; // false once the inner end has left the picture
    int Count = 0;    // not read
};

// A star born at the centre of a width x height picture: the random source
// is re-seeded from the clock first, then Angle and Speed are drawn. The
// colour is left to the caller.
TStar BornStar(int width, int height);

// The 301 stars of start-up, coloured from palette entries 0..300.
std::vector<TStar> MakeStarList(const RgbTable& rgb_table, int width, int height);

// Replaces the dead stars (a newborn is appended for each, in mixed palette
// colours), then moves every star and draws those still within 80 pixels of
// the centre as plain lines.
void DrawStar(std::vector<TStar>& StarList, FrameBuffer& bmp, const TrigTables& tables,
              const RgbTable& rgb_table);

} // namespace kelvari::visual
