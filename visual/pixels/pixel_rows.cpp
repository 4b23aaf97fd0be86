#include "pixel_rows.h"

#include "x86.h"

#include <algorithm>
#include <atomic>

namespace kelvari::pixels {
namespace {

// Beyond the border at either end, pixels that only the fade's staircase
// reads past the first and last rows and then ignores. Its sixteen-row band
// reads the row below it up to 17 pixels past the row's end when the width
// leaves 2 over a multiple of four, so 16 would not do.
constexpr std::size_t kGuard = 32;
// Black, with the fourth byte a picture on screen expects.
constexpr std::uint32_t kBlack = 0xFF000000u;

bool RowIsBlackPortable(const std::uint32_t* row, int width) {
    std::uint32_t any = 0;
    for (int x = 0; x < width; ++x)
        any |= row[x];
    return (any & kColour) == 0;
}

void CopyColourPortable(std::uint32_t* dst, const std::uint32_t* src, int from, int to) {
    for (int x = from; x < to; ++x)
        dst[x] = (dst[x] & ~kColour) | (src[x] & kColour);
}

void DarkenRowPortable(std::uint32_t* dst, const std::uint32_t* src, int width, int take,
                       int take_red) {
    const auto less = [](std::uint32_t p, int shift, int by) {
        return std::uint32_t(std::max(int((p >> shift) & 0xFF) - by, 0)) << shift;
    };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = src[x];
        dst[x] = (dst[x] & ~kColour) | less(p, 16, take_red) | less(p, 8, take) | less(p, 0, take);
    }
}

std::atomic<bool> g_portable_only{false};

} // namespace

bool Fast(Path path) {
    return KELVARI_X86 && path == Path::Fast && !g_portable_only.load(std::memory_order_relaxed);
}

void UsePortableOnly(bool on) {
    g_portable_only.store(on, std::memory_order_relaxed);
}

std::size_t PixelCount(int width, int height) {
    return std::size_t(width + 2) * std::size_t(height + 2) + 2 * kGuard;
}

std::size_t FirstPixel(int width) {
    return kGuard + std::size_t(width + 2) + 1;
}

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(PixelCount(width, height), kBlack) {}

const char* FastPath() {
#if KELVARI_X86
    if (Fast(Path::Fast)) return x86::HasAvx2() ? "avx2" : "sse2";
#endif
    return "portable";
}

bool RowIsBlack(const std::uint32_t* row, int width, [[maybe_unused]] Path path) {
#if KELVARI_X86
    if (Fast(path)) return x86::RowIsBlack(row, width);
#endif
    return RowIsBlackPortable(row, width);
}

void CopyColour(std::uint32_t* dst, const std::uint32_t* src, int from, int to,
                [[maybe_unused]] Path path) {
#if KELVARI_X86
    if (Fast(path)) return x86::CopyColour(dst, src, from, to);
#endif
    CopyColourPortable(dst, src, from, to);
}

void DarkenRow(std::uint32_t* dst, const std::uint32_t* src, int width, int take, int take_red,
               [[maybe_unused]] Path path) {
    take = std::clamp(take, 0, 255);
    take_red = std::clamp(take_red, 0, 255);
#if KELVARI_X86
    if (Fast(path)) return x86::DarkenRow(dst, src, width, take, take_red);
#endif
    DarkenRowPortable(dst, src, width, take, take_red);
}

} // namespace kelvari::pixels
