// TKivButton: a push button drawn from a horizontal strip of four equal frames
// (normal, hover, pressed, disabled), with an optional line of text over the
// picture and an optional cross-fade between the normal and the hover frame
// while the pointer enters and leaves. It knows nothing of the player.
//
// Like a windowless control it draws at the moment of each pointer event, not
// only when asked to repaint: the handlers draw on `surface()` and the widget
// shows it. A repaint asked for by the window system shows the rest picture
// (frame 0, or 3 when disabled), even under the pointer.
#pragma once

#include "blend_table.h"
#include "kiv_picture.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace kelvari::controls {

class TKivButton : public QWidget {
    Q_OBJECT

public:
    using Event = std::function<void(TKivButton* sender)>;

    explicit TKivButton(QWidget* owner = nullptr);

    const KivPicture& Picture() const { return FPicture; }
    void SetPicture(const KivPicture& value);
    // The same strip drawn at twice its size, shown instead on screens with
    // two device pixels a point so that the button stays sharp there. Drawing
    // into the picture (GetCanvas) sets it aside.
    void SetPicture2x(const QImage& strip);
    // The same from a file, read only when a screen first needs it: most
    // screens never do, and the four strips would take 200 KB.
    void SetPicture2x(const QString& file);
    // How many device pixels a point the button draws at now: 2 with a
    // sharper strip on such a screen, else 1.
    int drawingScale() const;
    bool Ani() const { return FAni; }
    void Setani(bool value) { FAni = value; }
    const QString& MYText() const { return FMYText; }
    void SetText(const QString& value);
    std::uint32_t MYTextColor() const { return FMYTextColor; } // red in the low byte
    void SetTextColor(std::uint32_t value);
    int MYTextSize() const { return FMYTextSize; }
    void SetTextSize(int value);
    int MYTextLeft_Space() const { return FMYTextLeft_Space; }
    void SetTextLeft_Space(int value);
    int MYTextTop_Space() const { return FMYTextTop_Space; }
    void SetTextTop_Space(int value);
    void SetOnMouseEnter(Event handler) { FOnMouseEnter = std::move(handler); }
    void SetOnMouseLeave(Event handler) { FOnMouseLeave = std::move(handler); }

    // The strip bitmap itself, to draw into; an empty picture first becomes a
    // blank bitmap of the control's size. Throws std::runtime_error when the
    // picture is not a bitmap.
    QImage* GetCanvas();

    // Rest picture: frame 0, or 3 when disabled, then the text.
    void Paint();
    // One tick of the fade (the fade timer calls it every 10 ms).
    void anishow();

    // What the control shows now, and its fade state.
    const QImage& surface() const { return surface_; }
    int fadeLevel() const { return FCount; }
    bool fadingIn() const { return Fenter; }
    bool fadingOut() const { return Fleave; }
    bool fadeTimerActive() const { return MYTIME.isActive(); }

signals:
    void clicked();
    void mouseDown(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;        // CMMouseEnter
    void leaveEvent(QEvent* event) override;             // CMMouseLeave
    void mousePressEvent(QMouseEvent* event) override;   // WMLButtonDown
    void mouseReleaseEvent(QMouseEvent* event) override; // WMLButtonUp
    // From the keyboard: Tab reaches the button, which shows it has the
    // focus; Space and Enter press it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pointerCrossed(bool entering);
    void drawFrame(int k);
    void drawImage(const QImage& image);
    // The picture on `surface_` changed: show it at the next paint.
    void pictureChanged();
    void writeText();
    // Frame `k` of the strip in use, at the drawing scale.
    void copyFromStrip(int k, QImage& into) const;
    // The strip in use: the sharper one at scale 2.
    const QImage& strip() const;
    // surface_ at the control's size and the drawing scale.
    void fitSurface();

    KivPicture FPicture;
    mutable QImage FPicture2x;                 // the strip at twice the size, or none
    mutable QString picture2x_file_;           // where to read it from, not read yet
    QImage Fbmp1{0, 0, QImage::Format_RGB888}; // fade work image
    QImage Fbmp2{0, 0, QImage::Format_RGB888}; // fade source (hover frame)
    QTimer MYTIME;
    bool FAni = false;
    int FCount = 0;
    bool Fenter = false;
    bool Fleave = false;
    QString FMYText;
    std::uint32_t FMYTextColor = 0;
    int FMYTextSize = 18;
    int FMYTextLeft_Space = 0;
    int FMYTextTop_Space = 0;
    Event FOnMouseEnter;
    Event FOnMouseLeave;

    QImage surface_;                 // what the control shows
    bool drawn_since_paint_ = false; // a handler drew: the next paint shows it as it is
    bool painting_ = false;          // inside paintEvent
};

} // namespace kelvari::controls
