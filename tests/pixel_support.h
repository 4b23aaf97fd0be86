// Pictures for the tests that compare drawing of our own with the painter's.
#pragma once

#include "frame_buffer.h"

#include <algorithm>
#include <cstdint>

namespace kelvari::test {

// A pattern of colours over the whole picture, so that every blend shows.
inline void PaintBackground(visual::FrameBuffer& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.ScanLine(y)[x] = 0xFF000000u | std::uint32_t((x * 37 + y * 11) % 256) << 16 |
                                 std::uint32_t((x * y) % 256) << 8 | std::uint32_t((y * 53) % 256);
}

// How many pixels two pictures of one size differ in.
inline int DifferingPixels(const visual::FrameBuffer& a, const visual::FrameBuffer& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            n += a.ScanLine(y)[x] != b.ScanLine(y)[x];
    return n;
}

// The largest difference of one channel between two pictures of one size.
inline int LargestChannelDifference(const visual::FrameBuffer& a, const visual::FrameBuffer& b) {
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift : {0, 8, 16}) {
                const int p = int(a.ScanLine(y)[x] >> shift & 0xFF),
                          q = int(b.ScanLine(y)[x] >> shift & 0xFF);
                largest = std::max(largest, p > q ? p - q : q - p);
            }
    return largest;
}

} // namespace kelvari::test
