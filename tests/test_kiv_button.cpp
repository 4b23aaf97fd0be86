// The picture-strip button: its blend arithmetic, the cross-fade tick by tick,
// pressing and releasing, and its setters.
#include "kiv_button.h"
#include "qt_printers.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using kelvari::controls::AlphaBlend1;
using kelvari::controls::BlendTable;
using kelvari::controls::KivPicture;
using kelvari::controls::TKivButton;

namespace {

// In strip order these stand for the button at rest, under the pointer, pressed and disabled. All
// four colours differ, so one pixel is enough to tell which frame is on show.
const QColor kFrames[4] = {QColor(10, 20, 30), QColor(200, 150, 100), QColor(50, 0, 0),
                           QColor(128, 128, 128)};

// A 128 x 32 strip whose four frames are plain colours.
QImage strip(int width = 128) {
    // Each frame is width / 4 columns wide, rounded down: at 130 that is 32, so the frames end at
    // column 127 and the last two columns belong to none.
    QImage img(width, 32, QImage::Format_RGB888);
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 32; ++y)
            for (int x = k * (width / 4); x < (k + 1) * (width / 4); ++x)
                img.setPixelColor(x, y, kFrames[k]);
    return img;
}

int floor_div(int a, int b) {
    // Rounds toward minus infinity, where plain C++ division would round toward zero: -255 / 256
    // gives 0, but this gives -1. The divisor must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The normal frame moved toward the hover frame by `level`/256, byte by byte.
QColor blended(int level) {
    // Level 10 turns red 10 into 10 + floor(10 * 190 / 256) = 17. Even level 255 stops at 199, one
    // short of the hover frame's 200, so the last blend and the frame itself can be told apart.
    auto byte = [&](int q, int p) { return q + floor_div(level * (p - q), 256); };
    return QColor(byte(kFrames[0].red(), kFrames[1].red()),
                  byte(kFrames[0].green(), kFrames[1].green()),
                  byte(kFrames[0].blue(), kFrames[1].blue()));
}

QColor shown(const TKivButton& b) {
    return b.surface().pixelColor(16, 16);
}

void enter(TKivButton& b) {
    // sendEvent runs the handler before it returns, so a test can check the button on the next
    // line without moving the real pointer.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &e);
}
void leave(TKivButton& b) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &e);
}

struct Button : ::testing::Test {
    void SetUp() override {
        button.SetPicture(KivPicture(strip()));
        button.show();
    }
    TKivButton button;
};

TEST(BlendTable, EntriesAreTheShiftedProducts) {
    const BlendTable table;
    const struct {
        // 255 * -255 / 256 rounds down to -255, whose low byte is 1; 5 * -255 / 256 rounds down to
        // -5, which is 251.
        int a, d, low_byte;
    } cases[] = {{255, 255, 254}, {255, -255, 1}, {5, -255, 251},
                 {0, 200, 0},     {0, -255, 0},   {128, -1, 255}};
    for (auto c : cases)
        EXPECT_EQ(table.at(c.a, c.d) & 0xFF, c.low_byte) << c.a << " " << c.d;
    for (int a = 0; a < 256; ++a)
        for (int d = -255; d <= 255; ++d)
            ASSERT_EQ(table.at(a, d) & 0xFF, ((floor_div(a * d, 256) % 256) + 256) % 256)
                << a << " " << d;
}

TEST(BlendTable, BlendMovesTowardTheOtherPicture) {
    const BlendTable table;
    const struct {
        // Rounding down makes the two directions differ: 0 toward 255 at level 10 adds 9, not 10,
        // while 200 toward 100 at level 255 takes off the full 100.
        int normal, hover, level, result;
    } cases[] = {{0, 255, 0, 0},
                 {0, 255, 10, 9},
                 {0, 255, 250, 249},
                 {255, 0, 5, 250},
                 {200, 100, 255, 100}};
    for (auto c : cases) {
        QImage hover(2, 1, QImage::Format_RGB888), normal(2, 1, QImage::Format_RGB888);
        hover.fill(QColor(c.hover, c.hover, c.hover));
        normal.fill(QColor(c.normal, c.normal, c.normal));
        AlphaBlend1(table, hover, normal, c.level);
        // The blend is written into the normal picture. Checking the second pixel shows that it
        // goes on past the first.
        EXPECT_EQ(normal.pixelColor(1, 0), QColor(c.result, c.result, c.result))
            << c.normal << " toward " << c.hover << " at " << c.level;
    }
}

TEST(KivButton, NewControlAndItsPicture) {
    TKivButton fresh;
    EXPECT_EQ(fresh.size(), QSize(105, 105));
    EXPECT_EQ(fresh.MYTextSize(), 18);
    EXPECT_FALSE(fresh.Ani());

    fresh.SetPicture(KivPicture(strip(128)));
    EXPECT_EQ(fresh.size(), QSize(32, 32));
    EXPECT_TRUE(fresh.Ani());

    TKivButton wide;
    wide.SetPicture(KivPicture(strip(130)));
    EXPECT_EQ(wide.size(), QSize(32, 32)); // 130 div 4
}

TEST_F(Button, FadesInOverTwentySixTicksAndOutAgain) {
    enter(button);
    EXPECT_TRUE(button.fadingIn());
    EXPECT_TRUE(button.fadeTimerActive());
    // A tick draws at the current level and then raises it by 10, so tick 1 still shows the plain
    // rest frame and tick 25 shows level 240 and leaves 250.
    for (int tick = 1; tick <= 25; ++tick) {
        button.anishow();
        ASSERT_EQ(shown(button), blended(10 * (tick - 1))) << tick;
        ASSERT_EQ(button.fadeLevel(), 10 * tick);
    }
    button.anishow(); // the 26th: the blend at 250, then frame 1 itself
    EXPECT_EQ(shown(button), kFrames[1]);
    EXPECT_EQ(button.fadeLevel(), 255);
    EXPECT_FALSE(button.fadeTimerActive());
    EXPECT_FALSE(button.fadingIn());

    leave(button);
    for (int tick = 1; tick <= 25; ++tick) {
        button.anishow();
        // The way out starts from 255, not 250, so its levels run 255, 245 and so on down to 15 at
        // tick 25.
        ASSERT_EQ(shown(button), blended(255 - 10 * (tick - 1))) << tick;
    }
    button.anishow();
    EXPECT_EQ(shown(button), kFrames[0]);
    EXPECT_EQ(button.fadeLevel(), 0);
    EXPECT_FALSE(button.fadeTimerActive());
}

TEST_F(Button, LeavingDuringAFadeTurnsBackFromTheLevelReached) {
    enter(button);
    // Eight ticks leave the level at 80. The first tick after leaving draws that same 80, so the
    // picture doesn't jump, and then steps down to 70.
    for (int i = 0; i < 8; ++i)
        button.anishow();
    leave(button);
    EXPECT_TRUE(button.fadingOut());
    button.anishow();
    EXPECT_EQ(shown(button), blended(80));
    EXPECT_EQ(button.fadeLevel(), 70);
}

TEST_F(Button, PressStopsTheFadeAndTheClickSeesTheHoverFrame) {
    enter(button);
    for (int i = 0; i < 5; ++i)
        button.anishow();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.fadeTimerActive());
    // The press takes the level from 50 straight to 255, which is why the later fade out starts
    // from the full hover blend.
    EXPECT_EQ(button.fadeLevel(), 255);
    EXPECT_EQ(shown(button), kFrames[2]);

    QColor seen_by_click;
    int clicks = 0;
    QObject::connect(&button, &TKivButton::clicked, [&] {
        // Read inside the handler, since the hover frame has to be drawn before the click is
        // signalled.
        seen_by_click = shown(button);
        ++clicks;
    });
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen_by_click, kFrames[1]);

    leave(button); // fades out from 255
    button.anishow();
    EXPECT_EQ(shown(button), blended(255));
    EXPECT_EQ(button.fadeLevel(), 245);

    // Released outside: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is 32 points wide, so x = 60 lies outside it.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Button, WithoutTheFadeFramesChangeAtOnce) {
    // Setting a picture turns the fade on, so it can be switched off only after SetUp has run.
    button.Setani(false);
    int entered = 0;
    button.SetOnMouseEnter([&](TKivButton* sender) {
        EXPECT_EQ(sender, &button);
        ++entered;
    });
    enter(button);
    EXPECT_EQ(shown(button), kFrames[1]);
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(button.fadeTimerActive());

    // A repaint the window system asks for shows the rest picture.
    button.grab(); // shows what the pointer event drew
    EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), kFrames[0]);

    enter(button);
    button.SetText(QStringLiteral("W")); // redrawn at once: frame 0 with the text
    EXPECT_EQ(button.surface().pixelColor(1, 1), kFrames[0]);
    // The rest frame has no black in it, so a black pixel can only come from the text.
    bool text_drawn = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            text_drawn |= button.surface().pixelColor(x, y) == Qt::black;
    EXPECT_TRUE(text_drawn);

    leave(button);
    EXPECT_EQ(button.surface().pixelColor(1, 1), kFrames[0]);
}

TEST_F(Button, DisabledShowsFrameThreeAndIgnoresThePointer) {
    button.setEnabled(false);
    button.Paint();
    EXPECT_EQ(shown(button), kFrames[3]);
    enter(button);
    EXPECT_EQ(shown(button), kFrames[3]);
    EXPECT_FALSE(button.fadeTimerActive());
}

TEST(KivButton, CanvasIsTheStripBitmap) {
    TKivButton empty;
    empty.resize(20, 10);
    // The canvas takes the control's size at the time of the call, so the resize has to come
    // first.
    QImage* canvas = empty.GetCanvas(); // a blank bitmap of the control's size
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->size(), QSize(20, 10));
    EXPECT_TRUE(empty.Picture().isBitmap());

    TKivButton with_strip;
    with_strip.SetPicture(KivPicture(strip()));
    // The canvas is the button's own strip, not a copy: filling it changes what the next Paint
    // shows.
    with_strip.GetCanvas()->fill(Qt::white);
    with_strip.show();
    with_strip.Paint();
    EXPECT_EQ(shown(with_strip), QColor(Qt::white));

    QPicture drawing;
    // The temporary painter ends with this statement, which completes the recording before it is
    // handed over.
    QPainter(&drawing).drawRect(0, 0, 64, 16);
    TKivButton vector;
    vector.SetPicture(KivPicture(drawing));
    try {
        vector.GetCanvas();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
    }
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the button, so counting doesn't stop it from
        // painting.
        return false;
    }
};

TEST(KivButton, AnIdleButtonIsNotRepaintedAgainAndAgain) {
    // A window with a button at rest, exposed once and then left alone.
    QWidget window;
    window.resize(100, 60);
    // Declared after its parent, the button is destroyed first, so the window never tries to
    // delete an object on the stack.
    TKivButton button(&window);
    button.SetPicture(KivPicture(strip()));
    button.move(60, 20); // away from where the pointer may stand
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100); // the first paints after showing
    PaintCounter counter;
    button.installEventFilter(&counter);
    QTest::qWait(1000);
    // A paint that asked for another would run up far more than two in a second; the small
    // allowance is for stray repaints from the window system.
    EXPECT_LE(counter.paints, 2);

    // A change of its picture is shown by one paint, not an endless chain.
    counter.paints = 0;
    button.SetText(QStringLiteral("x"));
    QTest::qWait(500);
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
}

} // namespace
