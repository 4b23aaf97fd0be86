// Our own anti-aliased wide lines with flat ends against the painter's,
// pixel for pixel, on a picture that already has colour on it.
#include "frame_buffer.h"
#include "pixel_support.h"
#include "small_fill.h"
#include "thick_outline.h"
#include "wide_line.h"

#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace kelvari::visual;

namespace {

struct Line {
    double x1, y1, x2, y2, width;
};

// Pens wider than a pixel (the painter draws those of one pixel another way).
// Along a row, along a column, nearly so, every slant, shorter than the pen
// is wide, ends on and off whole pixels, ends outside the picture.
std::vector<Line> line_table() {
    std::vector<Line> lines = {
        {10, 10, 50, 10, 3},
        {10, 10, 10, 40, 3},
        {50, 40, 10, 10, 2},
        {10, 10, 11, 40, 3},
        {10, 10, 50, 11, 2},
        {20, 20, 21, 21, 3},
        {20, 20, 20, 21, 2},
        {20.5, 20.25, 30.75, 24.1, 2.5},
        {-30, 5, 90, 30, 3},
        {30, -50, 35, 100, 2},
        {-5, -5, -1, -1, 3},
        {63, 47, 70, 60, 3},
        {0, 0, 63, 47, 5},
        {62, 5, 63, 40, 3},
        {0, 3, 64, 3, 2},
        {5, 0, 5, 48, 3},
        {33, 12, 31, 14, 1.5},
        {1e9, 1, -1e9, 2, 3},
        // The sea's: a pixel along, up to 90 up or down.
        {7, 20, 8, 20, 2},
        {8, 20, 9, 21, 2},
        {9, 21, 10, 15, 2},
        {10, 2, 11, 47, 2},
        {63, 30, 64, 0, 2},
        {0, 24, 1, 114, 2},
    };
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(-6, 70), y(-6, 54), step(-4, 4);
    for (int i = 0; i < 600; ++i) {
        const double ax = x(random), ay = y(random);
        const double width = i % 3 ? (i % 3 == 1 ? 3 : 2) : 1.25 + (i % 7) * 0.75;
        // The ring's short sides, and long ones.
        if (i % 2)
            lines.push_back({ax, ay, ax + step(random), ay + step(random), width});
        else
            lines.push_back({ax, ay, double(x(random)), double(y(random)), width});
    }
    return lines;
}

TEST(WideLine, IsThePaintersFlatEndedLinePixelForPixel) {
    const std::vector<Line> lines = line_table();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const std::uint32_t colour = 0x204060u + std::uint32_t(i) * 0x0B1D2Fu % 0xFFFFFFu;
        FrameBuffer painted(64, 48), ours(64, 48);
        kelvari::test::PaintBackground(painted);
        kelvari::test::PaintBackground(ours);
        {
            QPainter painter(&painted.image());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor::fromRgb(colour), l.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
        }
        WideLine(ours, QPointF(l.x1, l.y1), QPointF(l.x2, l.y2), l.width, colour);
        ASSERT_EQ(kelvari::test::DifferingPixels(painted, ours), 0)
            << "line " << i << ": " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2
            << " width " << l.width;
    }
}

// Small triangles of our own against the painter's: every size the
// corners come in and a little larger, corners on and off whole pixels and
// 1/64ths, thin slivers, and triangles half outside the picture. Each pixel's
// covered part is exact here; the painter's integer cells are off from it by
// up to a 256th or so, so a channel may differ by 2 in 255, and no more.
TEST(SmallFill, IsThePaintersFilledTriangleWithinARounding) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(-3, 67), step(-2.5, 2.5);
    std::vector<std::array<QPointF, 3>> triangles = {
        {QPointF(10, 10), QPointF(11, 10), QPointF(10, 11)},
        {QPointF(10.5, 10.5), QPointF(12, 11), QPointF(10.7, 12.9)},
        {QPointF(20, 20), QPointF(20.015625, 22), QPointF(19.9, 21)},
        {QPointF(-1, 5), QPointF(1.5, 4.2), QPointF(0.3, 7)},
        {QPointF(63, 46), QPointF(65, 47.5), QPointF(62.5, 49)},
        {QPointF(30, 30), QPointF(30, 30), QPointF(31, 31)},
        {QPointF(5, 5), QPointF(9, 6), QPointF(13, 7)},
    };
    for (int i = 0; i < 400; ++i) {
        const QPointF a(at(random), at(random) * 0.75);
        triangles.push_back(
            {a, a + QPointF(step(random), step(random)), a + QPointF(step(random), step(random))});
    }
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        const std::uint32_t colour = 0x30A050u + std::uint32_t(i) * 0x1F0B2Du % 0xFFFFFFu;
        FrameBuffer painted(64, 48), ours(64, 48);
        kelvari::test::PaintBackground(painted);
        kelvari::test::PaintBackground(ours);
        {
            QPainter painter(&painted.image());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(colour));
            painter.drawPolygon(t.data(), 3);
        }
        SmallFill(ours, colour).triangle(t[0], t[1], t[2]);
        ASSERT_LE(kelvari::test::LargestChannelDifference(painted, ours), 2)
            << "triangle " << i << ": " << t[0].x() << "," << t[0].y() << " " << t[1].x() << ","
            << t[1].y() << " " << t[2].x() << "," << t[2].y();
    }
}

// The outline as the scenes draw it, against its sides drawn by the painter
// as flat-ended lines and then the same corners (within the corners'
// rounding).
TEST(WideLine, AClosedOutlineIsThePaintersOwn) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(-4, 68), y(-4, 52), step(-3, 3);
    for (const int width : {2, 3}) {
        QPolygon points;
        for (int i = 0; i < 60; ++i)
            points << (i % 3 ? points.value(i - 1, QPoint(30, 20)) +
                                   QPoint(step(random), step(random))
                             : QPoint(x(random), y(random)));
        points << points.back();
        const QColor colour(30, 200, 120);
        FrameBuffer painted(64, 48), ours(64, 48);
        kelvari::test::PaintBackground(painted);
        kelvari::test::PaintBackground(ours);
        {
            QPainter painter(&painted.image());
            painter.setRenderHint(QPainter::Antialiasing);
            std::vector<QLine> sides;
            for (int i = 0; i < points.size(); ++i)
                sides.emplace_back(points[i], points[(i + 1) % points.size()]);
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLines(sides.data(), int(sides.size()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            const int n = int(points.size());
            std::array<QPointF, 3> wedge;
            for (int i = 0; i < n; ++i)
                if (Bevel(points[(i + n - 1) % n], points[i], points[(i + 1) % n], width, wedge))
                    painter.drawPolygon(wedge.data(), 3);
        }
        StrokeClosedPolygon(ours, points.constData(), int(points.size()), colour.rgb() & 0xFFFFFF,
                            width);
        EXPECT_LE(kelvari::test::LargestChannelDifference(painted, ours), 2) << "width " << width;
    }
}

} // namespace
