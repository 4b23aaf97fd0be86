// The panel's frames on a surface of their own on a real Wayland compositor
// (weston, headless, its CPU renderer), read back with the compositor's own
// screenshooter: what shows is the frame, pixel for pixel, rows gone black
// and rows lit anew among them, except where a widget lies over the panel;
// a note over the picture, a scaled picture and a hidden window go the
// ordinary way and look the same. Run by weston_session.sh.
#include "frame_buffer.h"
#include "picture_window.h"
#include "visual_surface.h"
#include "wayland_panel.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using kelvari::app::VisualSurface;
using kelvari::app::WaylandPanel;
using kelvari::visual::FrameBuffer;

namespace {

// What the compositor shows on its output now, as its screenshooter saves it.
QImage screenshot() {
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(30000) || shooter.exitCode() != 0) return {};
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (shots.isEmpty()) return {};
    return QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

// Every pixel of the test frames a colour of its own, so that the frame's
// place on the screen is found by its first pixel, wherever the compositor
// put the window.
std::uint32_t unique(int x, int y) {
    return 0x400000u | std::uint32_t(x) << 9 | std::uint32_t(y);
}

// (`scale` screen pixels to a frame pixel each way)
std::optional<QPoint> find_frame(const QImage& shot, int scale = 1) {
    for (int y = 0; y + scale < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y));
        const auto* below = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y + scale));
        for (int x = 0; x + scale < shot.width(); ++x)
            if ((row[x] & 0xFFFFFF) == unique(0, 0) &&
                (row[x + scale] & 0xFFFFFF) == unique(1, 0) &&
                (below[x] & 0xFFFFFF) == unique(0, 1))
                return QPoint(x, y);
    }
    return std::nullopt;
}

struct Panel : ::testing::Test {
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            GTEST_SKIP() << "needs a Wayland compositor";
        panel = WaylandPanel::create();
        ASSERT_TRUE(panel) << "the compositor makes no sub-surfaces";
        bmp = std::make_unique<FrameBuffer>(512, 512);
        const auto shown = kelvari::test::MakePictureWindow(window, side());
        surface = shown.surface;
        bar = shown.bar;
        surface->showOnPanel(panel.get());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        draw(0, 511, unique);
        present();
    }
    void TearDown() override {
        if (surface) surface->showOnPanel(nullptr);
    }
    virtual int side() const { return 512; }
    template <typename Colour> void draw(int from, int to, Colour colour_of) {
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < 512; ++x)
                bmp->ScanLine(y)[x] = 0xFF000000u | colour_of(x, y);
    }
    // Presents the frame and waits until the compositor took it (and Qt
    // painted what it had to).
    void present() {
        // The rows drawn black are handed over as black, as a scene's fade does.
        std::vector<char> black(512);
        for (int r = 0; r < 512; ++r)
            black[std::size_t(r)] = bmp->rowIsBlack(r);
        bmp->setBlackRows(black);
        surface->present(&std::as_const(*bmp).image(), bmp->blackRows());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->busy(); }, 10000));
        QTest::qWait(50);
    }
    // How many of the frame's pixels in rows from..to differ on the screen
    // (the frame found by its first pixel, which rows from 0 keep unique).
    int differing(const QImage& shot, const QPoint& at, int from, int to) const {
        int differ = 0;
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < 512; ++x)
                differ += (shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) !=
                          (std::as_const(*bmp).ScanLine(y)[x] & 0xFFFFFF);
        return differ;
    }

    std::unique_ptr<WaylandPanel> panel;
    std::unique_ptr<FrameBuffer> bmp;
    QWidget window;
    VisualSurface* surface = nullptr;
    QWidget* bar = nullptr;
};

TEST_F(Panel, ShowsTheFrameExactlyAndLeavesWhatLiesOverItAlone) {
    EXPECT_TRUE(panel->shown());
    const QImage shot = screenshot();
    ASSERT_FALSE(shot.isNull()) << "the screenshooter saved nothing";
    const std::optional<QPoint> at = find_frame(shot);
    ASSERT_TRUE(at) << "the frame is nowhere on the screen";
    EXPECT_EQ(differing(shot, *at, 0, 510), 0);
    // The bar over the panel's last row still shows.
    for (int x = 0; x < 512; x += 64)
        EXPECT_EQ(shot.pixel(at->x() + x, at->y() + 511) & 0xFFFFFF, 0xFF0000u) << x;
}

TEST_F(Panel, RowsGoneBlackAndRowsLitAnewShowAsTheyAre) {
    const std::optional<QPoint> at = find_frame(screenshot());
    ASSERT_TRUE(at);
    // As a picture is, mostly black, only its lit rows and those lit before
    // sent; frame after frame, so that each buffer the compositor holds in
    // turn misses some of the changes and has to catch up. The first two
    // rows stay as they were, to find the frame by.
    const auto colour = [](std::uint32_t c) { return [c](int, int) { return c; }; };
    draw(2, 511, colour(0));
    present();
    draw(100, 199, colour(0x00FF00));
    present();
    draw(100, 119, colour(0));
    draw(120, 149, colour(0x0000FF));
    present();
    draw(400, 402, colour(0xFFFF00));
    present();
    QImage shot = screenshot();
    EXPECT_EQ(differing(shot, *at, 0, 510), 0) << "after four frames";
    draw(120, 149, colour(0));
    present();
    shot = screenshot();
    EXPECT_EQ(differing(shot, *at, 0, 510), 0) << "after five frames";
    EXPECT_TRUE(panel->shown());
}

TEST_F(Panel, ANoteOverThePictureShowsAndThePictureAroundIt) {
    const std::optional<QPoint> at = find_frame(screenshot());
    ASSERT_TRUE(at);
    surface->showNote(QStringLiteral("音量：50%"), 400);
    draw(300, 309, [](int, int) { return 0x00FF00u; });
    present();
    EXPECT_FALSE(panel->shown()) << "the note is drawn the ordinary way";
    QImage shot = screenshot();
    EXPECT_EQ(differing(shot, *at, 64, 510), 0) << "the picture beside the note";
    EXPECT_GT(differing(shot, *at, 0, 63), 100) << "no note shows";
    // Once the note is gone the frame goes onto its surface again, whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->note().isEmpty(); }, 5000));
    present();
    EXPECT_TRUE(panel->shown());
    shot = screenshot();
    EXPECT_EQ(differing(shot, *at, 0, 510), 0) << "after the note";
}

TEST_F(Panel, AWindowHiddenAndShownAgainShowsTheFrameOfNow) {
    const std::optional<QPoint> first = find_frame(screenshot());
    ASSERT_TRUE(first);
    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->shown(); }, 5000));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    draw(200, 260, [](int, int) { return 0x00FFFFu; });
    present();
    EXPECT_TRUE(panel->shown());
    const QImage shot = screenshot();
    const std::optional<QPoint> at = find_frame(shot);
    ASSERT_TRUE(at) << "the frame is nowhere on the screen";
    EXPECT_EQ(differing(shot, *at, 0, 510), 0);
}

// On a surface larger than the frame the picture is scaled the ordinary way.
struct ScaledPanel : Panel {
    int side() const override { return 1024; }
};

TEST_F(ScaledPanel, IsPaintedAsThePainterScalesIt) {
    EXPECT_FALSE(panel->shown());
    QImage expected(1024, 1024, QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.drawImage(QRect(0, 0, 1024, 1024), std::as_const(*bmp).image());
    }
    const QImage shot = screenshot();
    ASSERT_FALSE(shot.isNull());
    std::optional<QPoint> at = find_frame(shot, 2);
    ASSERT_TRUE(at) << "the scaled frame is nowhere on the screen";
    int differ = 0;
    for (int y = 0; y < 1023; ++y)
        for (int x = 0; x < 1024; ++x)
            differ += (shot.pixel(at->x() + x, at->y() + y) & 0xFFFFFF) !=
                      (expected.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

} // namespace
