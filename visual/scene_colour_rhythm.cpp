// The colour-rhythm scene: 25 bars of glossy tiles on the centre line, their
// falling caps, and below them a darkened, reddening mirror of the upper half.
#include "audio_data.h"
#include "caps.h"
#include "frame_effects.h"
#include "pixel_rows.h"
#include "random_source.h"
#include "visualisation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvari::visual {

void LightRow(std::uint32_t* to, const std::uint32_t* from, int w, int k) {
    // Blue and green lose k, red k - 20; nothing goes below 0.
    pixels::DarkenRow(to, from, w, k, k - 20);
}

void DrawFFT(Visualisation& v, AudioData& song, int /*offx*/, int offy) {
    TFFTData fft;
    FetchFFT(song, fft, kFFT256);
    blur(v.bmp, random::Random(10) + 5);
    const int w = v.bmp.Width(), h2 = v.bmp.Height() / 2;

    // The bars: whole tiles from the base line up, one for silence.
    const int tallest = h2 - 20;
    for (int i = 0; i < 25; ++i) {
        const float oy = std::fabs(fft[std::size_t(2 * i + 5)]);
        const int l = std::min(int(std::trunc(double(oy) * 1500.0)), tallest);
        for (int k = 0; k <= l / 10; ++k)
            for (int row = 0; row < 10; ++row) {
                const int y = offy - 10 * k + row;
                if (y < 0 || y >= v.bmp.Height() || row >= v.tiles.height()) continue;
                const auto* tile =
                    reinterpret_cast<const std::uint32_t*>(v.tiles.constScanLine(row));
                pixels::CopyColour(v.bmp.ScanLine(y) + 20 * i + 5, tile + 20 * i, 0, 20);
            }
        THLine& cap = v.HLine[std::size_t(i)];
        // Only a bar whose top is strictly above its cap pushes it.
        if (offy - l < cap.Y) {
            cap.Y = offy - l;
            cap.Count = cap.sleep;
        }
        cap.X = 20 * i + 5;
    }

    // The floor: from row offy + 10 down, the upper half mirrored (its row
    // h2 - j on row j), darker and redder with depth, its first row black.
    // It is taken before this frame's caps go up; they lie above it.
    const int floor = offy + 10;
    for (int j = 0; j < h2 && floor + j < v.bmp.Height(); ++j) {
        std::uint32_t* to = v.bmp.ScanLine(floor + j);
        if (j == 0) {
            for (int x = 0; x < w; ++x)
                to[x] &= ~pixels::kColour;
            continue;
        }
        LightRow(to, std::as_const(v.bmp).ScanLine(h2 - j), w, 50 + j);
    }
    DrawHL(v.HLine, v.bmp, v.rgb_table);
    logo(v.bmp, v.logo_pts);
}

} // namespace kelvari::visual
