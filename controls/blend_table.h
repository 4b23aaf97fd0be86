// The cross-fade's arithmetic: a table of products made once, and the blend
// that moves one 24-bit picture toward another with table look-ups and 8-bit
// additions only.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace kelvari::controls {

// Table[a][d] for a in 0..255 and d in -255..255: the 32-bit product a * d
// shifted right by 8 without sign extension. Its low byte is floor(a*d/256)
// modulo 256.
class BlendTable {
public:
    BlendTable();
    std::int32_t at(int a, int d) const {
        return entries_[std::size_t(a) * 511 + std::size_t(d + 255)];
    }

private:
    std::vector<std::int32_t> entries_;
};

// The one table every control's cross-fade reads (half a megabyte, never
// changed), made at the first fade rather than once per control at start-up.
const BlendTable& SharedBlendTable();

// Moves every byte q of `bm2` toward the byte p at the same place in `bm1` by
// alpha/256 of the difference: q + floor(alpha * (p - q) / 256). Both are
// 24-bit images (Format_RGB888); `bm1`'s size sets the area.
void AlphaBlend1(const BlendTable& table, const QImage& bm1, QImage& bm2, int alpha);

} // namespace kelvari::controls
