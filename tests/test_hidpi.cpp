// On a screen with two device pixels a point (QT_SCALE_FACTOR=2 here): the
// picture buttons and the playlist icons show their pictures drawn at twice
// the size, and the picture's 512 x 512 frame fills its 512-point panel, each
// of its pixels a sharp 2 x 2 block.
#include "main_window.h"
#include "resources.h"
#include "visual_surface.h"
#include "window_test_support.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <gtest/gtest.h>

using kelvari::app::TForm1;

namespace {

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

TEST(HiDpi, ThePictureButtonsAndIconsUseTheirDoubleSizePictures) {
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    kelvari::test::RecordingBoxes boxes;
    TForm1 form({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    form.show();
    const struct {
        kelvari::controls::TKivButton* button;
        const char* strip;
    } buttons[] = {{form.KivButton3, "previous@2x.bmp"},
                   {form.KivButton1, "play@2x.bmp"},
                   {form.KivButton4, "next@2x.bmp"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.strip);
        EXPECT_EQ(b.button->size(), QSize(32, 32)); // its size in points is unchanged
        EXPECT_EQ(b.button->drawingScale(), 2);
        b.button->Paint();
        const QImage& shown = b.button->surface();
        EXPECT_EQ(shown.devicePixelRatio(), 2.0);
        const QImage strip(kelvari::resources::path(b.strip));
        ASSERT_EQ(strip.size(), QSize(256, 64));
        EXPECT_EQ(rgb(shown), rgb(strip.copy(0, 0, 64, 64)));
    }
    // The hover fade runs on the sharp frames too, and ends on the hover frame.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(form.KivButton3, &enter);
    form.KivButton3->anishow();
    EXPECT_EQ(form.KivButton3->surface().size(), QSize(64, 64));
    while (form.KivButton3->fadeTimerActive())
        form.KivButton3->anishow();
    const QImage previous(kelvari::resources::path("previous@2x.bmp"));
    EXPECT_EQ(rgb(form.KivButton3->surface()), rgb(previous.copy(64, 0, 64, 64)));

    // The playlist buttons' icons.
    const QImage plus(kelvari::resources::path("plus@2x.png"));
    ASSERT_EQ(plus.size(), QSize(32, 32));
    const QImage icon = form.Button5->icon().pixmap(QSize(16, 16), 2.0).toImage();
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
              plus.convertToFormat(QImage::Format_ARGB32));
}

TEST(HiDpi, TheFrameFillsThePanelWithSharpPixels) {
    kelvari::app::VisualSurface surface(nullptr);
    surface.resize(512, 512);
    QImage frame(512, 512, QImage::Format_RGB32);
    frame.fill(Qt::black);
    frame.setPixel(100, 200, qRgb(255, 128, 0));
    std::vector<char> black(512, 1);
    black[200] = 0;
    surface.present(&frame, black);
    const QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1024, 1024));
    for (int y = 398; y < 404; ++y)
        for (int x = 198; x < 204; ++x) {
            const bool lit = x / 2 == 100 && y / 2 == 200;
            EXPECT_EQ(shown.pixel(x, y), lit ? qRgb(255, 128, 0) : qRgb(0, 0, 0))
                << "at " << x << ", " << y;
        }
}

} // namespace
