// Laying an opaque colour over a pixel in part, rounded exactly as QPainter
// rounds it, so that drawing of our own gives the painter's very pixels.
#pragma once

#include <cstdint>

namespace kelvari::visual {

// Each byte of `p` times `a` / 255, rounded as the painter rounds it.
inline std::uint32_t ByteMul(std::uint32_t p, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t(p) | (std::uint64_t(p) << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
    t &= 0x00FF00FF00FF00FFull;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// `colour` (opaque) over `target` where `cover` (0..255) of the pixel is
// covered.
inline std::uint32_t LayOver(std::uint32_t target, std::uint32_t colour, std::uint32_t cover) {
    const std::uint32_t c = ByteMul(colour, cover);
    return c + ByteMul(target, 255 - (c >> 24));
}

} // namespace kelvari::visual
