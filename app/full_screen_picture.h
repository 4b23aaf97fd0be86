// The picture alone on a whole screen: a window of its own over the player's
// window, black around the scaled frame. The mouse pointer hides after two
// seconds without a movement over it and comes back at the next movement.
// What a key, a click or the wheel does there is the main window's to say.
#pragma once

#include "visual_surface.h"

#include <QTimer>

namespace kelvari::app {

class FullScreenPicture : public VisualSurface {
public:
    // How long the pointer stays after it last moved.
    static constexpr int kPointerMs = 2000;

    // A window of its own, kept above `owner`'s.
    explicit FullScreenPicture(QWidget* owner);
    // Whether the pointer shows over it now.
    bool pointerShown() const { return cursor().shape() != Qt::BlankCursor; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showPointer();

    QTimer pointer_timer_;
};

} // namespace kelvari::app
