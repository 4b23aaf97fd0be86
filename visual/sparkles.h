// Where the sea's sparkles fall: each pixel of the upper half has a chance of
// 1 in 2048 per frame. Rather than one draw per pixel (131 584 a frame), the
// gap to the next sparkle is drawn from the matching geometric distribution,
// by a small generator of the scene's own.
#pragma once

#include <cstdint>
#include <random>

namespace kelvari::visual {

class Sparkles {
public:
    explicit Sparkles(std::uint64_t seed = std::random_device{}()) : generator_(seed) {}
    // Pixels to pass over before the next sparkle: 0 means this very pixel.
    std::int64_t gap() { return std::int64_t(gap_(generator_)); }
    void seed(std::uint64_t value) { generator_.seed(value); }

private:
    std::minstd_rand generator_;
    std::geometric_distribution<std::int64_t> gap_{1.0 / 2048.0};
};

} // namespace kelvari::visual
