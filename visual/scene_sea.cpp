// The sea scene: fetch, fade, spread, the wave line, the logo.
#include "audio_data.h"
#include "frame_effects.h"
#include "fxmove.h"
#include "random_source.h"
#include "visualisation.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvari::visual {

void DrawWave(Visualisation& v, AudioData& song, int offy) {
    TWaveData wave;
    FetchWave(song, wave);
    blur(v.bmp, random::Random(8) + 3);
    fxmove(v.bmp, v.colours.cr, v.colours.cg, v.colours.cb, v.sparkles);

    // 512 separate segments, each with flat ends, in one call. The last point
    // would need word 512, which no fetch fills: it takes word 511.
    std::array<QLine, 512> lines;
    QPoint from(0, offy);
    int top = offy, bottom = offy;
    for (int i = 1; i <= 512; ++i) {
        const int s = SampleSum(wave[std::size_t(std::min(i, 511))]);
        const int y = int(std::trunc(double(s) / 131070.0 * 90.0));
        const QPoint to(from.x() + 1, offy + y);
        lines[std::size_t(i - 1)] = QLine(from, to);
        top = std::min(top, to.y());
        bottom = std::max(bottom, to.y());
        from = to;
    }
    // The 2-pixel pen and its smoothing reach at most 2 rows past the points.
    QPainter painter(&v.bmp.image(top - 2, bottom + 2));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QColor(v.colours.cr, v.colours.cg, v.colours.cb), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(lines.data(), int(lines.size()));
    painter.end();
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
