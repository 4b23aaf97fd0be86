// The visualisation's drawing surface inside the black panel. It shows the
// frame buffer it was last given, also when the window is uncovered, and
// nothing (the panel's black) before the first frame. It keeps a pointer to
// the buffer's picture, never a copy of it: the one copy a frame costs is the
// paint into the window.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

namespace kelvari::app {

class VisualSurface : public QWidget {
public:
    explicit VisualSurface(QWidget* parent);
    // Shows `frame` (which must outlive this surface) at the next paint.
    // `black` tells for each row of the frame whether it is all black: rows
    // black now and at the last present are left as they are.
    void present(const QImage* frame, const std::vector<char>& black);
    const QImage* lastFrame() const { return frame_; }
    // The part of the surface that no other widget covers.
    QRegion uncovered() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* frame_ = nullptr;
    std::vector<char> black_; // of the frame last presented
};

} // namespace kelvari::app
