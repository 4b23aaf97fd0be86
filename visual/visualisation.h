// What the pictures share, built at start-up in a fixed order and kept until
// the window closes: the frame buffer, the palette, the sine and cosine
// tables, the colour cycle, the decoded logo and the sea's sparkle source.
// The scenes (one file each) draw into it.
#pragma once

#include "colour_cycle.h"
#include "frame_buffer.h"
#include "palette.h"
#include "sparkles.h"
#include "trig_tables.h"

#include <cstdint>
#include <vector>

namespace kelvari::visual {

class AudioData;

struct Visualisation {
    FrameBuffer bmp;     // black at first, never cleared again
    ColourCycle colours; // cs 0, cc 100, r_time 255
    RgbTable rgb_table = MakeRgbTable();
    TrigTables tables;
    std::vector<std::uint8_t> logo_pts; // filled by the logo's decoder
    Sparkles sparkles;
};

// The sea: the waveform as a line along row `offy`, its trails spreading
// away from the centre (Draws one frame into `v.bmp`, logo included.)
void DrawWave(Visualisation& v, AudioData& song, int offy);

// The ring: the waveform wrapped around (offx, offy) as an outer ring of
// radius 80 and an inner one of radius 10.
void DrawCircle(Visualisation& v, AudioData& song, int offx, int offy);

} // namespace kelvari::visual
