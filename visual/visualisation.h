// What the pictures share, built at start-up in a fixed order and kept until
// the window closes: the frame buffer, the palette, the universe's stars,
// the sine and cosine tables, the colour cycle, the decoded logo and the
// sea's sparkle source.
// The scenes (one file each) draw into it.
#pragma once

#include "caps.h"
#include "colour_cycle.h"
#include "frame_buffer.h"
#include "palette.h"
#include "sparkles.h"
#include "stars.h"
#include "trig_tables.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace kelvari::visual {

class AudioData;

struct Visualisation {
    FrameBuffer bmp;     // black at first, never cleared again
    ColourCycle colours; // cs 0, cc 100, r_time 255
    RgbTable rgb_table = MakeRgbTable();
    // The universe's stars, coloured from the palette, so made after it.
    std::vector<TStar> StarList = MakeStarList(rgb_table, bmp.Width(), bmp.Height());
    std::vector<THLine> HLine = MakeHLine(bmp.Height()); // the colour-rhythm caps
    TrigTables tables;
    std::vector<std::uint8_t> logo_pts; // filled by the logo's decoder
    Sparkles sparkles;
    // The colour-rhythm tiles: 512 x 10, Format_RGB32 (the window's hidden
    // picture hands it over).
    QImage tiles;
};

// The sea: the waveform as a line along row `offy`, its trails spreading
// away from the centre (Draws one frame into `v.bmp`, logo included.)
void DrawWave(Visualisation& v, AudioData& song, int offy);

// The ring: the waveform wrapped around (offx, offy) as an outer ring of
// radius 80 and an inner one of radius 10.
void DrawCircle(Visualisation& v, AudioData& song, int offx, int offy);

// The colour-rhythm bars on row `offy` (offx is not used: the bars start 5
// pixels from the left edge), their caps, and the floor's reflection.
void DrawFFT(Visualisation& v, AudioData& song, int offx, int offy);

// One row of the floor: `from` darkened into `to`, blue and green by k and
// red by k - 20, none below 0; the fourth byte of `to` is kept.
void LightRow(std::uint32_t* to, const std::uint32_t* from, int w, int k);

// The universe: the stars, the wave as a ring of radius 80 around
// (offx, offy), and 257 spectrum rays starting on a circle of that radius.
void DrawCircleFFT(Visualisation& v, AudioData& song, int offx, int offy);

} // namespace kelvari::visual
