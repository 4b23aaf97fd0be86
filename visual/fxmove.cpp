#include "fxmove.h"

#include "pixel_rows.h"

#include <vector>

namespace kelvari::visual {

void fxmove(FrameBuffer& bmp, std::uint8_t cr, std::uint8_t cg, std::uint8_t cb,
            Sparkles& sparkles) {
    const int w = bmp.Width();
    const int h_total = bmp.Height();
    const int h = h_total / 2;
    // A black row that takes a black row stays as it is: it is passed over.
    std::vector<char> black = bmp.blackRows();
    for (int k = h_total - 1; k >= h_total - h; --k) {
        if (!(black[std::size_t(k)] && black[std::size_t(k - 1)]))
            pixels::CopyColour(bmp.ScanLine(k), bmp.ScanLine(k - 1), 0, w);
        black[std::size_t(k)] = black[std::size_t(k - 1)];
    }

    const std::uint32_t sparkle =
        (std::uint32_t(cr) << 16) | (std::uint32_t(cg) << 8) | std::uint32_t(cb);
    // Sparkles are counted over the pixels of the upper half, row by row; a
    // row copies the stretches between them whole. On a black row a sparkle
    // finds no red and changes nothing, but it is counted all the same.
    std::int64_t next = sparkles.gap();
    for (int k = 0; k <= h_total - h; ++k) {
        const std::int64_t row_start = std::int64_t(k) * w;
        const bool was_black = black[std::size_t(k)];
        if (was_black && black[std::size_t(k + 1)]) {
            while (next < row_start + w)
                next += 1 + sparkles.gap();
            continue;
        }
        std::uint32_t* row = bmp.ScanLine(k);
        const std::uint32_t* below = bmp.ScanLine(k + 1);
        bool kept = false; // a pixel of the old row stayed
        int x = 0;
        while (next < row_start + w) {
            const int at = int(next - row_start);
            pixels::CopyColour(row, below, x, at);
            if (Red(row[at]) != 0) row[at] = (row[at] & ~pixels::kColour) | sparkle;
            kept = true;
            x = at + 1;
            next += 1 + sparkles.gap();
        }
        pixels::CopyColour(row, below, x, w);
        black[std::size_t(k)] = black[std::size_t(k + 1)] && (!kept || was_black);
    }
    bmp.setBlackRows(black);
}

} // namespace kelvari::visual
