// Our own anti-aliased one-pixel lines against the painter's, pixel for
// pixel, on a picture that already has colour on it.
#include "aa_line.h"
#include "frame_buffer.h"
#include "pixel_support.h"
#include "random_source.h"

#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace kelvari::visual;

namespace {

struct Line {
    double x1, y1, x2, y2;
};

// The lines that show the painter's cases: every direction, ends on and off
// pixel centres, shorter than a pixel, ends that meet, ends far outside.
std::vector<Line> line_table() {
    std::vector<Line> lines = {
        {10, 10, 50, 10},           {10, 10, 10, 40},     {50, 40, 10, 10},
        {3.5, 4.5, 60.5, 44.5},     {20, 20, 20.3, 20.2}, {20, 20, 20, 20},
        {7.2, 9.9, 7.2, 9.9},       {-30, 5, 90, 30},     {30, -50, 35, 100},
        {-5, -5, -1, -1},           {63.9, 47.9, 70, 60}, {0, 0, 63, 47},
        {31.25, 2.75, 31.75, 45.5}, {1e9, 1, -1e9, 2},    {10, 10, 11, 30},
        {40.6, 12.1, 12.3, 13.9},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-8, 72), y(-8, 56), step(-3, 3);
    for (int i = 0; i < 400; ++i) {
        const double ax = x(random), ay = y(random);
        // Long ones, and the short spikes of the music space.
        if (i % 2)
            lines.push_back({ax, ay, x(random), y(random)});
        else
            lines.push_back({ax, ay, ax + step(random), ay + step(random)});
    }
    for (int i = 0; i < 100; ++i) // whole pixels, as the universe's rays have
        lines.push_back({double(int(x(random))), double(int(y(random))), double(int(x(random))),
                         double(int(y(random)))});
    return lines;
}

TEST(AaLines, AreThePaintersLinesPixelForPixel) {
    const std::vector<Line> lines = line_table();
    for (const bool caps : {true, false}) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const std::uint32_t colour = 0x102030u + std::uint32_t(i) * 0x0A1B2Cu % 0xFFFFFFu;
            FrameBuffer painted(64, 48), ours(64, 48);
            kelvari::test::PaintBackground(painted);
            kelvari::test::PaintBackground(ours);
            {
                QPainter painter(&painted.image());
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(QColor::fromRgb(colour), 1.0, Qt::SolidLine,
                                    caps ? Qt::SquareCap : Qt::FlatCap));
                painter.drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
            }
            if (i % 2) {
                AaLines drawing(ours, colour, caps);
                drawing.line(l.x1, l.y1, l.x2, l.y2);
            } else { // a colour a line, as the universe's rays have
                AaLines drawing(ours, caps);
                drawing.setColour(colour);
                drawing.line(l.x1, l.y1, l.x2, l.y2);
            }
            ASSERT_EQ(kelvari::test::DifferingPixels(painted, ours), 0)
                << "line " << i << ": " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2
                << (caps ? " with" : " without") << " caps";
        }
    }
}

TEST(AaLines, AClosedPolygonIsThePaintersOutline) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x(-4, 68), y(-4, 52);
    for (int n : {2, 3, 7, 60}) {
        QPolygon points;
        for (int i = 0; i < n; ++i)
            points << QPoint(x(random), y(random));
        points << points.back(); // a side of no length
        FrameBuffer painted(64, 48), ours(64, 48);
        kelvari::test::PaintBackground(painted);
        kelvari::test::PaintBackground(ours);
        {
            QPainter painter(&painted.image());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(200, 90, 250), 1));
            painter.drawPolygon(points);
        }
        {
            AaLines drawing(ours, 0xC85AFAu, true);
            drawing.polygon(points.constData(), int(points.size()));
        }
        EXPECT_EQ(kelvari::test::DifferingPixels(painted, ours), 0) << n << " points";
    }
}

// The fade passes over rows the frame buffer takes for black: a row drawn
// on and not handed over would keep its pixels for ever.
TEST(AaLines, HandEveryRowTheyDrewOnToTheFrameBuffer) {
    for (const Line& l : line_table()) {
        FrameBuffer bmp(64, 48);
        bmp.blackRows();
        {
            AaLines drawing(bmp, 0xFFFFFFu, true);
            drawing.line(l.x1, l.y1, l.x2, l.y2);
        }
        const std::vector<char> known = bmp.blackRows();
        for (int y = 0; y < bmp.Height(); ++y)
            ASSERT_EQ(known[std::size_t(y)], bmp.rowIsBlack(y))
                << "row " << y << " of " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
    }
}

} // namespace
