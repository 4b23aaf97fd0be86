#include "aa_line.h"

#include "blend.h"
#include "clip_line.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvari::visual {
namespace {

// Positions in 1/64 pixel, as the painter takes a line's ends.
int ToF26Dot6(double v) {
    return static_cast<int>(v * 64.);
}

// x / y in 16.16 fixed point.
std::int64_t FixedDiv(int x, int y) {
    return std::int64_t(x) * (1 << 16) / y;
}

} // namespace

AaLines::AaLines(FrameBuffer& bmp, bool square_caps)
    : bmp_(bmp), origin_(bmp.Origin()), width_(bmp.Width()), height_(bmp.Height()),
      stride_(bmp.stride()), colour_(0xFF000000u), caps_(square_caps), top_(bmp.Height()),
      bottom_(-1) {}

AaLines::AaLines(FrameBuffer& bmp, std::uint32_t colour, bool square_caps)
    : AaLines(bmp, square_caps) {
    // The colour kept for every line has each of its parts worked out once.
    colour_ = colour | 0xFF000000u;
    for (std::uint32_t cover = 0; cover < 256; ++cover)
        parts_[cover] = ByteMul(colour_, cover);
    tabled_ = true;
}

AaLines::~AaLines() {
    bmp_.drawn(top_, bottom_);
}

void AaLines::setColour(std::uint32_t colour) {
    colour_ = colour | 0xFF000000u;
    tabled_ = false;
}

std::uint32_t AaLines::lay(std::uint32_t target, std::uint32_t cover) const {
    // The colour is opaque, so what it covers is what it hides.
    return tabled_ ? parts_[cover] + ByteMul(target, 255 - cover) : LayOver(target, colour_, cover);
}

void AaLines::line(double x1, double y1, double x2, double y2) {
    // Ends the painter cannot tell apart make one whole pixel.
    if (QPointF(x1, y1) == QPointF(x2, y2)) {
        const int x = qRound(x1), y = qRound(y1);
        if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
        origin_[std::ptrdiff_t(y) * stride_ + x] = colour_;
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
        return;
    }
    segment(x1, y1, x2, y2, caps_);
}

void AaLines::segment(double x1, double y1, double x2, double y2, bool caps) {
    // Cut to a pixel beyond the picture on every side.
    if (!ClipLine(x1, y1, x2, y2, -1, width_ + 1, -1, height_ + 1)) return;

    int a1 = ToF26Dot6(x1), b1 = ToF26Dot6(y1), a2 = ToF26Dot6(x2), b2 = ToF26Dot6(y2);
    const int da = a2 - a1, db = b2 - b1;
    // Step one pixel at a time along the line's longer axis ("along"); the
    // line covers two neighbouring pixels across it, shared by where its
    // centre falls between them. The first and last pixels along are taken
    // in the part of them the line reaches.
    const bool steep = std::abs(da) < std::abs(db);
    if (!steep && da == 0) return;
    if (steep) {
        std::swap(a1, b1);
        std::swap(a2, b2);
    }
    const std::int64_t inc = steep ? FixedDiv(da, db) : FixedDiv(db, da);
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    std::int64_t across = std::int64_t(b1 - 32) * (1 << 10);
    across -= (((a1 & 63) - 32) * inc) >> 6;
    if (caps) {
        a1 -= 32;
        across -= inc >> 1;
        a2 += 32;
    }
    const int at = a1 >> 6, last = a2 >> 6;
    int part_first, part_last;
    if (at == last) {
        part_first = a2 - a1;
        part_last = 0;
    } else {
        part_first = 64 - (a1 & 63);
        part_last = a2 & 63;
    }
    // Most lines lie wholly inside the picture, their pixels unchecked.
    const int along_size = steep ? height_ : width_, across_size = steep ? width_ : height_;
    const int near_first = int(across >> 16), near_last = int((across + (last - at) * inc) >> 16);
    const bool inside = at >= 0 && last < along_size && std::min(near_first, near_last) >= 0 &&
                        std::max(near_first, near_last) + 1 < across_size;
    const Run run{at, last, across, inc, std::uint32_t(part_first), std::uint32_t(part_last)};
    if (steep) {
        inside ? draw<true, false>(run) : draw<true, true>(run);
        top_ = std::min(top_, std::max(at, 0));
        bottom_ = std::max(bottom_, std::min(last, height_ - 1));
    } else {
        inside ? draw<false, false>(run) : draw<false, true>(run);
        const int lo = std::min(near_first, near_last), hi = std::max(near_first, near_last) + 1;
        top_ = std::min(top_, std::max(lo, 0));
        bottom_ = std::max(bottom_, std::min(hi, height_ - 1));
    }
}

template <bool Steep, bool Checked> void AaLines::draw(const Run& r) {
    const auto put = [this](int along, std::int64_t across, std::uint32_t part) {
        const std::uint32_t share = std::uint8_t(across >> 8);
        const int near = int(across >> 16);
        const std::uint32_t near_cover = (255 - share) * part >> 6, far_cover = share * part >> 6;
        const int x = Steep ? near : along, y = Steep ? along : near;
        const std::ptrdiff_t next = Steep ? 1 : stride_;
        if (!Checked || (x >= 0 && x < width_ && y >= 0 && y < height_)) {
            std::uint32_t& p = origin_[std::ptrdiff_t(y) * stride_ + x];
            p = lay(p, near_cover);
        }
        const int x2 = Steep ? near + 1 : along, y2 = Steep ? along : near + 1;
        if (!Checked || (x2 >= 0 && x2 < width_ && y2 >= 0 && y2 < height_)) {
            std::uint32_t& p = origin_[std::ptrdiff_t(y) * stride_ + x + next];
            p = lay(p, far_cover);
        }
    };
    std::int64_t across = r.across;
    int at = r.at;
    put(at, across, r.part_first);
    across += r.inc;
    for (++at; at < r.last; ++at, across += r.inc)
        put(at, across, 64);
    if (r.part_last) put(at, across, r.part_last);
}

} // namespace kelvari::visual
