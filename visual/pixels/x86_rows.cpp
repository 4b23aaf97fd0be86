/*
 * Pixel rows are tested, copied and darkened here in SSE2 blocks, and a plain loop finishes the
 * pixels that do not fill a block. Loads and stores are the unaligned kind, so a row may begin at
 * any pixel. The two writers merge through kColour: bits inside it come from the source, darkened
 * or not, and the others stay as they were in the destination.
 */
#include "x86.h"

#if KELVARI_X86
#include "pixel_rows.h"

#include <emmintrin.h>

namespace kelvari::pixels::x86 {

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool RowIsBlack(const std::uint32_t* p, int width) {
    // A lit row usually shows its colour within its first pixels, so the
    // scan stops at the first block of sixteen that has any: only black rows
    // are read to their end.
    const __m128i colour = _mm_set1_epi32(int(kColour));
    // The mask is 0xFFFF only when all four masked pixels are zero, so any other value means
    // colour; bits outside kColour cannot make a row lit.
    const auto lit = [&](__m128i any) {
        return _mm_movemask_epi8(
                   _mm_cmpeq_epi32(_mm_and_si128(any, colour), _mm_setzero_si128())) != 0xFFFF;
    };
    const auto load = [p](int x) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    };
    int x = 0;
    for (; x + 16 <= width; x += 16)
        if (lit(_mm_or_si128(_mm_or_si128(load(x), load(x + 4)),
                             _mm_or_si128(load(x + 8), load(x + 12)))))
            return false;
    // Up to 15 pixels are left; a width of 0 skips both loops and counts as black.
    std::uint32_t rest = 0;
    for (; x < width; ++x)
        rest |= p[x];
    return (rest & kColour) == 0;
}

void CopyColour(std::uint32_t* dst, const std::uint32_t* src, int from, int to) {
    const __m128i colour = _mm_set1_epi32(int(kColour));
    int x = from;
    for (; x + 4 <= to; x += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                         _mm_or_si128(_mm_andnot_si128(colour, d), _mm_and_si128(colour, s)));
    }
    for (; x < to; ++x)
        dst[x] = (dst[x] & ~kColour) | (src[x] & kColour);
}

void DarkenRow(std::uint32_t* dst, const std::uint32_t* src, int width, int take, int take_red) {
    // Each amount fills one byte, so both must lie in 0 to 255 or they spill into a neighbour.
    // With take 60 and take_red 40, a source colour of 0x503050 becomes 0x280014: green, 48 - 60,
    // stops at 0.
    const std::uint32_t by =
        std::uint32_t(take_red) << 16 | std::uint32_t(take) << 8 | std::uint32_t(take);
    const __m128i less = _mm_set1_epi32(int(by));
    const __m128i colour = _mm_set1_epi32(int(kColour));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i dark = _mm_and_si128(_mm_subs_epu8(s, less), colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                         _mm_or_si128(_mm_andnot_si128(colour, d), dark));
    }
    // The last pixels one by one, as the bytes' saturating subtraction does.
    for (; x < width; ++x) {
        std::uint32_t dark = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int v = int((src[x] >> shift) & 0xFF) - int((by >> shift) & 0xFF);
            dark |= std::uint32_t(v > 0 ? v : 0) << shift;
        }
        dst[x] = (dst[x] & ~kColour) | dark;
    }
}

} // namespace kelvari::pixels::x86
#endif
