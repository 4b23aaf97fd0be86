// The panel's frames put straight from memory shared with a real X server
// (Xvfb): what reaches the window is the frame, pixel for pixel, except
// where a widget lies over the panel, and a note over the picture still
// shows. Run on the xcb platform under xvfb-run.
#include "picture_window.h"
#include "shared_frame.h"
#include "visual_surface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using kelvari::app::SharedFrame;
using kelvari::app::VisualSurface;
using kelvari::visual::FrameBuffer;

namespace {

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's pixels as the X server holds them, row by row.
std::vector<std::uint32_t> on_screen(const QWidget& window, const QRect& r) {
    xcb_connection_t* c = connection();
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window.windowHandle()->winId()),
                      std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                      std::uint16_t(r.height()), ~0u),
        nullptr);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    pixels.assign(data, data + std::size_t(r.width()) * std::size_t(r.height()));
    std::free(image);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

struct Panel : ::testing::Test {
    // The surface's size: the frame's own, or larger (scaled, as full screen).
    virtual int side() const { return 512; }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        shared = SharedFrame::create(512, 512);
        ASSERT_TRUE(shared) << "the X server shares no memory";
        bmp = std::make_unique<FrameBuffer>(512, 512, shared->store());
        const auto shown = kelvari::test::MakePictureWindow(window, side());
        surface = shown.surface;
        bar = shown.bar;
        surface->shareFrame(shared.get());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
    }
    // Draws `colour_of(x, y)` on rows from..to of the frame.
    template <typename Colour> void draw(int from, int to, Colour colour_of) {
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < 512; ++x)
                bmp->ScanLine(y)[x] = 0xFF000000u | colour_of(x, y);
    }
    // Presents the frame and waits until the server has read it.
    void present() {
        surface->present(&std::as_const(*bmp).image(), bmp->blackRows());
        for (int i = 0; i < 200 && shared->busy(); ++i)
            QTest::qWait(5);
        ASSERT_FALSE(shared->busy());
        QTest::qWait(20); // anything Qt paints meanwhile
    }
    void expect_frame_shown(const char* when) {
        const std::vector<std::uint32_t> shown = on_screen(window, QRect(0, 0, 512, 511));
        ASSERT_EQ(shown.size(), std::size_t(512 * 511)) << when;
        int differ = 0;
        for (int y = 0; y < 511; ++y)
            for (int x = 0; x < 512; ++x)
                differ += shown[std::size_t(y * 512 + x)] != (bmp->ScanLine(y)[x] & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << when;
    }

    std::unique_ptr<SharedFrame> shared;
    std::unique_ptr<FrameBuffer> bmp;
    QWidget window;
    VisualSurface* surface = nullptr;
    QWidget* bar = nullptr;
};

TEST_F(Panel, ShowsTheFrameExactlyAndLeavesWhatLiesOverItAlone) {
    const auto pattern = [](int x, int y) { return std::uint32_t(x * 7 + y * 13) * 0x010305u; };
    draw(0, 511, pattern);
    present();
    expect_frame_shown("a frame lit all over");
    // The bar over the panel's last row is still there, in its own colour.
    for (const std::uint32_t p : on_screen(window, QRect(0, 511, 512, 1)))
        ASSERT_EQ(p, 0xFF0000u);

    // Rows gone black are shown black; rows lit anew are shown.
    draw(0, 299, [](int, int) { return 0u; });
    draw(400, 410, [](int x, int) { return std::uint32_t(x) << 8; });
    present();
    expect_frame_shown("rows gone black, rows lit anew");
    draw(0, 511, [](int, int) { return 0u; });
    draw(250, 260, pattern);
    present();
    expect_frame_shown("a band on black");
}

TEST_F(Panel, ANoteOverThePictureStillShows) {
    draw(0, 511, [](int, int) { return 0x00C0C0C0u; });
    surface->showNote(QStringLiteral("音量 50%"), 5000);
    present();
    // The note's dark box in the band at the top, the frame below it.
    const std::vector<std::uint32_t> band = on_screen(window, QRect(0, 32, 512, 1));
    EXPECT_LT(band[256] & 0xFF, 0xC0u);
    EXPECT_EQ(on_screen(window, QRect(0, 300, 512, 1))[256], 0xC0C0C0u);
}

// Something over the panel and gone again (a menu, on a desktop with no
// compositor) makes the server ask for the uncovered part: what shows then
// is the frame of now, not one Qt painted the ordinary way long before.
TEST_F(Panel, AfterAnExposeThePanelShowsTheCurrentFrame) {
    // Painted the ordinary way while a note shows; then frames put straight.
    draw(0, 511, [](int, int) { return 0x00E0A040u; });
    surface->showNote(QStringLiteral("音量 50%"), 1);
    present();
    QTest::qWait(30); // the note is gone
    draw(0, 511, [](int, int) { return 0u; });
    present();
    draw(100, 140, [](int x, int) { return std::uint32_t(x) * 0x000101u; });
    present();
    expect_frame_shown("put straight");

    // A window of another client over the panel, then gone.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t over = xcb_generate_id(c);
    const QPoint at = window.mapToGlobal(QPoint(50, 50));
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, over, screen->root, std::int16_t(at.x()),
                      std::int16_t(at.y()), 300, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, over);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QTest::qWait(50);
    xcb_destroy_window(c, over);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    QTest::qWait(100); // the expose answered
    for (int i = 0; i < 200 && shared->busy(); ++i)
        QTest::qWait(5);
    expect_frame_shown("after the expose");
}

// A picture larger than the frame, as full screen: each frame pixel a sharp
// block, exactly as the painter scales it.
// The sides of the full-screen picture at 1024 x 768, 1280 x 800 and
// 1920 x 1080, and one in between.
struct ScaledPanel : Panel, ::testing::WithParamInterface<int> {
    int side() const override { return GetParam(); }
};

TEST_P(ScaledPanel, ShowsTheFrameScaledAsThePainterScalesIt) {
    const int n = side();
    const auto pattern = [](int x, int y) { return std::uint32_t(x * 7 + y * 13) * 0x010305u; };
    for (int round = 0; round < 2; ++round) {
        draw(0, 511, [](int, int) { return 0u; });
        draw(round ? 200 : 0, round ? 230 : 511, pattern);
        present();
        QImage painted(n, n, QImage::Format_RGB32);
        {
            QPainter painter(&painted);
            painter.drawImage(QRect(0, 0, n, n), std::as_const(*bmp).image());
        }
        const std::vector<std::uint32_t> shown = on_screen(window, QRect(0, 0, n, n - 1));
        ASSERT_EQ(shown.size(), std::size_t(n) * std::size_t(n - 1));
        int differ = 0;
        for (int y = 0; y < n - 1; ++y)
            for (int x = 0; x < n; ++x)
                differ += shown[std::size_t(y * n + x)] != (painted.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << (round ? "a band on black" : "lit all over") << ", side " << n;
    }
}
INSTANTIATE_TEST_SUITE_P(Sides, ScaledPanel, ::testing::Values(700, 768, 800, 1080));

// The X server of this display: the Xvfb whose arguments name it.
pid_t x_server() {
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    for (const auto& proc : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(proc.path() / "cmdline");
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || !args[0].ends_with("Xvfb")) continue;
        for (const std::string& arg : args)
            if (arg == display) return pid_t(std::stol(proc.path().filename().string()));
    }
    return 0;
}

// The address space `pid` has mapped, in bytes.
rlim_t mapped(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// How many requests the connection has sent so far.
unsigned int requests_sent() {
    xcb_connection_t* c = connection();
    const unsigned int sequence = xcb_get_input_focus(c).sequence;
    xcb_discard_reply(c, sequence);
    return sequence;
}

TEST_F(Panel, AFullScreenSideTheServerRefusesIsAskedForOnce) {
    // The server may map only a little more than it has: a square of 1800
    // pixels (13 MB) finds no room there.
    const pid_t server = x_server();
    ASSERT_NE(server, 0) << "no Xvfb for " << qPrintable(qEnvironmentVariable("DISPLAY"));
    rlimit before{};
    ASSERT_EQ(prlimit(server, RLIMIT_AS, nullptr, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = mapped(server) + (4 << 20);
    ASSERT_EQ(prlimit(server, RLIMIT_AS, &tight, nullptr), 0);
    const auto id = std::uintptr_t(window.windowHandle()->winId());
    const QImage& frame = std::as_const(*bmp).image();
    const QRect all(0, 0, 1800, 1800);
    const unsigned int first = requests_sent();
    const bool put_first = shared->putScaled(id, frame, all, 1800, QPoint(0, 0));
    const unsigned int second = requests_sent();
    const bool put_again = shared->putScaled(id, frame, all, 1800, QPoint(0, 0));
    const unsigned int third = requests_sent();
    ASSERT_EQ(prlimit(server, RLIMIT_AS, &before, nullptr), 0);
    EXPECT_FALSE(put_first);
    EXPECT_FALSE(put_again);
    EXPECT_EQ(second - first, 2u) << "the segment asked for, and the count";
    EXPECT_EQ(third - second, 1u) << "asked for again: a round trip every frame";
    // Another size, or the same one at the next full screen, is asked for.
    EXPECT_TRUE(shared->putScaled(id, frame, QRect(0, 0, 600, 600), 600, QPoint(0, 0)));
    shared->dropScaled();
    EXPECT_TRUE(shared->putScaled(id, frame, all, 1800, QPoint(0, 0)));
    shared->dropScaled();
}

} // namespace
