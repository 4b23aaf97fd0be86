// The sea scene: fetch, fade, spread, the wave line, the logo.
#include "audio_data.h"
#include "frame_effects.h"
#include "fxmove.h"
#include "random_source.h"
#include "visualisation.h"
#include "wide_line.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace kelvari::visual {

void DrawWave(Visualisation& v, AudioData& song, int offy) {
    TWaveData wave;
    FetchWave(song, wave);
    blur(v.bmp, random::Random(8) + 3);
    fxmove(v.bmp, v.colours.cr, v.colours.cg, v.colours.cb, v.sparkles);

    // 512 separate segments, each with flat ends, each laid over the last:
    // the painter's own lines, drawn straight into the picture. The last
    // point would need word 512, which no fetch fills: it takes word 511.
    const std::uint32_t colour =
        std::uint32_t(v.colours.cr << 16 | v.colours.cg << 8 | v.colours.cb);
    QPoint from(0, offy);
    for (int i = 1; i <= 512; ++i) {
        const int s = SampleSum(wave[std::size_t(std::min(i, 511))]);
        const int y = int(std::trunc(double(s) / 131070.0 * 90.0));
        const QPoint to(from.x() + 1, offy + y);
        WideLine(v.bmp, from, to, 2, colour);
        from = to;
    }
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
