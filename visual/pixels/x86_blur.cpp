// The fade's x86 kernels. Each pixel takes its left neighbour's new value,
// so a row is one long serial chain; but a row only needs the row below it to be one pixel
// ahead. So a band of eight rows runs as a staircase: at step t, row k of the
// band (k = 0 at the bottom) works on pixel t - k, and eight chains advance
// side by side, two rows to a register, 16 bits a channel.
//
// At step t, row k needs the old pixel to its right, P_k[t - k + 1], and the
// old pixel above, P_{k+1}[t - k]: both lie on the diagonal
// D_k = P_k[t - k + 1]. Four steps of the diagonal are four rows' pixels read
// from staggered starts and turned round (a 4 x 4 transpose); the new pixels
// go back into the rows the same way, so nothing but the picture is touched.
#include "x86.h"

#if KELVARI_X86
#include "pixel_rows.h"

#include <algorithm>
#include <array>

#include <immintrin.h>

namespace kelvari::pixels::x86 {
namespace {

constexpr int kBand = 8;
constexpr int kBlock = 16;

// Each channel less `sub`, for the 16-bit lanes of two pixels.
__m128i Subs(int sub) {
    const auto s = std::int16_t(sub);
    return _mm_set_epi16(0, s, s, s, 0, s, s, s);
}

__m128i load4(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__m128i load1(const std::uint32_t* p) {
    return _mm_cvtsi32_si128(int(*p));
}

// Rows become columns: a[i], b[i], c[i], d[i] turn into the i-th vector.
void transpose(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i ab_lo = _mm_unpacklo_epi32(a, b), ab_hi = _mm_unpackhi_epi32(a, b);
    const __m128i cd_lo = _mm_unpacklo_epi32(c, d), cd_hi = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab_lo, cd_lo);
    b = _mm_unpackhi_epi64(ab_lo, cd_lo);
    c = _mm_unpacklo_epi64(ab_hi, cd_hi);
    d = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// Writes four new pixels from x on, keeping each one's fourth byte; pixels
// outside the row (at the staircase's two ends) are left alone.
__attribute__((always_inline)) inline void put4(std::uint32_t* row, int x, int w, __m128i fresh) {
    if (x >= 0 && x + 4 <= w) {
        const __m128i colour = _mm_set1_epi32(int(kColour));
        const __m128i old = load4(row + x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_andnot_si128(colour, old), _mm_and_si128(colour, fresh)));
        return;
    }
    alignas(16) std::array<std::uint32_t, 4> px{};
    _mm_store_si128(reinterpret_cast<__m128i*>(px.data()), fresh);
    for (int i = 0; i < 4; ++i)
        if (x + i >= 0 && x + i < w)
            row[x + i] = (row[x + i] & ~kColour) | (px[std::size_t(i)] & kColour);
}

// Lanes of rows that have not reached their first pixel yet stay 0, so each
// chain starts from the black border on its left.
__m128i started(__m128i v, int t, int j) {
    return _mm_and_si128(v, _mm_set_epi64x(2 * j + 1 <= t ? -1 : 0, 2 * j <= t ? -1 : 0));
}

// P[-1] is the row below the band (already new), P[0..7] the band from the
// bottom up, P[8] the row above it (still old).
void blur_band(std::uint32_t* const* P, int w, __m128i subs) {
    const __m128i zero = _mm_setzero_si128();
    const auto fade = [subs](__m128i sum) { return _mm_subs_epu16(_mm_srli_epi16(sum, 2), subs); };
    __m128i v0 = zero, v1 = zero, v2 = zero, v3 = zero; // rows 0-1, 2-3, 4-5, 6-7
    const int steps = w + kBand - 1;
    for (int t0 = 0; t0 < steps; t0 += 4) {
        __m128i a[4], b[4]; // the diagonal of rows 0..3 and 4..7 for steps t0..t0+3
        for (int k = 0; k < 4; ++k) {
            a[k] = load4(P[k] + t0 - k + 1);
            b[k] = load4(P[k + 4] + t0 - (k + 4) + 1);
        }
        transpose(a[0], a[1], a[2], a[3]);
        transpose(b[0], b[1], b[2], b[3]);
        for (int i = 0; i < 4; ++i) {
            const int t = t0 + i;
            const __m128i g0 = a[i], g1 = b[i];
            // The diagonal one row up: [D1 D2 D3 D4] and [D5 D6 D7 D8].
            const __m128i s0 = _mm_or_si128(_mm_srli_si128(g0, 4), _mm_slli_si128(g1, 12));
            const __m128i s1 =
                _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(load1(P[8] + t - 7), 12));
            // Right plus above for each row; the bottom row adds the row below.
            const __m128i n0 = _mm_add_epi16(
                _mm_add_epi16(_mm_unpacklo_epi8(g0, zero), _mm_unpacklo_epi8(s0, zero)),
                _mm_unpacklo_epi8(load1(P[-1] + t), zero));
            const __m128i n1 =
                _mm_add_epi16(_mm_unpackhi_epi8(g0, zero), _mm_unpackhi_epi8(s0, zero));
            const __m128i n2 =
                _mm_add_epi16(_mm_unpacklo_epi8(g1, zero), _mm_unpacklo_epi8(s1, zero));
            const __m128i n3 =
                _mm_add_epi16(_mm_unpackhi_epi8(g1, zero), _mm_unpackhi_epi8(s1, zero));
            // The new pixel below each row is the last value of the row under
            // it: within a register the low half moved up, across registers
            // the high half moved down. The left one is the row's own last.
            const __m128i b0 = _mm_slli_si128(v0, 8);
            const __m128i b1 = _mm_or_si128(_mm_slli_si128(v1, 8), _mm_srli_si128(v0, 8));
            const __m128i b2 = _mm_or_si128(_mm_slli_si128(v2, 8), _mm_srli_si128(v1, 8));
            const __m128i b3 = _mm_or_si128(_mm_slli_si128(v3, 8), _mm_srli_si128(v2, 8));
            v0 = fade(_mm_add_epi16(_mm_add_epi16(n0, v0), b0));
            v1 = fade(_mm_add_epi16(_mm_add_epi16(n1, v1), b1));
            v2 = fade(_mm_add_epi16(_mm_add_epi16(n2, v2), b2));
            v3 = fade(_mm_add_epi16(_mm_add_epi16(n3, v3), b3));
            if (t < kBand - 1) {
                v0 = started(v0, t, 0);
                v1 = started(v1, t, 1);
                v2 = started(v2, t, 2);
                v3 = started(v3, t, 3);
            }
            a[i] = _mm_packus_epi16(v0, v1); // rows 0..3 at pixels t, t-1, t-2, t-3
            b[i] = _mm_packus_epi16(v2, v3);
        }
        transpose(a[0], a[1], a[2], a[3]);
        transpose(b[0], b[1], b[2], b[3]);
        for (int k = 0; k < 4; ++k) {
            put4(P[k], t0 - k, w, a[k]);
            put4(P[k + 4], t0 - k - 4, w, b[k]);
        }
    }
}

// The same staircase sixteen rows high where the processor has AVX2: each
// 256-bit register holds a pair of rows of the lower eight in its first half
// and the matching pair of the upper eight in its second, so every step is
// the step above done twice, and only the seam between the two halves (rows
// 7 and 8) crosses from one half to the other.
#define KELVARI_AVX2 __attribute__((target("avx2")))

// put4 with one blend in place of three logic operations.
__attribute__((always_inline)) inline KELVARI_AVX2 void put4_blend(std::uint32_t* row, int x, int w,
                                                                   __m128i fresh) {
    if (x >= 0 && x + 4 <= w) {
        const __m128i colour = _mm_set1_epi32(int(kColour));
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), fresh, colour));
        return;
    }
    put4(row, x, w, fresh);
}

KELVARI_AVX2 __m256i started2(__m256i v, int t, int j) {
    const auto on = [t](int row) { return row <= t ? std::int64_t(-1) : 0; };
    return _mm256_and_si256(
        v, _mm256_set_epi64x(on(2 * j + 9), on(2 * j + 8), on(2 * j + 1), on(2 * j)));
}

KELVARI_AVX2 void transpose2(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    const __m256i ab_lo = _mm256_unpacklo_epi32(a, b), ab_hi = _mm256_unpackhi_epi32(a, b);
    const __m256i cd_lo = _mm256_unpacklo_epi32(c, d), cd_hi = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(ab_lo, cd_lo);
    b = _mm256_unpackhi_epi64(ab_lo, cd_lo);
    c = _mm256_unpacklo_epi64(ab_hi, cd_hi);
    d = _mm256_unpackhi_epi64(ab_hi, cd_hi);
}

// P[-1] is the row below the band (already new), P[0..15] the band from the
// bottom up, P[16] the row above it (still old).
KELVARI_AVX2 void blur_band16(std::uint32_t* const* P, int w, __m128i subs128) {
    constexpr int kRows = 2 * kBand;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i subs = _mm256_broadcastsi128_si256(subs128);
    const __m256i ones = _mm256_set1_epi8(1);
    const auto fade = [subs](__m256i sum) KELVARI_AVX2 {
        return _mm256_subs_epu16(_mm256_srli_epi16(sum, 2), subs);
    };
    const auto load_pair = [P](int k, int t0) KELVARI_AVX2 {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(P[k + 8] + t0 - (k + 8) + 1),
                                   reinterpret_cast<const __m128i*>(P[k] + t0 - k + 1));
    };
    __m256i v0 = zero, v1 = zero, v2 = zero, v3 = zero; // rows 0-1|8-9, 2-3|10-11, ...
    const int steps = w + kRows - 1;
    for (int t0 = 0; t0 < steps; t0 += 4) {
        __m256i a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = load_pair(k, t0);
            b[k] = load_pair(k + 4, t0);
        }
        transpose2(a[0], a[1], a[2], a[3]);
        transpose2(b[0], b[1], b[2], b[3]);
        for (int i = 0; i < 4; ++i) {
            const int t = t0 + i;
            const __m256i g0 = a[i], g1 = b[i]; // [D0..D3 | D8..D11], [D4..D7 | D12..D15]
            // D8 (from the upper half of g0) and D16 in the first lane of each half.
            const __m256i d8 =
                _mm256_permute2x128_si256(g0, _mm256_castsi128_si256(load1(P[16] + t - 15)), 0x21);
            const __m256i s0 = _mm256_alignr_epi8(g1, g0, 4); // [D1..D4 | D9..D12]
            const __m256i s1 = _mm256_alignr_epi8(d8, g1, 4); // [D5..D8 | D13..D16]
            const __m256i below =
                _mm256_zextsi128_si256(_mm_unpacklo_epi8(load1(P[-1] + t), _mm_setzero_si128()));
            // Each byte of the diagonal beside the same byte one row up, summed
            // in pairs into 16-bit lanes.
            const __m256i n0 =
                _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(g0, s0), ones), below);
            const __m256i n1 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(g0, s0), ones);
            const __m256i n2 = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(g1, s1), ones);
            const __m256i n3 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(g1, s1), ones);
            // The pixel below each row: the high half of the register before
            // and the low half of its own, side by side. Row 8's is row 7's
            // last value, v3's first half moved into the second; row 0's came
            // with n0.
            const __m256i seam = _mm256_permute2x128_si256(v3, v3, 0x08);
            const __m256i b0 = _mm256_alignr_epi8(v0, seam, 8);
            const __m256i b1 = _mm256_alignr_epi8(v1, v0, 8);
            const __m256i b2 = _mm256_alignr_epi8(v2, v1, 8);
            const __m256i b3 = _mm256_alignr_epi8(v3, v2, 8);
            v0 = fade(_mm256_add_epi16(_mm256_add_epi16(n0, v0), b0));
            v1 = fade(_mm256_add_epi16(_mm256_add_epi16(n1, v1), b1));
            v2 = fade(_mm256_add_epi16(_mm256_add_epi16(n2, v2), b2));
            v3 = fade(_mm256_add_epi16(_mm256_add_epi16(n3, v3), b3));
            if (t < kRows - 1) {
                v0 = started2(v0, t, 0);
                v1 = started2(v1, t, 1);
                v2 = started2(v2, t, 2);
                v3 = started2(v3, t, 3);
            }
            a[i] = _mm256_packus_epi16(v0, v1); // rows 0..3 | 8..11
            b[i] = _mm256_packus_epi16(v2, v3); // rows 4..7 | 12..15
        }
        transpose2(a[0], a[1], a[2], a[3]);
        transpose2(b[0], b[1], b[2], b[3]);
        for (int k = 0; k < 4; ++k) {
            put4_blend(P[k], t0 - k, w, _mm256_castsi256_si128(a[k]));
            put4_blend(P[k + 8], t0 - k - 8, w, _mm256_extracti128_si256(a[k], 1));
            put4_blend(P[k + 4], t0 - k - 4, w, _mm256_castsi256_si128(b[k]));
            put4_blend(P[k + 12], t0 - k - 12, w, _mm256_extracti128_si256(b[k], 1));
        }
    }
}

template <bool Avx2>
__attribute__((target("avx2"))) std::uint64_t lit_blocks_(const std::uint32_t* row, int w,
                                                          int first, int end) {
    std::uint64_t mask = 0;
    const int whole = std::min(end, w / kBlock);
    int b = first;
    if constexpr (Avx2) {
        const __m256i colour = _mm256_set1_epi32(int(kColour));
        for (; b < whole; ++b) {
            const auto* at = reinterpret_cast<const __m256i*>(row + b * kBlock);
            const __m256i any = _mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1));
            mask |= std::uint64_t(!_mm256_testz_si256(any, colour)) << b;
        }
    } else {
        const __m128i colour = _mm_set1_epi32(int(kColour));
        for (; b < whole; ++b) {
            const std::uint32_t* at = row + b * kBlock;
            const __m128i any =
                _mm_and_si128(_mm_or_si128(_mm_or_si128(load4(at), load4(at + 4)),
                                           _mm_or_si128(load4(at + 8), load4(at + 12))),
                              colour);
            mask |= std::uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) !=
                                  0xFFFF)
                    << b;
        }
    }
    if (b < end && b * kBlock < w) {
        std::uint32_t rest = 0;
        for (int x = b * kBlock; x < w; ++x)
            rest |= row[x];
        mask |= std::uint64_t((rest & kColour) != 0) << b;
    }
    return mask;
}

} // namespace

void BlurBand8(std::uint32_t* const* P, int width, int sub) {
    blur_band(P, width, Subs(sub));
}

void BlurBand16(std::uint32_t* const* P, int width, int sub) {
    blur_band16(P, width, Subs(sub));
}

std::uint64_t LitBlocks(const std::uint32_t* row, int width, int first, int end) {
    return HasAvx2() ? lit_blocks_<true>(row, width, first, end)
                     : lit_blocks_<false>(row, width, first, end);
}

} // namespace kelvari::pixels::x86
#endif
