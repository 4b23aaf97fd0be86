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

private:
    void pointerCrossed(bool entering);
    void drawFrame(int k);
    void drawImage(const QImage& image);
    // The picture on `surface_` changed: show it at the next paint.
    void pictureChanged();
    void writeText();
    void copyFromStrip(int left, QImage& into) const;

    KivPicture FPicture;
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
    BlendTable Table;

    QImage surface_;                 // what the control shows
    bool drawn_since_paint_ = false; // a handler drew: the next paint shows it as it is
    bool painting_ = false;          // inside paintEvent
};

} // namespace kelvari::controls
