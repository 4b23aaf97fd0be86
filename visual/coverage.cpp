#include "coverage.h"

#include "blend.h"

#include <QImage>

#include <utility>

namespace kelvari::visual {

Coverage::Coverage(int width, int height, const QRect& area, Drawing draw)
    : area_(area & QRect(0, 0, width, height)), draw_(std::move(draw)) {}

void Coverage::measure() {
    measured_ = true;
    if (area_.isEmpty()) return;
    // In white on black each pixel's blue byte is its coverage, exactly. Only
    // the shape's own part of the picture is painted: a mask of the whole
    // picture would add a megabyte to the program's peak for a moment.
    QImage mask(area_.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area_.topLeft());
        draw_(painter, Qt::white);
    }
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            if (const std::uint32_t cover = row[x] & 0xFF)
                pixels_.push_back({area_.top() + y, area_.left() + x, cover});
    }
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
