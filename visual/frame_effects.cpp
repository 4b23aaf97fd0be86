#include "frame_effects.h"

#include <algorithm>
#include <vector>

#include <emmintrin.h>

namespace kelvari::visual {

void blur(FrameBuffer& bmp, int sub) {
    const int w = bmp.Width();
    const int stride = bmp.stride();
    const auto s = std::int16_t(std::clamp(sub, 0, 255));
    // Each pixel in four 16-bit lanes (blue, green, red, fourth byte); no sum
    // of four bytes passes 1020, so nothing overflows.
    const __m128i subs = _mm_set_epi16(0, s, s, s, 0, s, s, s);
    const __m128i zero = _mm_setzero_si128();
    // For one row: the sum of each pixel's neighbours below (already new),
    // above and to the right (both still old), 4 lanes a pixel.
    thread_local std::vector<std::uint16_t> sums;
    sums.resize(std::size_t(w + 4) * 4);
    for (int r = bmp.Height() - 1; r >= 0; --r) {
        std::uint32_t* p = bmp.ScanLine(r);
        // The border around the picture is black: neighbours outside it count 0.
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const auto at = [&](const std::uint32_t* q) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            };
            const __m128i below = at(p + x + stride), above = at(p + x - stride),
                          right = at(p + x + 1);
            const __m128i lo = _mm_add_epi16(
                _mm_add_epi16(_mm_unpacklo_epi8(below, zero), _mm_unpacklo_epi8(above, zero)),
                _mm_unpacklo_epi8(right, zero));
            const __m128i hi = _mm_add_epi16(
                _mm_add_epi16(_mm_unpackhi_epi8(below, zero), _mm_unpackhi_epi8(above, zero)),
                _mm_unpackhi_epi8(right, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[std::size_t(x) * 4]), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[std::size_t(x) * 4 + 8]), hi);
        }
        for (; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                sums[std::size_t(x) * 4 + std::size_t(c)] = std::uint16_t(
                    ((p[x + stride] >> (8 * c)) & 0xFF) + ((p[x - stride] >> (8 * c)) & 0xFF) +
                    ((p[x + 1] >> (8 * c)) & 0xFF));
        // Left to right, each pixel taking its left neighbour's new value:
        // only an add, a shift and a saturating subtract lie on that chain.
        __m128i left = zero;
        for (x = 0; x < w; ++x) {
            const __m128i sum = _mm_add_epi16(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&sums[std::size_t(x) * 4])), left);
            left = _mm_subs_epu16(_mm_srli_epi16(sum, 2), subs);
            const auto faded = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(left, left)));
            p[x] = (p[x] & 0xFF000000u) | (faded & 0x00FFFFFFu); // the fourth byte is left alone
        }
    }
}

void logo(FrameBuffer& bmp, const std::vector<std::uint8_t>& logo_pts) {
    constexpr int kWidth = 220, kRows = 13, kTop = 496;
    const std::size_t pixels = std::min<std::size_t>(logo_pts.size() / 3, kWidth * kRows);
    for (std::size_t k = 0; k < pixels; ++k) {
        std::uint32_t& p = bmp.ScanLine(kTop + int(k / kWidth))[k % kWidth];
        p = (p & 0xFF000000u) | (std::uint32_t(logo_pts[3 * k]) << 16) |
            (std::uint32_t(logo_pts[3 * k + 1]) << 8) | std::uint32_t(logo_pts[3 * k + 2]);
    }
}

} // namespace kelvari::visual
