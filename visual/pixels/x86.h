// The x86 forms of the row effects: SSE2, which every x86-64 processor has,
// and AVX2 where the processor has it (asked at run time). Each gives the
// same bytes as the portable form beside it in pixel_rows.cpp and blur.cpp.
#pragma once

#include "pixel_rows.h"

#include <cstdint>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define KELVARI_X86 1
#else
#define KELVARI_X86 0
#endif

namespace kelvari::pixels {
// Whether `path` is to take the x86 forms here.
bool Fast(Path path);
} // namespace kelvari::pixels

#if KELVARI_X86
namespace kelvari::pixels::x86 {

bool HasAvx2();

bool RowIsBlack(const std::uint32_t* row, int width);
void CopyColour(std::uint32_t* dst, const std::uint32_t* src, int from, int to);
void DarkenRow(std::uint32_t* dst, const std::uint32_t* src, int width, int take, int take_red);

// The fade's staircase over a band of 8 rows (16 with AVX2): P[-1] is the
// row below the band (already new), P[0..] the band from the bottom up, and
// P[rows] the row above it (still old).
void BlurBand8(std::uint32_t* const* P, int width, int sub);
void BlurBand16(std::uint32_t* const* P, int width, int sub); // AVX2 only
// The blocks of `block` pixels of a row that have colour: bit b for block
// b, of blocks first..end - 1 only.
std::uint64_t LitBlocks(const std::uint32_t* row, int width, int first, int end);

} // namespace kelvari::pixels::x86
#endif
