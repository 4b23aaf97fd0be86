// The fade over the whole picture: bands of rows from the bottom up, each
// band done by a kernel (the x86 staircase, or the portable one row after
// row), the rows left over one by one. Most of a picture is black, and the
// fade passes over what stays black: whole bands, and within a band the
// blocks of 16 columns around which nothing is lit.
#include "pixel_rows.h"

#include "x86.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvari::pixels {
namespace {

constexpr int kBand = 8;
constexpr int kBlock = 16;

// One row the plain way: `p` with the row below it `stride` on and the row
// above `stride` back. The left neighbour of its first pixel is taken for
// black.
void BlurRow(std::uint32_t* p, std::ptrdiff_t stride, int w, int sub) {
    int left[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
        std::uint32_t fresh = p[x] & ~kColour;
        for (int c = 0; c < 3; ++c) {
            const auto byte = [c](std::uint32_t q) { return int((q >> (8 * c)) & 0xFF); };
            const int sum = byte(p[x + stride]) + byte(p[x - stride]) + byte(p[x + 1]) + left[c];
            left[c] = std::max(sum / 4 - sub, 0);
            fresh |= std::uint32_t(left[c]) << (8 * c);
        }
        p[x] = fresh;
    }
}

// The portable band: its rows one after another, from the bottom up.
void BlurBandPortable(std::uint32_t* const* P, int w, int sub) {
    for (int k = 0; k < kBand; ++k)
        BlurRow(P[k], P[k - 1] - P[k], w, sub);
}

std::uint64_t LitBlocksPortable(const std::uint32_t* row, int w, int first, int end) {
    std::uint64_t mask = 0;
    for (int b = first; b < end && b * kBlock < w; ++b) {
        std::uint32_t any = 0;
        for (int x = b * kBlock; x < std::min(w, (b + 1) * kBlock); ++x)
            any |= row[x];
        mask |= std::uint64_t((any & kColour) != 0) << b;
    }
    return mask;
}

// The runs of set bits of `blocks`, as [first, end) block numbers. A gap of
// one block is run through: starting the staircase again costs more than
// fading a black block.
struct Runs {
    std::array<std::pair<int, int>, 32> run;
    int count = 0;
    const std::pair<int, int>* begin() const { return run.data(); }
    const std::pair<int, int>* end() const { return run.data() + count; }
};
Runs FindRuns(std::uint64_t blocks) {
    Runs found;
    while (blocks) {
        const int first = __builtin_ctzll(blocks);
        const std::uint64_t from = blocks >> first;
        const int end = first + (~from ? __builtin_ctzll(~from) : 64 - first);
        if (found.count > 0 && first - found.run[std::size_t(found.count - 1)].second <= 1)
            found.run[std::size_t(found.count - 1)].second = end;
        else
            found.run[std::size_t(found.count++)] = {first, end};
        blocks = end >= 64 ? 0 : blocks & ~((std::uint64_t(1) << end) - 1);
    }
    return found;
}

using Kernel = void (*)(std::uint32_t* const* P, int w, int sub);
using Lit = std::uint64_t (*)(const std::uint32_t* row, int w, int first, int end);

} // namespace

void Blur(Rows rows, std::vector<char>& black, int sub, Path path) {
    const int w = rows.width;
    const int h = rows.height;
    sub = std::clamp(sub, 0, 255);
    Lit lit_blocks = LitBlocksPortable;
    Kernel band8 = BlurBandPortable, band16 = nullptr;
#if KELVARI_X86
    if (Fast(path)) {
        lit_blocks = x86::LitBlocks;
        band8 = x86::BlurBand8;
        if (x86::HasAvx2()) band16 = x86::BlurBand16;
    }
#endif
    const auto row_is_black = [&](int r) { return RowIsBlack(rows.row(r), w, path); };
    // A band that is black, with black rows above and below it, stays black
    // (trails fade out within a few dozen rows of where they were drawn, so
    // most bands are): such bands are passed over.
    const auto black_row = [&](int r) { return r < 0 || r >= h || black[std::size_t(r)]; };
    // Within a band, so are blocks of 16 columns that are black in the band
    // and in the rows above and below it, when the blocks on either side are
    // black too: a pixel reads only its right neighbour's old value, and a
    // trail fades out within 5 pixels of its last lit one when at least 1 is
    // taken away each time, so none reaches such a block. Most of a lit band
    // is black: the universe's stars light nearly every row, but only a fifth
    // of the blocks.
    const bool by_blocks = sub >= 1 && w <= 64 * kBlock;
    std::vector<std::uint64_t> lit(std::size_t(by_blocks ? h : 0));
    const auto lit_at = [&](int r) -> std::uint64_t {
        return r < 0 || r >= h || black[std::size_t(r)] ? 0 : lit[std::size_t(r)];
    };
    if (by_blocks)
        for (int r = 0; r < h; ++r)
            if (!black[std::size_t(r)]) lit[std::size_t(r)] = lit_blocks(rows.row(r), w, 0, 64);
    int bottom = h - 1;
    const auto bands = [&](int band_rows, Kernel kernel) {
        for (; bottom + 1 >= band_rows; bottom -= band_rows) {
            const int top = bottom - band_rows + 1;
            bool all_black = true;
            for (int r = top - 1; r <= bottom + 1 && all_black; ++r)
                all_black = black_row(r);
            if (all_black) continue;
            std::uint32_t* band[2 * kBand + 2];
            for (int k = -1; k <= band_rows; ++k)
                band[k + 1] = rows.row(bottom - k);
            if (!by_blocks) {
                kernel(band + 1, w, sub);
                for (int r = top; r <= bottom; ++r)
                    black[std::size_t(r)] = row_is_black(r);
                continue;
            }
            std::uint64_t any = 0;
            for (int r = top - 1; r <= bottom + 1; ++r)
                any |= lit_at(r);
            const int blocks = (w + kBlock - 1) / kBlock;
            const std::uint64_t all =
                blocks >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << blocks) - 1;
            const auto faded = FindRuns((any | (any << 1) | (any >> 1)) & all);
            for (const auto& [first, end] : faded) {
                std::uint32_t* part[2 * kBand + 2];
                for (int k = 0; k < band_rows + 2; ++k)
                    part[k] = band[k] + first * kBlock;
                kernel(part + 1, std::min(end * kBlock, w) - first * kBlock, sub);
            }
            // Blocks passed over stayed black.
            for (int r = top; r <= bottom; ++r) {
                std::uint64_t now = 0;
                for (const auto& [first, end] : faded)
                    now |= lit_blocks(rows.row(r), w, first, end);
                lit[std::size_t(r)] = now;
                black[std::size_t(r)] = now == 0;
            }
        }
    };
    if (band16) bands(2 * kBand, band16);
    bands(kBand, band8);
    for (; bottom >= 0; --bottom) {
        BlurRow(rows.row(bottom), rows.stride, w, sub);
        black[std::size_t(bottom)] = row_is_black(bottom);
    }
}

} // namespace kelvari::pixels
