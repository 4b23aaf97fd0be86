// What the pictures share, built at start-up in a fixed order and kept until
// the window closes: the frame buffer, the palette, the universe's stars,
// the sine and cosine tables, the colour cycle, the decoded logo and the
// sea's sparkle source.
// The scenes (one file each) draw into it.
#pragma once

#include "caps.h"
#include "colour_cycle.h"
#include "coverage.h"
#include "frame_buffer.h"
#include "palette.h"
#include "sparkles.h"
#include "stars.h"
#include "trig_tables.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelvari::visual {

class AudioData;

// One spike of the music-space ball: a segment in 3D, screen x and y (down
// positive) and depth, inner end then outer end.
struct Y3D {
    float x = 0, y = 0, z = 0;
    float x1 = 0, y1 = 0, z1 = 0;
    int len = 0; // the length the spectrum gave; not read again
};

// Random mode: the scene it shows (0..4) and the frames left before it
// chooses again. Both live on when the user leaves random mode.
struct RandomMode {
    int tx_s = 0;
    int tx_t = 300;
};

// Re-seeds the random source, then one of the scenes 0..3 for 300 frames.
RandomMode StartRandomMode();

// One frame of random mode: counts down, and at 0 re-seeds and picks any of
// the five scenes for 100..299 frames. Returns the scene to draw.
int NextRandomScene(RandomMode& mode);

struct Visualisation {
    Visualisation() = default;
    // The frame buffer in memory given by the window (see FrameBuffer::Store).
    explicit Visualisation(FrameBuffer::Store store) : bmp(512, 512, std::move(store)) {}

    FrameBuffer bmp;     // black at first, never cleared again
    ColourCycle colours; // cs 0, cc 100, r_time 255
    RgbTable rgb_table = MakeRgbTable();
    // The universe's stars, coloured from the palette, so made after it.
    std::vector<TStar> StarList = MakeStarList(rgb_table, bmp.Width(), bmp.Height());
    std::vector<THLine> HLine = MakeHLine(bmp.Height()); // the colour-rhythm caps
    RandomMode random_mode = StartRandomMode();
    TrigTables tables;
    std::vector<std::uint8_t> logo_pts; // filled by the logo's decoder
    Sparkles sparkles;
    // The colour-rhythm tiles: 512 x 10, Format_RGB32 (the window's hidden
    // picture hands it over).
    QImage tiles;
    // The music-space ball's turn in whole degrees, 0..359, and room for its
    // spikes, rebuilt every frame (made when the ball is first drawn).
    int A3D = 0;
    std::vector<Y3D> spikes;
    // The universe's light circle, the same shape every frame, and the
    // centre it was worked out for.
    std::unique_ptr<Coverage> light_circle;
    QPoint light_circle_at;
};

// Draws one frame of scene 0 (the sea), 1 (the ring), 2 (the universe),
// 3 (the colour rhythm) or 4 (the music space), centred in the picture.
void DrawScene(Visualisation& v, int scene, AudioData& song);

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

// The music-space ball of 3600 spectrum spikes around (offx, offy), turned
// by A3D degrees, which then grows by one.
void Draw3D(Visualisation& v, AudioData& song, int offx, int offy);

// Turns the `count` spikes (both ends) by `a` radians about the axis through
// (X, Y, Z) parallel to x (s 0), y (s 1) or z (any other s).
void rorate3d(Y3D* spikes, std::size_t count, const TrigTables& tables, float a, int s, int X,
              int Y, int Z);

// The universe: the stars, the wave as a ring of radius 80 around
// (offx, offy), and 257 spectrum rays starting on a circle of that radius.
void DrawCircleFFT(Visualisation& v, AudioData& song, int offx, int offy);

// The universe's light circle: radius 80 around (offx, offy), a 2-pixel pen
// in `colour`, drawn with `painter` as it is set up.
void DrawLightCircle(QPainter& painter, const QColor& colour, int offx, int offy);
// The part of the picture the light circle around (offx, offy) can touch.
QRect LightCircleArea(int offx, int offy);

} // namespace kelvari::visual
