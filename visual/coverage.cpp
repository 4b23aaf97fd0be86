#include "coverage.h"

#include <QImage>

#include <utility>

namespace kelvari::visual {
namespace {

// Each byte of `p` times `a` / 255, rounded as the painter rounds it.
std::uint32_t byte_mul(std::uint32_t p, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t(p) | (std::uint64_t(p) << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
    t &= 0x00FF00FF00FF00FFull;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

} // namespace

Coverage::Coverage(int width, int height, Drawing draw)
    : width_(width), height_(height), draw_(std::move(draw)) {}

void Coverage::measure() {
    // In white on black each pixel's blue byte is its coverage, exactly.
    QImage mask(width_, height_, QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        draw_(painter, Qt::white);
    }
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < width_; ++x)
            if (const std::uint32_t cover = row[x] & 0xFF) pixels_.push_back({y, x, cover});
    }
    measured_ = true;
}

void Coverage::lay(FrameBuffer& bmp, const QColor& colour) {
    if (!measured_) measure();
    const std::uint32_t c = colour.rgba() | 0xFF000000u;
    int row = -1;
    std::uint32_t* line = nullptr;
    for (const Pixel& p : pixels_) {
        if (p.row != row) line = bmp.ScanLine(row = p.row);
        std::uint32_t& target = line[p.x];
        target = p.cover == 255 ? c : byte_mul(c, p.cover) + byte_mul(target, 255 - p.cover);
    }
}

} // namespace kelvari::visual
