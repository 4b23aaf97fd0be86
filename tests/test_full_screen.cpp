// The picture alone on the whole screen, on the real window (SDL's dummy
// output, Qt's offscreen screen of 800 x 600): in and out by a double click,
// F11 and Escape; the frame scaled to the screen's height, centred, black
// around it; the shortcuts act there; pause fades it there and only there;
// the pointer hides when the mouse rests.
#include "audio_data.h"
#include "main_window.h"
#include "test_support.h"
#include "visualisation.h"
#include "window_test_support.h"

#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstring>

using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::wait_for;

namespace {

// All zero: what a scene hears from silence.
struct Silence : kelvari::visual::AudioData {
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        const std::uint32_t bytes = std::min<std::uint32_t>(length, 2048);
        std::memset(buffer, 0, bytes);
        return bytes;
    }
};

class FullScreen : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        make_window({entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.wav"), "00:03")});
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(active(form_.get()));
        ASSERT_TRUE(wait_for([&] { return form_->song != 0; }));
    }
    // A key pressed where the focus is in the active window.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* window = QApplication::activeWindow();
        ASSERT_NE(window, nullptr);
        QWidget* target = window->focusWidget();
        QTest::keyClick(target ? target : window, k, modifiers);
    }
    // `window` has become the active window, as the keys find it.
    static bool active(QWidget* window) {
        return wait_for([&] { return QApplication::activeWindow() == window; });
    }
    // In full screen, with the picture's window active.
    void enter() {
        QTest::mouseDClick(form_->PaintBox2, Qt::LeftButton, {}, QPoint(256, 256));
        ASSERT_TRUE(form_->fullScreen());
        ASSERT_TRUE(active(form_->FullScreen));
    }
    // What the full-screen window shows now.
    QImage shown() {
        QCoreApplication::processEvents();
        return form_->FullScreen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    bool playing() const { return BASS_ChannelIsActive(form_->song) == BASS_ACTIVE_PLAYING; }
};

TEST_F(FullScreen, ADoubleClickF11AndEscapeGoInAndOut) {
    const QRect screen = form_->screen()->geometry();
    enter();
    EXPECT_EQ(form_->FullScreen->geometry(), screen);
    EXPECT_TRUE(form_->FullScreen->isFullScreen());
    // Another double click, on the full-screen picture, goes back.
    QTest::mouseDClick(form_->FullScreen, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(form_->fullScreen());
    ASSERT_TRUE(active(form_.get()));
    // F11 in the window, then Escape or F11 in full screen.
    for (const Qt::Key out : {Qt::Key_Escape, Qt::Key_F11}) {
        form_->FileGrid->setFocus();
        key(Qt::Key_F11);
        ASSERT_TRUE(form_->fullScreen());
        ASSERT_TRUE(active(form_->FullScreen));
        key(out);
        EXPECT_FALSE(form_->fullScreen()) << out;
        ASSERT_TRUE(active(form_.get()));
    }
    // Escape in the window does nothing of the kind.
    key(Qt::Key_Escape);
    EXPECT_FALSE(form_->fullScreen());
    EXPECT_TRUE(playing());
}

TEST_F(FullScreen, TheFrameIsScaledToTheScreensHeightCentredBlackAround) {
    form_->KivButton2Click(); // nothing drawn from now on but what the test draws
    form_->Timer2.stop();
    // A ring on silence: circles of radius 80 and 10 round the frame's middle.
    form_->vis->bmp.image().fill(Qt::black);
    form_->vis->colours.cr = 200;
    Silence silence;
    kelvari::visual::DrawCircle(*form_->vis, silence, 256, 256);
    enter();
    EXPECT_EQ(form_->FullScreen->size(), form_->screen()->geometry().size());
    // As the screen is, and on a screen wider than high (resized here, as
    // Qt's offscreen screen is square).
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "the screen");
        if (wide) form_->FullScreen->setGeometry(0, 0, 1000, 600);
        const QImage image = shown();
        const QSize size = form_->FullScreen->size();
        ASSERT_EQ(image.size(), size);
        const int side = std::min(size.width(), size.height());
        const double scale = side / 512.0;
        const QPointF middle(size.width() / 2.0, size.height() / 2.0);
        // Lit within two pixels of the point at `radius` from the middle, at `degrees`.
        const auto lit_at = [&](double radius, double degrees) {
            const double a = degrees * M_PI / 180;
            const int x = int(std::lround(middle.x() + radius * scale * std::cos(a)));
            const int y = int(std::lround(middle.y() + radius * scale * std::sin(a)));
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if ((image.pixel(x + dx, y + dy) & 0xFFFFFF) != 0) return true;
            return false;
        };
        for (int degrees = 0; degrees < 360; degrees += 45) {
            EXPECT_TRUE(lit_at(80, degrees)) << "outer ring at " << degrees;
            EXPECT_TRUE(lit_at(10, degrees)) << "inner ring at " << degrees;
            EXPECT_FALSE(lit_at(45, degrees)) << "between the rings at " << degrees;
            EXPECT_FALSE(lit_at(120, degrees)) << "outside the rings at " << degrees;
        }
        // Black beside the frame, on both sides.
        const int frame_left = (size.width() - side) / 2;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < frame_left; x += 3)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = frame_left + side; x < size.width(); x += 3)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    }
}

TEST_F(FullScreen, ShortcutsSpaceTheWheelAndTheMenuActThere) {
    enter();
    // Space pauses and plays; the volume keys and the wheel set the volume,
    // shown over the full-screen picture.
    key(Qt::Key_Space);
    EXPECT_FALSE(playing());
    key(Qt::Key_Space);
    EXPECT_TRUE(playing());
    form_->setVolume(50);
    key(Qt::Key_Minus);
    EXPECT_EQ(form_->volume(), 45);
    EXPECT_EQ(form_->FullScreen->note(), QStringLiteral("音量 45%"));
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form_->FullScreen, &wheel);
    EXPECT_EQ(form_->volume(), 50);
    // Seeking and skipping.
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(BASS_ChannelBytes2Seconds(form_->song, BASS_ChannelGetPosition(form_->song, 0)), 4);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_TRUE(form_->fullScreen());
    // The picture's menu offers full screen, checked; taking it goes back.
    form_->showPictureMenu(QPoint(100, 100));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* full = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("全屏")) full = action;
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isChecked());
    full->trigger();
    menu->close();
    EXPECT_FALSE(form_->fullScreen());
}

TEST_F(FullScreen, PauseFadesTheFullScreenPictureAndThePanelWaits) {
    enter();
    // The panel may have shown a frame before (a busy machine starts slowly):
    // from now on, none reaches it.
    form_->PaintBox2->forget();
    // Frames go to the full-screen picture alone.
    ASSERT_TRUE(wait_for([&] { return form_->FullScreen->lastFrame() != nullptr; }));
    EXPECT_EQ(form_->PaintBox2->lastFrame(), nullptr);
    // A frame with a known light, then the pause's fade.
    form_->KivButton2Click();
    form_->vis->bmp.image().fill(Qt::black);
    for (int y = 200; y < 300; ++y)
        for (int x = 200; x < 300; ++x)
            form_->vis->bmp.ScanLine(y)[x] = 0xFFFFFF;
    form_->Timer2.stop();
    const auto light = [](const QImage& image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                sum += qGray(image.pixel(x, y));
        return sum;
    };
    form_->Timer2Timer();
    const qint64 before = light(shown());
    ASSERT_GT(before, 0);
    for (int i = 0; i < 20; ++i)
        form_->Timer2Timer();
    const qint64 after = light(shown());
    EXPECT_LT(after, before);
    EXPECT_EQ(form_->PaintBox2->lastFrame(), nullptr);
    // Back in the window, the panel shows the faded picture at once.
    key(Qt::Key_Escape);
    EXPECT_EQ(form_->PaintBox2->lastFrame(), &std::as_const(form_->vis->bmp).image());
    const QImage panel = form_->PaintBox2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(panel.pixel(250, 250), form_->vis->bmp.image().pixel(250, 250));
}

TEST_F(FullScreen, ThePointerHidesWhenTheMouseRests) {
    enter();
    EXPECT_TRUE(form_->FullScreen->pointerShown());
    ASSERT_TRUE(wait_for([&] { return !form_->FullScreen->pointerShown(); },
                         kelvari::app::FullScreenPicture::kPointerMs * 10));
    QTest::mouseMove(form_->FullScreen, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(301, 301), QPointF(301, 301), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(form_->FullScreen, &move);
    EXPECT_TRUE(form_->FullScreen->pointerShown());
}

TEST_F(FullScreen, ClosingTheWindowEndsFullScreenToo) {
    enter();
    form_->close();
    EXPECT_FALSE(form_->FullScreen->isVisible());
}

} // namespace

namespace {

class FullScreenEmpty : public kelvari::test::WindowTest {};

// From the empty state: no list, no track. Full screen shows black, the keys
// do nothing harmful, and the way back works.
TEST_F(FullScreenEmpty, AnEmptyPlayerGoesFullScreenAndBack) {
    make_window({});
    form_->show();
    ASSERT_TRUE(wait_for([&] { return QApplication::activeWindow() == form_.get(); }));
    QTest::mouseDClick(form_->PaintBox2, Qt::LeftButton, {}, QPoint(256, 256));
    ASSERT_TRUE(form_->fullScreen());
    ASSERT_TRUE(wait_for([&] { return QApplication::activeWindow() == form_->FullScreen; }));
    for (const auto& [k, modifiers] : {std::pair{Qt::Key_Space, Qt::KeyboardModifiers()},
                                       {Qt::Key_PageDown, Qt::ControlModifier},
                                       {Qt::Key_Right, Qt::ControlModifier},
                                       {Qt::Key_Minus, Qt::KeyboardModifiers()}})
        QTest::keyClick(form_->FullScreen, k, modifiers);
    EXPECT_EQ(form_->song, 0u);
    const QImage shown = form_->FullScreen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, 0u);
    QTest::keyClick(form_->FullScreen, Qt::Key_Escape);
    EXPECT_FALSE(form_->fullScreen());
    EXPECT_TRUE(boxes_.shown.empty());
}

} // namespace
