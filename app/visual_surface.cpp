#include "visual_surface.h"

#include <QPainter>
#include <QRegion>

namespace kelvari::app {

VisualSurface::VisualSurface(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole surface, so nothing beneath it (the
    // panel's black) needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    note_timer_.setSingleShot(true);
    connect(&note_timer_, &QTimer::timeout, this, [this] {
        note_.clear();
        update(noteBand());
    });
}

void VisualSurface::showNote(const QString& text, int ms) {
    note_ = text;
    note_timer_.start(ms);
    update(noteBand());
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
    if (note_.isEmpty()) return;
    // A dark box with the text, centred near the top.
    const QFontMetrics metrics = painter.fontMetrics();
    QRect box(0, 0, metrics.horizontalAdvance(note_) + 28, metrics.height() + 14);
    box.moveCenter(QPoint(width() / 2, noteBand().center().y()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, note_);
}

} // namespace kelvari::app
