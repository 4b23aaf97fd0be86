// The ring scene: fetch, fade, the waveform as two closed rings, the logo.
#include "aa_line.h"
#include "audio_data.h"
#include "frame_effects.h"
#include "random_source.h"
#include "thick_outline.h"
#include "visualisation.h"


#include <algorithm>
#include <array>
#include <cmath>

namespace kelvari::visual {

void DrawCircle(Visualisation& v, AudioData& song, int offx, int offy) {
    TWaveData wave;
    FetchWave(song, wave);
    blur(v.bmp, random::Random(8) + 3);

    constexpr float t = 0.703125f;
    std::array<QPoint, 360> pts, pts1;
    for (int i = 0; i < 360; ++i) {
        const int s = SampleSum(wave[std::size_t(std::trunc(float(i) * t))]);
        const int y = int(std::trunc(double(s) / 131070.0 * 80.0));
        // 3.14, not pi: the ring stops about a degree short of a full turn.
        const auto alpha = float(double(i) * 3.14 / 180.0);
        const double sin_a = v.tables.sins(alpha), cos_a = v.tables.coss(alpha);
        int rad = 80 + y;
        pts[std::size_t(i)] =
            QPoint(int(std::trunc(sin_a * rad)) + offx, int(std::trunc(cos_a * rad)) + offy);
        rad = 10 + y;
        pts1[std::size_t(i)] =
            QPoint(int(std::trunc(sin_a * rad)) + offx, int(std::trunc(cos_a * rad)) + offy);
    }

    const ColourCycle& c = v.colours;
    StrokeClosedPolygon(v.bmp, pts.data(), int(pts.size()),
                        std::uint32_t(c.cr << 16 | c.cg << 8 | c.cb), 3);
    // The light colour turns the channels round: red from blue, green from
    // red, blue from green.
    const int r1 = std::min(c.cr + 80, 255), g1 = std::min(c.cg + 80, 255),
              b1 = std::min(c.cb + 80, 255);
    {
        AaLines light(v.bmp, std::uint32_t(b1 << 16 | r1 << 8 | g1), false);
        light.polygon(pts.data(), int(pts.size()));
        light.polygon(pts1.data(), int(pts1.size()));
    }
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
