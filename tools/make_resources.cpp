// Draws the program's pictures and writes them under resources/: the six
// 16 x 16 playlist icons, the four 128 x 32 button strips (each also at twice
// its size, for screens with two device pixels a point), the program's icon
// in every size the desktop asks for, the tile strip and the logo.
// Run by hand after a change here; its output is committed.
//
//   build/tools/make_resources resources
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Symbol = std::function<void(QPainter&)>; // drawn on a 32 x 32 frame in white
// A picture drawn at `scale` times its size: 1 for ordinary screens, 2 for
// screens with two device pixels a point.
using Drawing = std::function<QImage(int scale)>;

// Four frames of a round button: normal, hover, pressed, disabled.
Drawing button_strip(const Symbol& symbol) {
    return [symbol](int scale) {
        const QColor faces[4] = {QColor(0xF0, 0x8A, 0x1C), QColor(0xFF, 0xB8, 0x48),
                                 QColor(0x9A, 0x1E, 0x14), QColor(0x8E, 0x8E, 0x8E)};
        QImage strip(128 * scale, 32 * scale, QImage::Format_RGB888);
        strip.fill(QColor(0xF0, 0xF0, 0xF0)); // the window's button face around the circle
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        if (scale != 1) p.scale(scale, scale);
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(32 * k, 0);
            QRadialGradient shade(QPointF(12, 10), 20);
            shade.setColorAt(0, faces[k].lighter(125));
            shade.setColorAt(1, faces[k]);
            p.setPen(QPen(faces[k].darker(140), 1));
            p.setBrush(shade);
            p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            symbol(p);
            p.restore();
        }
        return strip;
    };
}

void triangle(QPainter& p, double x0, double x1, double y_mid, double half) {
    p.drawPolygon(
        QPolygonF({QPointF(x0, y_mid - half), QPointF(x1, y_mid), QPointF(x0, y_mid + half)}));
}

Drawing icon(const std::function<void(QPainter&)>& draw) {
    return [draw](int scale) {
        QImage img(16 * scale, 16 * scale, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (scale != 1) p.scale(scale, scale);
        draw(p);
        return img;
    };
}

// The program's icon on a 32 x 32 design grid: a golden wave.
QPolygonF icon_wave() {
    QPolygonF wave;
    // Fine enough to stay smooth at 256 pixels.
    for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        wave << QPointF(1 + 30 * t, 16 - 12 * std::sin(t * 2 * M_PI * 1.5) * std::sin(t * M_PI));
    }
    return wave;
}

QImage window_icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    QLinearGradient gold(0, 0, 0, 32);
    gold.setColorAt(0, QColor(0xFF, 0xC8, 0x3C));
    gold.setColorAt(1, QColor(0xE0, 0x78, 0x10));
    p.setPen(QPen(QBrush(gold), size <= 16 ? 3.5 : 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(icon_wave());
    return img;
}

// The same icon drawn as SVG, for the desktop's scalable icons.
QByteArray window_icon_svg() {
    QByteArray d;
    for (const QPointF& point : icon_wave())
        d += (d.isEmpty() ? "M" : " L") + QByteArray::number(point.x(), 'f', 3) + ' ' +
             QByteArray::number(point.y(), 'f', 3);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\">\n"
           "  <defs>\n"
           "    <linearGradient id=\"gold\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"32\" "
           "gradientUnits=\"userSpaceOnUse\">\n"
           "      <stop offset=\"0\" stop-color=\"#ffc83c\"/>\n"
           "      <stop offset=\"1\" stop-color=\"#e07810\"/>\n"
           "    </linearGradient>\n"
           "  </defs>\n"
           "  <path d=\"" +
           d +
           "\" fill=\"none\" stroke=\"url(#gold)\" stroke-width=\"3\" "
           "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
           "</svg>\n";
}

// The logo stamped on every frame: 220 x 13 pixels, the program's name in
// orange-gold on black, beside a small waveform.
QImage logo_picture() {
    QImage img(220, 13, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gold(0, 0, 0, 13);
    gold.setColorAt(0, QColor(0xFF, 0xD8, 0x60));
    gold.setColorAt(1, QColor(0xE0, 0x80, 0x10));
    QPainterPath wave;
    wave.moveTo(1, 6.5);
    for (int x = 1; x <= 15; ++x)
        wave.lineTo(x, 6.5 - 5 * std::sin(x * 0.9) * (1 - std::abs(x - 8) / 9.0));
    p.setPen(QPen(QBrush(gold), 1.4));
    p.drawPath(wave);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(20, 0, 200, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvari"));
    return img;
}

// The logo in its text form: a leading comma, then per pixel its colour
// (red in the low byte) and a comma, a run of black pixels as 0, the count
// and a comma; a line break now and then.
QByteArray logo_text(const QImage& img) {
    QByteArray text = ",";
    int black = 0, since_break = 0;
    const auto put = [&](const QByteArray& token) {
        text += token + ',';
        if ((since_break += int(token.size()) + 1) > 100) text += "\r\n", since_break = 0;
    };
    const auto flush = [&] {
        if (black > 0) put("0"), put(QByteArray::number(black));
        black = 0;
    };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const unsigned value =
                unsigned(qRed(c)) | unsigned(qGreen(c)) << 8 | unsigned(qBlue(c)) << 16;
            if (value == 0) {
                ++black;
                continue;
            }
            flush();
            put(QByteArray::number(value));
        }
    flush();
    return text + "\r\n";
}

bool save(const QImage& img, const QString& path) {
    if (img.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The drawing at its size as `path`, and at twice its size beside it as
// "name@2x.ext", where Qt looks for it on such screens.
bool save(const Drawing& drawing, const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return save(drawing(1), path) && save(drawing(2), path.left(dot) + "@2x" + path.mid(dot));
}

} // namespace

// The colour-rhythm scene's tile strip: 512 x 10, tile I the 20 x 10 block
// at column 20 I, columns 500..511 black. Each tile is a glossy segment: a
// dark top row, a highlight streak in the middle of row 1, the body colour
// in rows 2..5, a deeper shade in rows 6..8, and a dark bottom row and
// right column, which part neighbouring bars.
QImage tile_strip() {
    static const QRgb bodies[25] = {
        0x8E69C3, 0xAF67C0, 0xCA68E5, 0xCF74B0, 0xD97FC1, 0xBB5164, 0xE04F4F, 0xC88267, 0xE08B4F,
        0xDCC753, 0xD2A95D, 0xBEA583, 0xBE927C, 0xCAC865, 0xA6CA65, 0x86B07E, 0x85DC52, 0x70C04B,
        0x9DC552, 0x65CA9C, 0x5DD2D2, 0x5AABD4, 0x6A8DC5, 0x6A62D0, 0x614CA3};
    QImage img(512, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int i = 0; i < 25; ++i) {
        const QColor body(bodies[i]);
        const QColor dark = body.darker(300), top = body.darker(220), deep = body.darker(145);
        const QColor sheen = body.lighter(112), streak = body.lighter(135);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 10; ++y) {
                QColor c = body;
                if (y == 0)
                    c = top;
                else if (y == 1)
                    c = x >= 4 && x <= 14 ? streak : sheen;
                else if (y >= 6 && y <= 8)
                    c = deep;
                if (y == 9 || x == 19) c = dark;
                img.setPixel(20 * i + x, y, c.rgb());
            }
    }
    return img;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    QDir().mkpath(out);
    bool ok = true;

    // Transport buttons.
    ok &= save(button_strip([](QPainter& p) { triangle(p, 12, 23, 16, 7); }), out + "/play.bmp");
    ok &= save(button_strip([](QPainter& p) {
                   p.drawRect(QRectF(10.5, 9, 4, 14));
                   p.drawRect(QRectF(17.5, 9, 4, 14));
               }),
               out + "/pause.bmp");
    ok &= save(button_strip([](QPainter& p) {
                   p.drawRect(QRectF(9, 10, 3, 12));
                   triangle(p, 22, 12, 16, 6);
               }),
               out + "/previous.bmp");
    ok &= save(button_strip([](QPainter& p) {
                   triangle(p, 10, 20, 16, 6);
                   p.drawRect(QRectF(20, 10, 3, 12));
               }),
               out + "/next.bmp");

    // Playlist buttons.
    const QColor green(0x2E, 0x9E, 0x3A), red(0xD8, 0x22, 0x22);
    ok &= save(icon([&](QPainter& p) {
                   p.fillRect(QRectF(6.5, 2, 3, 12), green);
                   p.fillRect(QRectF(2, 6.5, 12, 3), green);
               }),
               out + "/plus.png");
    ok &= save(icon([&](QPainter& p) { p.fillRect(QRectF(2, 6.5, 12, 3), red); }),
               out + "/minus.png");
    ok &= save(icon([](QPainter& p) {
                   const QColor metal(0x60, 0x6A, 0x74);
                   p.fillRect(QRectF(2, 3, 12, 2), metal);
                   p.fillRect(QRectF(6, 1.5, 4, 1.5), metal);
                   p.setPen(QPen(metal, 1.2));
                   p.setBrush(QColor(0xB8, 0xC2, 0xCC));
                   p.drawPolygon(QPolygonF(
                       {QPointF(3.5, 6), QPointF(12.5, 6), QPointF(11.5, 15), QPointF(4.5, 15)}));
                   p.drawLine(QPointF(6.5, 8), QPointF(6.8, 13));
                   p.drawLine(QPointF(9.5, 8), QPointF(9.2, 13));
               }),
               out + "/trash.png");
    const auto arrow = [&](bool up) {
        return icon([&, up](QPainter& p) {
            if (!up) p.translate(0, 16), p.scale(1, -1);
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            p.drawPolygon(
                QPolygonF({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(10.5, 8), QPointF(10.5, 14.5),
                           QPointF(5.5, 14.5), QPointF(5.5, 8), QPointF(1.5, 8)}));
        });
    };
    ok &= save(arrow(true), out + "/up.png");
    ok &= save(arrow(false), out + "/down.png");
    ok &= save(icon([](QPainter& p) {
                   p.setPen(QPen(QColor(0xB0, 0x80, 0x10), 1));
                   p.setBrush(QColor(0xF0, 0xC0, 0x30));
                   p.drawRect(QRectF(1.5, 3.5, 6, 3));
                   p.setBrush(QColor(0xFF, 0xD8, 0x50));
                   p.drawRect(QRectF(1.5, 5.5, 13, 9));
               }),
               out + "/folder.png");

    // The program's icon, in the desktop's icon theme layout under the
    // program's application id.
    const QString icons = out + "/icons/hicolor";
    const QString name = QStringLiteral("/apps/io.github.kelvari.Kelvari");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = icons + QStringLiteral("/%1x%1").arg(size);
        QDir().mkpath(folder + "/apps");
        ok &= save(window_icon(size), folder + name + ".png");
    }
    QDir().mkpath(icons + "/scalable/apps");
    QFile svg(icons + "/scalable" + name + ".svg");
    ok &= svg.open(QIODevice::WriteOnly) && svg.write(window_icon_svg()) > 0;

    // The colour-rhythm scene's tiles.
    ok &= save(tile_strip(), out + "/tiles.png");

    // The logo, as the text the program decodes at start-up.
    QFile logo(out + "/logo.txt");
    ok &= logo.open(QIODevice::WriteOnly) && logo.write(logo_text(logo_picture())) > 0;
    return ok ? 0 : 1;
}
