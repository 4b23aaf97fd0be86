/*
 * Fills the product table and runs the blend loop over the area the two images share, writing the
 * result into the second.
 */
#include "blend_table.h"

#include <algorithm>

namespace kelvari::controls {

BlendTable::BlendTable() : entries_(256 * 511) {
    for (int a = 0; a < 256; ++a)
        for (int d = -255; d <= 255; ++d)
            entries_[std::size_t(a) * 511 + std::size_t(d + 255)] =
                std::int32_t(std::uint32_t(a * d) >> 8);
}

const BlendTable& SharedBlendTable() {
    static const BlendTable table;
    return table;
}

void AlphaBlend1(const BlendTable& table, const QImage& bm1, QImage& bm2, int alpha) {
    const int width = std::min(bm1.width(), bm2.width());
    const int height = std::min(bm1.height(), bm2.height());
    for (int y = 0; y < height; ++y) {
        const uchar* p = bm1.constScanLine(y);
        uchar* q = bm2.scanLine(y);
        // With alpha 128, p 100 and q 200 the entry's low byte is 206 (-50 modulo 256), and 200 +
        // 206 wraps to 150.
        for (int i = 0; i < width * 3; ++i)
            q[i] = uchar(q[i] + (table.at(alpha, int(p[i]) - int(q[i])) & 0xFF));
    }
}

} // namespace kelvari::controls
