#include "frame_buffer.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

namespace kelvari::visual {
namespace {
// Black, with the fourth byte a QImage of Format_RGB32 expects.
constexpr std::uint32_t kBlack = 0xFF000000u;
} // namespace

std::size_t FrameBuffer::PixelCount(int width, int height) {
    return std::size_t(width + 2) * std::size_t(height + 2) + 2 * kGuard;
}

std::size_t FrameBuffer::FirstPixel(int width) {
    return kGuard + std::size_t(width + 2) + 1;
}

FrameBuffer::FrameBuffer(int width, int height, Store store)
    : width_(width), height_(height), store_(std::move(store)), pixels_(store_.pixels),
      black_(std::size_t(height), 1) {
    if (!pixels_) {
        own_.assign(PixelCount(width, height), kBlack);
        pixels_ = own_.data();
    } else {
        std::fill_n(pixels_, PixelCount(width, height), kBlack);
    }
    image_ = QImage(reinterpret_cast<uchar*>(pixels_ + index(0, 0)), width, height,
                    qsizetype(stride()) * 4, QImage::Format_RGB32);
}

bool FrameBuffer::rowIsBlack(int row) const {
    // A lit row usually shows its colour within its first pixels, so the
    // scan stops at the first block of sixteen that has any: only black rows
    // are read to their end.
    const std::uint32_t* p = ScanLine(row);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const auto lit = [&](__m128i any) {
        return _mm_movemask_epi8(
                   _mm_cmpeq_epi32(_mm_and_si128(any, colour), _mm_setzero_si128())) != 0xFFFF;
    };
    const auto load = [p](int x) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    };
    int x = 0;
    for (; x + 16 <= width_; x += 16)
        if (lit(_mm_or_si128(_mm_or_si128(load(x), load(x + 4)),
                             _mm_or_si128(load(x + 8), load(x + 12)))))
            return false;
    std::uint32_t rest = 0;
    for (; x < width_; ++x)
        rest |= p[x];
    return (rest & 0x00FFFFFFu) == 0;
}

QImage& FrameBuffer::image(int first, int last) {
    drawn(first, last);
    return image_;
}

void FrameBuffer::drawn(int first, int last) {
    for (int r = std::max(first, 0); r <= std::min(last, height_ - 1); ++r)
        reached(r);
}

const std::vector<char>& FrameBuffer::blackRows() {
    for (int r = 0; r < height_; ++r)
        if (black_[std::size_t(r)] == kUnknown) black_[std::size_t(r)] = rowIsBlack(r);
    return black_;
}

void FrameBuffer::setBlackRows(const std::vector<char>& black) {
    black_ = black;
}

} // namespace kelvari::visual
