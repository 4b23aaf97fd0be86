#include "frame_buffer.h"

#include <algorithm>
#include <utility>

namespace kelvari::visual {
namespace {
// Black, with the fourth byte a QImage of Format_RGB32 expects.
constexpr std::uint32_t kBlack = 0xFF000000u;
} // namespace

std::size_t FrameBuffer::PixelCount(int width, int height) {
    return pixels::PixelCount(width, height);
}

std::size_t FrameBuffer::FirstPixel(int width) {
    return pixels::FirstPixel(width);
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
    return pixels::RowIsBlack(ScanLine(row), width_);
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
