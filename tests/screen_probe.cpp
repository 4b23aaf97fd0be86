// Takes a screenshot of the X display and checks the main window in it:
//   screen_probe OUT.png LEFT TOP
// or prints the colour of one pixel of the screen as "R G B":
//   screen_probe pixel X Y
// or takes a screenshot while a tone plays and checks that the panel shows
// the sea's wave around its centre line and the logo near its lower left:
//   screen_probe sea OUT.png LEFT TOP
// or takes a screenshot of the picture full screen while a tone plays and
// checks that the sea's wave runs across the scaled frame's centre line, with
// black beside the frame:
//   screen_probe fullsea OUT.png
// or watches the level the sea draws for a while (see watch()):
//   screen_probe watch LEFT TOP SECONDS
// LEFT, TOP: where the window's client area lies on the screen. Checks that the
// visualisation panel is black and that the Chinese captions are drawn as
// glyphs, not as the empty boxes of a missing font. Exit status 0 when all hold.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

bool dark(QRgb c) {
    return qGray(c) < 110;
}

// The ink of a caption: dark pixels in `area`. A glyph of a real CJK font has
// strokes crossing its inside; a missing-glyph box is an outline, empty inside.
bool caption_has_glyphs(const QImage& shot, QRect area, const char* name) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(shot.pixel(x, y))) ink |= QRect(x, y, 1, 1);
    int inside = 0;
    const QRect core = ink.adjusted(2, 2, -2, -2);
    for (int y = core.top(); y <= core.bottom(); ++y)
        for (int x = core.left(); x <= core.right(); ++x)
            inside += dark(shot.pixel(x, y));
    std::printf("%s: ink %dx%d, %d dark pixels inside\n", name, ink.width(), ink.height(), inside);
    return ink.width() >= 10 && inside >= 10;
}

} // namespace

// Pixels that are not black in the panel's rows [from, to) and columns [0, right).
int lit(const QImage& shot, int left, int top, int from, int to, int right) {
    int n = 0;
    for (int y = top + 24 + from; y < top + 24 + to; ++y)
        for (int x = left; x < left + right; ++x)
            n += (shot.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
}

int sea(int argc, char** argv) {
    if (argc != 5) return 2;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    shot.save(QString::fromLocal8Bit(argv[2]));
    const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
    const int wave = lit(shot, left, top, 200, 312, 512);
    const int logo = lit(shot, left, top, 496, 509, 220);
    const int far = lit(shot, left, top, 40, 120, 512); // well away from the centre
    std::printf("sea: %d lit pixels around the centre line, %d in the logo, %d far above\n", wave,
                logo, far);
    return wave > 1000 && logo > 50 && wave > far ? 0 : 1;
}

int full_sea(int argc, char** argv) {
    if (argc != 3) return 2;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    shot.save(QString::fromLocal8Bit(argv[2]));
    const int side = std::min(shot.width(), shot.height());
    const int left = (shot.width() - side) / 2, top = (shot.height() - side) / 2;
    const double scale = side / 512.0;
    // Columns of the frame with light near its centre line (the wave's band
    // of 256 +- 56 frame rows), and any light beside the frame.
    int columns = 0;
    for (int x = left; x < left + side; ++x) {
        bool any = false;
        for (int y = top + int(200 * scale); y < top + int(312 * scale) && !any; ++y)
            any = (shot.pixel(x, y) & 0xFFFFFF) != 0;
        columns += any;
    }
    int beside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (x < left || x >= left + side) beside += (shot.pixel(x, y) & 0xFFFFFF) != 0;
    std::printf("full screen: %d of %d columns lit around the centre line, %d lit pixels beside\n",
                columns, side, beside);
    return columns > side * 9 / 10 && beside == 0 ? 0 : 1;
}

// The sea's band around the panel's centre line, watched for `seconds`: one
// line per look, the moment (CLOCK_MONOTONIC, ns, halfway through the grab)
// and how many of its pixels are lit, which grows with the level drawn.
int watch(int argc, char** argv) {
    if (argc != 5) return 2;
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    const auto now_ns = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    const std::int64_t end = now_ns() + std::int64_t(seconds * 1e9);
    std::vector<std::pair<std::int64_t, int>> looks;
    while (now_ns() < end) {
        const std::int64_t before = now_ns();
        const QImage band = screen->grabWindow(0, left, top + 24 + 200, 512, 112)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const std::int64_t after = now_ns();
        looks.emplace_back((before + after) / 2, lit(band, 0, -24 - 200, 200, 312, 512));
    }
    for (const auto& [t, n] : looks)
        std::printf("%lld %d\n", static_cast<long long>(t), n);
    return 0;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "watch") return watch(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "sea") return sea(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "fullsea") return full_sea(argc, argv);
    if (argc != 4) return 2;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    if (std::string(argv[1]) == "pixel") {
        const QRgb c = shot.pixel(left, top);
        std::printf("%d %d %d\n", qRed(c), qGreen(c), qBlue(c));
        return 0;
    }
    shot.save(QString::fromLocal8Bit(argv[1]));

    bool ok = true;
    int not_black = 0;
    // Its last row lies under the progress bar, which starts at row 535.
    for (int y = top + 24; y < top + 535; ++y)
        for (int x = left; x < left + 512; ++x)
            not_black += (shot.pixel(x, y) & 0xFFFFFF) != 0;
    std::printf("panel: %d pixels not black\n", not_black);
    ok &= not_black == 0;
    // The text of "大海" (right of its radio circle) and of "整体重复".
    ok &= caption_has_glyphs(shot, QRect(left + 33 + 16, top + 3, 65 - 16, 17), "大海");
    ok &= caption_has_glyphs(shot, QRect(left + 523 + 16, top + 564, 81 - 16, 17), "整体重复");
    return ok ? 0 : 1;
}
