/*
 * Shows a button as one of four frames cut from a picture strip (rest, hover, pressed, disabled)
 * with a text on top, and fades between rest and hover. Drawing goes into the off-screen surface_
 * and asks for an update; paintEvent then copies it to the widget. pointerCrossed sets the fade's
 * direction and starts the timer, and anishow moves the level FCount until it reaches an end. A
 * press or release stops the fade and draws its own frame.
 */
#include "kiv_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kelvari::controls {

TKivButton::TKivButton(QWidget* owner) : QWidget(owner) {
    resize(105, 105);
    MYTIME.setInterval(10);
    MYTIME.setTimerType(Qt::PreciseTimer);
    connect(&MYTIME, &QTimer::timeout, this, &TKivButton::anishow);
    setAttribute(Qt::WA_Hover, false);
    // Reached with Tab, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TKivButton::SetPicture2x(const QImage& strip) {
    FPicture2x = strip.convertToFormat(QImage::Format_RGB888);
    picture2x_file_.clear();
    Paint();
}

void TKivButton::SetPicture2x(const QString& file) {
    FPicture2x = QImage();
    picture2x_file_ = file;
    Paint();
}

// A strip given by file name is loaded at the first call with a ratio of 1.5 or more. The name is
// dropped even when the load fails; the image is then null and the scale stays 1.
int TKivButton::drawingScale() const {
    if (devicePixelRatioF() < 1.5) return 1;
    if (!picture2x_file_.isEmpty()) {
        FPicture2x = QImage(picture2x_file_).convertToFormat(QImage::Format_RGB888);
        picture2x_file_.clear();
    }
    // A 420 x 105 strip needs an 840 x 210 companion; otherwise the ordinary strip is drawn.
    const bool sharp = FPicture.isBitmap() && !FPicture2x.isNull() &&
                       FPicture2x.width() == 2 * FPicture.width() &&
                       FPicture2x.height() == 2 * FPicture.height();
    return sharp ? 2 : 1;
}

const QImage& TKivButton::strip() const {
    return drawingScale() == 2 ? FPicture2x : FPicture.bitmap();
}

// Keeps surface_ at the widget's size times the scale. Old pixels are carried over and new area
// starts transparent.
void TKivButton::fitSurface() {
    const int scale = drawingScale();
    if (surface_.size() == size() * scale && int(surface_.devicePixelRatio()) == scale) return;
    QImage grown(size() * scale, QImage::Format_ARGB32_Premultiplied);
    grown.setDevicePixelRatio(scale);
    grown.fill(Qt::transparent);
    QPainter(&grown).drawImage(0, 0, surface_);
    surface_ = grown;
}

void TKivButton::SetPicture(const KivPicture& value) {
    FPicture = value;
    // copyFromStrip and AlphaBlend1 count three bytes a pixel, so the strip must have this format.
    if (FPicture.isBitmap())
        FPicture.bitmap() = FPicture.bitmap().convertToFormat(QImage::Format_RGB888);
    if (FPicture.width() > 0 && FPicture.height() > 0) {
        resize(FPicture.width() / 4, FPicture.height());
        FAni = true;
    }
}

void TKivButton::SetText(const QString& value) {
    FMYText = value;
    Paint();
}
void TKivButton::SetTextColor(std::uint32_t value) {
    FMYTextColor = value;
    Paint();
}
void TKivButton::SetTextSize(int value) {
    FMYTextSize = value;
    Paint();
}
void TKivButton::SetTextLeft_Space(int value) {
    FMYTextLeft_Space = value;
    Paint();
}
void TKivButton::SetTextTop_Space(int value) {
    FMYTextTop_Space = value;
    Paint();
}

// The pointer refers to the button's own strip. Nothing is redrawn here: what the caller paints
// shows when a frame is next drawn.
QImage* TKivButton::GetCanvas() {
    if (FPicture.isEmpty() && !FPicture.isBitmap()) {
        QImage blank(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB888);
        blank.fill(Qt::white);
        FPicture = KivPicture(blank);
    }
    if (!FPicture.isBitmap())
        throw std::runtime_error("Can only modify an image if it contains a bitmap");
    FPicture2x = QImage(); // what is drawn there must show
    picture2x_file_.clear();
    return &FPicture.bitmap();
}

void TKivButton::resizeEvent(QResizeEvent*) {
    fitSurface();
}

void TKivButton::pictureChanged() {
    // While a paint event redraws the rest picture it shows it too; asking for
    // another paint from there would make every paint schedule the next.
    if (painting_) return;
    // Tells paintEvent that surface_ already holds what to show, so it does not go back to the
    // rest picture.
    drawn_since_paint_ = true;
    update();
}

void TKivButton::drawImage(const QImage& image) {
    fitSurface();
    QPainter(&surface_).drawImage(0, 0, image);
    pictureChanged();
}

void TKivButton::drawFrame(int k) {
    if (!FPicture.isBitmap() || FPicture.isEmpty()) return;
    const QImage& from = strip();
    const int w = from.width() / 4;
    if (w <= 0) return;
    QImage frame = from.copy(k * w, 0, w, from.height());
    // At scale 2 a strip 840 wide gives frames of 210 pixels; the ratio makes each cover 105
    // points, as a frame of the ordinary strip does.
    frame.setDevicePixelRatio(drawingScale());
    drawImage(frame);
}

void TKivButton::writeText() {
    if (FMYText.isEmpty()) return;
    QPainter p(&surface_);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(std::max(FMYTextSize, 1));
    p.setFont(font);
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    p.setPen(QColor(int(FMYTextColor & 0xFF), int((FMYTextColor >> 8) & 0xFF),
                    int((FMYTextColor >> 16) & 0xFF)));
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(FMYText);
    const int th = metrics.height();
    const int x = width() / 2 - tw / 2 + FMYTextLeft_Space;
    const int y = height() / 2 - th / 2 + FMYTextTop_Space;
    p.drawText(x, y + metrics.ascent(), FMYText);
    pictureChanged();
}

void TKivButton::Paint() {
    if (!isVisible()) return;
    fitSurface();
    surface_.fill(Qt::transparent); // the parent's background shows around the picture
    drawFrame(isEnabled() ? 0 : 3);
    writeText();
    pictureChanged();
}

void TKivButton::paintEvent(QPaintEvent*) {
    // Asked by the window system rather than by one of our own handlers: the
    // rest picture, whatever the pointer is doing. A paint draws and asks for
    // nothing more.
    if (!drawn_since_paint_) {
        painting_ = true;
        Paint();
        painting_ = false;
    }
    // The flag covers one paint only. A further paint with no drawing in between, such as after a
    // focus change, returns to the rest picture.
    drawn_since_paint_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
    if (hasFocus()) {
        // The focus rings the round button in the desktop's highlight colour.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void TKivButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key clicks once; its repeats are consumed here and do not reach the base class.
        if (!event->isAutoRepeat()) emit clicked();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TKivButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TKivButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TKivButton::pointerCrossed(bool entering) {
    if (FAni && isEnabled()) {
        // The fade draws the picture, starting from the level reached.
        Fenter = entering;
        Fleave = !entering;
        MYTIME.start();
    } else if (isEnabled()) {
        drawFrame(entering ? 1 : 0);
    }
    writeText();
    const Event& handler = entering ? FOnMouseEnter : FOnMouseLeave;
    if (handler) handler(this);
}

void TKivButton::enterEvent(QEnterEvent* event) {
    pointerCrossed(true);
    QWidget::enterEvent(event);
}

void TKivButton::leaveEvent(QEvent* event) {
    pointerCrossed(false);
    QWidget::leaveEvent(event);
}

void TKivButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    MYTIME.stop();
    Fenter = false;
    Fleave = false;
    // Counts as fully hovered, so that leaving after the click fades down from 255, wherever the
    // press cut the fade short.
    FCount = 255;
    drawFrame(2);
    writeText();
    emit mouseDown(event);
}

void TKivButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    MYTIME.stop();
    Fenter = false;
    Fleave = false;
    drawFrame(1);
    writeText();
    // The click handler sees the hover frame already drawn.
    if (rect().contains(event->position().toPoint())) emit clicked();
    // Follows clicked, and is also sent for a release outside the button, which is no click.
    emit mouseUp(event);
}

// Copies frame k, taking the target's width as the frame width; whatever the strip does not cover
// stays black. With a strip 420 wide and a target 500 wide, frame 1 has -80 columns left, so
// nothing is copied.
void TKivButton::copyFromStrip(int k, QImage& into) const {
    into.fill(0);
    if (!FPicture.isBitmap()) return;
    const QImage& from = strip();
    const int left = k * into.width();
    const int columns = std::min(into.width(), from.width() - left);
    const int rows = std::min(into.height(), from.height());
    for (int y = 0; y < rows && columns > 0; ++y)
        std::memcpy(into.scanLine(y), from.constScanLine(y) + std::size_t(left) * 3,
                    std::size_t(columns) * 3);
}

// One step of the fade. The rest frame is copied afresh and blended toward the hover frame, so
// rounding does not add up from tick to tick. Entering from level 0 draws 0, 10 and so on to 250
// in 26 ticks; the last one takes FCount to 260 and ends the fade in the same call.
void TKivButton::anishow() {
    // The work images are only reallocated when the control's size (or the
    // screen's pixels a point) changes.
    const int scale = drawingScale();
    const QSize pixels = size() * scale;
    if (Fbmp1.size() != pixels) Fbmp1 = QImage(pixels, QImage::Format_RGB888);
    if (Fbmp2.size() != pixels) Fbmp2 = QImage(pixels, QImage::Format_RGB888);
    Fbmp1.setDevicePixelRatio(scale);
    copyFromStrip(0, Fbmp1);
    copyFromStrip(1, Fbmp2);
    if (Fenter || Fleave) {
        AlphaBlend1(SharedBlendTable(), Fbmp2, Fbmp1, std::clamp(FCount, 0, 255));
        drawImage(Fbmp1);
        writeText();
        FCount += Fenter ? 10 : -10;
    }
    // The blend stops short of the full hover frame, so the end of the fade draws the exact frame
    // and puts FCount back in range for the next one.
    if (FCount < 0 || FCount > 255) {
        if (Fenter) {
            FCount = 255;
            drawFrame(1);
        } else {
            FCount = 0;
            drawFrame(0);
        }
        writeText();
        MYTIME.stop();
        Fenter = false;
        Fleave = false;
    }
}

} // namespace kelvari::controls
