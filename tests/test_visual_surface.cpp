// The panel's surface: what a present repaints. Rows black now and at the
// last present stay as they are; rows lit now or before are repainted (a
// row that went black must be painted black); what a widget stacked above
// covers is left out.
#include "visual_surface.h"

#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using kelvari::app::VisualSurface;

namespace {

class RecordingSurface : public VisualSurface {
public:
    using VisualSurface::VisualSurface;
    std::vector<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted.push_back(event->region());
        VisualSurface::paintEvent(event);
    }
};

QRegion rows(int from, int to) { // rows from..to, whole width
    return QRegion(0, from, 512, to - from + 1);
}

// Which rows are black, when only the runs given are lit.
std::vector<char> lit(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<char> black(512, 1);
    for (const auto& [from, to] : runs)
        for (int r = from; r <= to; ++r)
            black[std::size_t(r)] = 0;
    return black;
}

TEST(VisualSurface, RepaintsTheRowsLitNowOrBeforeAndNothingCovered) {
    QWidget window;
    window.resize(512, 540);
    RecordingSurface surface(&window);
    surface.setGeometry(0, 0, 512, 512);
    QWidget bar(&window); // stacked above the surface, over its last row
    bar.setGeometry(0, 511, 512, 11);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage frame(512, 512, QImage::Format_RGB32);
    frame.fill(Qt::black);

    const struct {
        std::vector<char> black;
        QRegion expected;
    } steps[] = {
        {lit({}), rows(0, 510)}, // a new frame: all of it that shows
        {lit({{100, 109}}), rows(100, 109)},
        {lit({{200, 204}, {300, 300}}), rows(100, 109) + rows(200, 204) + rows(300, 300)},
        {lit({{505, 511}}), rows(200, 204) + rows(300, 300) + rows(505, 510)},
        {lit({}), rows(505, 510)},
    };
    for (const auto& step : steps) {
        surface.painted.clear();
        surface.present(&frame, step.black);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !surface.painted.empty(); }));
        QTest::qWait(20); // let any further paint in
        QRegion got;
        for (const QRegion& r : surface.painted)
            got += r;
        EXPECT_EQ(got, step.expected) << "step " << (&step - steps);
    }
    // Nothing lit now or before: nothing is repainted.
    surface.painted.clear();
    surface.present(&frame, lit({}));
    QTest::qWait(50);
    EXPECT_TRUE(surface.painted.empty());
}

} // namespace
