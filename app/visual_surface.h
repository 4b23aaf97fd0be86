// The visualisation's drawing surface inside the black panel. It shows the
// frame buffer it was last given, also when the window is uncovered, and
// nothing (the panel's black) before the first frame. It keeps a pointer to
// the buffer's picture, never a copy of it: the one copy a frame costs is the
// paint into the window.
#pragma once

#include <QImage>
#include <QTimer>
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
    // Shows `text` over the picture for `ms` milliseconds (the volume, after
    // it changed): drawn over whichever frame shows, never into it, so the
    // pictures and their fade never keep it.
    void showNote(const QString& text, int ms);
    // What shows over the picture now; empty for nothing.
    const QString& note() const { return note_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The band at the top where a note shows.
    QRect noteBand() const { return QRect(0, 0, width(), 64); }

    const QImage* frame_ = nullptr;
    std::vector<char> black_; // of the frame last presented
    QString note_;
    QTimer note_timer_;
};

} // namespace kelvari::app
