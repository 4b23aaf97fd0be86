// The music-space scene: a ball of 40 rings of 90 spectrum spikes, each
// ring turned about the vertical axis by 4.5 degrees more than the last, the
// whole ball turned about two axes by one degree more every frame.
#include "aa_line.h"
#include "audio_data.h"
#include "frame_effects.h"
#include "random_source.h"
#include "visualisation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvari::visual {

namespace {

// One end turned about the axis `s` chooses. The ends lie within the ball,
// a few hundred pixels across: each coordinate's distance from the axis is
// exact in a double, and so is its product with the single-precision sine
// or cosine, so the double's sums, kept in single precision, are those of
// extended precision (tested against it), at a fraction of its cost.
template <int S> void Turn(float& px, float& py, float& pz, double sin_a, double cos_a, int X,
                           int Y, int Z) {
    const double x = px, y = py, z = pz;
    if constexpr (S == 0) {
        py = float(Y + cos_a * (y - Y) - sin_a * (z - Z));
        pz = float(Z + sin_a * (y - Y) + cos_a * (z - Z));
    } else if constexpr (S == 1) {
        px = float(X + cos_a * (x - X) - sin_a * (z - Z));
        pz = float(Z + sin_a * (x - X) + cos_a * (z - Z));
    } else {
        px = float(X + cos_a * (x - X) - sin_a * (y - Y));
        py = float(Y + sin_a * (x - X) + cos_a * (y - Y));
    }
}

template <int S>
void TurnAll(Y3D* spikes, std::size_t count, double sin_a, double cos_a, int X, int Y, int Z) {
    for (std::size_t i = 0; i < count; ++i) {
        Y3D& e = spikes[i];
        Turn<S>(e.x, e.y, e.z, sin_a, cos_a, X, Y, Z);
        Turn<S>(e.x1, e.y1, e.z1, sin_a, cos_a, X, Y, Z);
    }
}

} // namespace

void rorate3d(Y3D* spikes, std::size_t count, const TrigTables& tables, float a, int s, int X,
              int Y, int Z) {
    // The sine and cosine are the same for every end.
    const double S = tables.sins(a), C = tables.coss(a);
    if (s == 0)
        TurnAll<0>(spikes, count, S, C, X, Y, Z);
    else if (s == 1)
        TurnAll<1>(spikes, count, S, C, X, Y, Z);
    else
        TurnAll<2>(spikes, count, S, C, X, Y, Z);
}

void Draw3D(Visualisation& v, AudioData& song, int offx, int offy) {
    TFFTData fft;
    FetchFFT(song, fft, kFFT256);
    blur(v.bmp, random::Random(10) + 5);

    constexpr long double pi = 3.141592653589793L;
    // All 3600 spikes of the frame in one block, kept for the next frame's.
    std::vector<Y3D>& coord = v.spikes;
    coord.resize(3600);
    for (int ring = 0; ring < 40; ++ring) {
        Y3D* temp = &coord[std::size_t(ring) * 90];
        for (int a = 0; a < 90; ++a) {
            const auto theta = float((4 * a) * pi / 180);
            const int t = std::abs(23 - a % 45);
            const float oy = std::fabs(fft[std::size_t(2 * t + 5)]);
            const int l = int(std::trunc(double(oy) * 150.0));
            const double sin_t = v.tables.sins(theta), cos_t = v.tables.coss(theta);
            Y3D& spike = temp[a];
            spike.x = float(sin_t * 99.0 + offx);
            spike.y = float(cos_t * 99.0 + offy);
            spike.z = 0;
            spike.x1 = float(sin_t * (l + 100) + offx);
            spike.y1 = float(cos_t * (l + 100) + offy);
            spike.z1 = 0;
            spike.len = l;
        }
        rorate3d(temp, 90, v.tables, float(ring * 4.5L * pi / 180), 1, offx, offy, 0);
    }
    const auto b = float(v.A3D * pi / 180);
    rorate3d(coord.data(), coord.size(), v.tables, b, 0, offx, offy, 0);
    rorate3d(coord.data(), coord.size(), v.tables, b, 1, offx, offy, 0);
    // A whole number of degrees: keeping it within a turn leaves the ball's
    // turn as it is, and it goes on turning however long the scene runs.
    v.A3D = (v.A3D + 1) % 360;

    // One pen for all the spikes, drawn in ring order.
    {
        AaLines spikes(v.bmp, std::uint32_t(v.colours.cr << 16 | v.colours.cg << 8 | v.colours.cb),
                       true);
        for (const Y3D& s : coord)
            spikes.line(s.x, s.y, s.x1, s.y1);
    }
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
