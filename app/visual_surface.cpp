#include "visual_surface.h"

#include <QPainter>
#include <QRegion>

namespace kelvari::app {

VisualSurface::VisualSurface(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole surface, so nothing beneath it (the
    // panel's black) needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisualSurface::present(const QImage* frame, const std::vector<char>& black) {
    // A trail fades out long before it reaches the edges, so most rows of a
    // frame are black as they were: only the runs of rows lit now or before
    // are repainted and sent to the display.
    QRegion changed;
    const bool same = frame == frame_ && black_.size() == black.size();
    if (!same) changed = rect();
    const auto lit = [&](std::size_t r) { return !black[r] || !black_[r]; };
    for (std::size_t r = 0; same && r < black.size();) {
        if (!lit(r)) {
            ++r;
            continue;
        }
        const std::size_t from = r;
        while (r < black.size() && lit(r))
            ++r;
        changed += QRect(0, int(from), width(), int(r - from));
    }
    frame_ = frame;
    black_ = black;
    update(changed & uncovered());
}

QRegion VisualSurface::uncovered() const {
    // Widgets stacked above the surface (later children of it or of one of
    // its parents) hide part of it: the progress bar lies over the panel's
    // last row. Leaving that part out of the update keeps them from being
    // repainted thirty times a second as well.
    QRegion region = rect();
    for (const QWidget* w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        bool above = false;
        for (const QObject* child : parent->children()) {
            if (child == w) {
                above = true;
                continue;
            }
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (above && sibling && sibling->isVisible() && !sibling->isWindow())
                region -= QRect(mapFrom(parent, sibling->pos()), sibling->size());
        }
    }
    return region;
}

void VisualSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (frame_)
        painter.drawImage(0, 0, *frame_);
    else
        painter.fillRect(rect(), Qt::black);
}

} // namespace kelvari::app
