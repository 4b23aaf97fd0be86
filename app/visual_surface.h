// The visualisation's drawing surface inside the black panel: it shows the
// frame it was last given, also when the window is uncovered, and nothing
// (the panel's black) before the first one.
#pragma once

#include <QImage>
#include <QWidget>

namespace kelvari::app {

class VisualSurface : public QWidget {
public:
    explicit VisualSurface(QWidget* parent) : QWidget(parent) {}
    void present(const QImage& frame);
    const QImage& lastFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

} // namespace kelvari::app
