// The universe scene: stars, a light fade, the wave as a ring, a starburst
// of spectrum rays, and the circle the rays start on.
#include "aa_line.h"
#include "audio_data.h"
#include "frame_effects.h"
#include "random_source.h"
#include "stars.h"
#include "thick_outline.h"
#include "visualisation.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvari::visual {

void DrawLightCircle(QPainter& painter, const QColor& colour, int offx, int offy) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2));
    painter.drawEllipse(offx - 80, offy - 80, 160, 160);
}

QRect LightCircleArea(int offx, int offy) {
    // The radius, half the pen and a pixel of smoothing, with room to spare.
    return QRect(offx - 84, offy - 84, 168, 168);
}

void DrawCircleFFT(Visualisation& v, AudioData& song, int offx, int offy) {
    TWaveData wave;
    FetchWave(song, wave);
    TFFTData fft;
    FetchFFT(song, fft, kFFT1024);
    // The stars go down before the fade, which softens them with the rest.
    DrawStar(v.StarList, v.bmp, v.tables, v.rgb_table);
    blur(v.bmp, random::Random(3) + 1);

    std::array<QPoint, 360> pts;
    constexpr float t = 0.703125f;
    for (int i = 0; i < 360; ++i) {
        const int s = SampleSum(wave[std::size_t(std::trunc(float(i) * t))]);
        const int rad = 80 + int(std::trunc(double(s) / 131070.0 * 30.0));
        const auto alpha = float(double(i) * 3.14 / 180.0);
        pts[std::size_t(i)] = QPoint(int(std::trunc(double(v.tables.sins(alpha)) * rad)) + offx,
                                     int(std::trunc(double(v.tables.coss(alpha)) * rad)) + offy);
    }

    // The angle goes to the lookups unconverted, so successive rays scatter
    // around the circle rather than sweep it in order.
    constexpr float ray_step = 1.40625f;
    float a = 0.0f;
    const int longest = v.bmp.Height() / 2 - 100;
    {
        AaLines rays(v.bmp, true);
        for (int i = 0; i <= 256; ++i) {
            const int l = std::min(
                int(std::trunc(double(std::fabs(fft[std::size_t(i + 5)])) * 1000.0)), longest);
            const double sin_a = v.tables.sins(a), cos_a = v.tables.coss(a);
            const int x0 = int(std::trunc(sin_a * 80)) + offx,
                      y0 = int(std::trunc(cos_a * 80)) + offy;
            const int x1 = int(std::trunc(sin_a * (80 + l))) + offx,
                      y1 = int(std::trunc(cos_a * (80 + l))) + offy;
            a += ray_step;
            const TRGBY& c = v.rgb_table[std::size_t(i)];
            rays.setColour(std::uint32_t((c.R & 0xFF) << 16 | (c.G & 0xFF) << 8 | (c.B & 0xFF)));
            rays.line(x0, y0, x1, y1);
        }
    }

    const ColourCycle& c = v.colours;
    StrokeClosedPolygon(v.bmp, pts.data(), int(pts.size()),
                        std::uint32_t(c.cr << 16 | c.cg << 8 | c.cb), 2);
    // The light circle keeps its channels in their own order. Its shape is
    // the same every frame; only its colour changes.
    if (!v.light_circle || v.light_circle_at != QPoint(offx, offy)) {
        v.light_circle = std::make_unique<Coverage>(
            v.bmp.Width(), v.bmp.Height(), LightCircleArea(offx, offy),
            [offx, offy](QPainter& p, const QColor& colour) {
                DrawLightCircle(p, colour, offx, offy);
            });
        v.light_circle_at = QPoint(offx, offy);
    }
    v.light_circle->lay(v.bmp, QColor(std::min(c.cr + 80, 255), std::min(c.cg + 80, 255),
                                      std::min(c.cb + 80, 255)));
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
