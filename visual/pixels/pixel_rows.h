// The picture as plain rows of 32-bit pixels (bytes blue, green, red, and a
// fourth that no effect touches), and the effects that run over whole rows:
// the fade, the test for a black row, the copy of a row's colour and the
// darkened copy. No Qt here: the frame buffer hands its rows over, and these
// build and are tested on any processor.
//
// Each effect has a portable form, and on x86 a faster one (SSE2, and AVX2
// where the processor has it) that gives the same bytes. `Path::Fast` takes
// the fastest this processor has, the portable one where there is no other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvari::pixels {

// The blue, green and red bytes of a pixel.
inline constexpr std::uint32_t kColour = 0x00FFFFFFu;

// Rows of `width` pixels, `stride` pixels apart, row 0 at `origin`. Around
// them lies a black border of one pixel that the effects read as 0 and never
// write, and beyond the first and last border rows the guard the fade's
// staircase reads past (see PixelCount).
struct Rows {
    std::uint32_t* origin = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    std::uint32_t* row(int r) const { return origin + r * stride; }
};

// The memory such rows take: border and guards included, rows width + 2
// apart; and where pixel (0, 0) lies in it.
std::size_t PixelCount(int width, int height);
std::size_t FirstPixel(int width);

// A picture of its own in that layout, black (fourth byte 0xFF).
class Picture {
public:
    Picture(int width, int height);
    Rows rows() { return {pixels_.data() + FirstPixel(width_), width_ + 2, width_, height_}; }

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

enum class Path { Portable, Fast };
// What Path::Fast is on this processor: "avx2", "sse2" or "portable".
const char* FastPath();
// From now on Path::Fast takes the portable forms too (or no longer): for a
// bench that weighs the two paths in whole frames.
void UsePortableOnly(bool on);

// No pixel of the `width` at `row` has blue, green or red.
bool RowIsBlack(const std::uint32_t* row, int width, Path path = Path::Fast);
// Pixels [from, to) of `dst` take the blue, green and red of `src`'s.
void CopyColour(std::uint32_t* dst, const std::uint32_t* src, int from, int to,
                Path path = Path::Fast);
// `width` pixels of `dst` take `src`'s colour darkened: blue and green less
// `take`, red less `take_red` (each 0..255), none below 0.
void DarkenRow(std::uint32_t* dst, const std::uint32_t* src, int width, int take, int take_red,
               Path path = Path::Fast);

// The fade, row by row from the bottom up: each pixel becomes the sum of its
// four neighbours' blue, green and red (the right one and the one above as
// they were, the left one and the one below as they are now) divided by 4,
// less `sub` (0..255), none below 0. `black` holds, for each row, whether it
// is black for certain; it is read to pass such rows over, and left saying
// so of the rows as they are now.
void Blur(Rows rows, std::vector<char>& black, int sub, Path path = Path::Fast);

} // namespace kelvari::pixels
