// The visualisation's drawing surface: inside the black panel, or alone on a
// whole screen. It shows the frame buffer it was last given, also when the
// window is uncovered, and nothing (black) before the first frame. It keeps a
// pointer to the buffer's picture, never a copy of it: the one copy a frame
// costs is the paint into the window. On a surface larger than the frame the
// frame is scaled to the largest square that fits, centred, black around it,
// each of its pixels a sharp block (as on a screen of two device pixels a
// point): the scenes draw lines and stars one pixel wide, which smoothing
// would smear and dim.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace kelvari::app {

class SharedFrame;
class WaylandPanel;

class VisualSurface : public QWidget {
public:
    explicit VisualSurface(QWidget* parent, Qt::WindowFlags flags = {});
    // Shows `frame` (which must outlive this surface) at the next paint.
    // `black` tells for each row of the frame whether it is all black: rows
    // black now and at the last present are left as they are.
    void present(const QImage* frame, const std::vector<char>& black);
    // What was presented before is forgotten: the next present repaints all
    // of the surface (it showed other things, or nothing, meanwhile).
    void forget();
    const QImage* lastFrame() const { return frame_; }
    // Frames presented from `shared` (nullptr: none) go straight onto the
    // window wherever they show at their own size with nothing over them.
    void shareFrame(SharedFrame* shared) { shared_ = shared; }
    // On Wayland, frames presented go onto `panel`'s surface (nullptr:
    // none) wherever they show whole, at their own size, with nothing over
    // them.
    void showOnPanel(WaylandPanel* panel);
    // Whether the compositor has not yet taken the last frame put on the
    // panel's surface: the next one waits.
    bool panelBusy() const;
    // Where the frame shows: the largest centred square.
    QRect frameRect() const;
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The band at the top of the frame where a note shows.
    QRect noteBand() const;
    // The surface's rows that show the frame's rows from..to-1, with the
    // row either side that a scaled block may touch.
    QRect rowsShown(int from, int to) const;
    // Puts `region` of the frame straight onto the window; false when it
    // has to be painted the ordinary way.
    bool putDirectly(const QRegion& region);
    // Puts the frame onto the panel's surface, of which `region` changed;
    // false when it has to be painted the ordinary way.
    bool putOnPanel(const QRegion& region);
    // From now on the frame is painted the ordinary way: what the panel's
    // surface showed is painted first, then the surface is taken off.
    void leavePanel();
    // Watches the window the surface is in for the server's requests to
    // show parts of it again.
    void watchWindow();

    const QImage* frame_ = nullptr;
    SharedFrame* shared_ = nullptr;
    WaylandPanel* panel_ = nullptr;
    std::vector<char> black_; // of the frame last presented
    QString note_;
    QTimer note_timer_;
    QPointer<QWindow> watched_;
};

} // namespace kelvari::app
