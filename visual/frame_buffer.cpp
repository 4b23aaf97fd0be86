#include "frame_buffer.h"

namespace kelvari::visual {
namespace {
// Black, with the fourth byte a QImage of Format_RGB32 expects.
constexpr std::uint32_t kBlack = 0xFF000000u;
} // namespace

FrameBuffer::FrameBuffer(int width, int height)
    : width_(width), height_(height),
      pixels_(std::size_t(width + 2) * std::size_t(height + 2) + 2 * kGuard, kBlack),
      image_(reinterpret_cast<uchar*>(&pixels_[index(0, 0)]), width, height,
             qsizetype(stride()) * 4, QImage::Format_RGB32) {}

} // namespace kelvari::visual
