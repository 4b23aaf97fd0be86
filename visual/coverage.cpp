#include "coverage.h"

#include "blend.h"

#include <QImage>

#include <utility>

namespace kelvari::visual {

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
        target = p.cover == 255 ? c : LayOver(target, c, p.cover);
    }
}

} // namespace kelvari::visual
