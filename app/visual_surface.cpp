#include "visual_surface.h"

#include "shared_frame.h"
#include "wayland_panel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <algorithm>

namespace kelvari::app {

VisualSurface::VisualSurface(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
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
    // The note is drawn over the frame the ordinary way.
    leavePanel();
    note_timer_.start(ms);
    update(noteBand());
}

QRect VisualSurface::frameRect() const {
    const int side = std::min(width(), height());
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

QRect VisualSurface::noteBand() const {
    const QRect frame = frameRect();
    return QRect(frame.left(), frame.top(), frame.width(), 64);
}

QRect VisualSurface::rowsShown(int from, int to) const {
    const QRect frame = frameRect();
    const int rows = frame_ ? frame_->height() : frame.height();
    if (rows <= 0 || frame.height() == rows)
        return QRect(frame.left(), frame.top() + from, frame.width(), to - from);
    const int top = frame.top() + from * frame.height() / rows - 1;
    const int bottom = frame.top() + (to * frame.height() + rows - 1) / rows + 1;
    return QRect(frame.left(), top, frame.width(), bottom - top) & frame;
}

void VisualSurface::forget() {
    frame_ = nullptr;
    black_.clear();
}

void VisualSurface::present(const QImage* frame, const std::vector<char>& black) {
    // A trail fades out long before it reaches the edges, so most rows of a
    // frame are black as they were: only the runs of rows lit now or before
    // are repainted and sent to the display.
    QRegion changed;
    const bool same = frame == frame_ && black_.size() == black.size();
    if (!same) changed = rect();
    frame_ = frame;
    const auto lit = [&](std::size_t r) { return !black[r] || !black_[r]; };
    for (std::size_t r = 0; same && r < black.size();) {
        if (!lit(r)) {
            ++r;
            continue;
        }
        const std::size_t from = r;
        while (r < black.size() && lit(r))
            ++r;
        changed += rowsShown(int(from), int(r));
    }
    black_ = black;
    watchWindow();
    const QRegion dirty = changed & uncovered();
    if (putOnPanel(dirty) || putDirectly(dirty)) return;
    update(dirty);
}

void VisualSurface::showOnPanel(WaylandPanel* panel) {
    if (panel_ && panel != panel_) leavePanel();
    panel_ = panel;
}

bool VisualSurface::panelBusy() const {
    return panel_ && panel_->busy();
}

bool VisualSurface::putOnPanel(const QRegion& region) {
    if (!panel_) return false;
    // A note over the picture, a screen of more than one device pixel a
    // point, a scaled frame or one that something lies over other than at
    // an edge: painted the ordinary way.
    QWindow* top = window()->windowHandle();
    const QRect frame = frameRect();
    const QRegion open = uncovered() & frame;
    const QRect part = open.boundingRect();
    if (!frame_ || !note_.isEmpty() || !top || !top->isExposed() || !isVisible() ||
        devicePixelRatioF() != 1.0 || frame.size() != frame_->size() || part.isEmpty() ||
        QRegion(part) != open) {
        leavePanel();
        return false;
    }
    // The window's surface holds its decorations (drawn by Qt on a
    // compositor that draws none) around what Qt calls the window.
    const QMargins margins = top->frameMargins();
    const QPoint at = mapTo(window(), part.topLeft()) + QPoint(margins.left(), margins.top());
    const QRect from = part.translated(-frame.topLeft());
    switch (panel_->show(top, *frame_, from, at, region.translated(-frame.topLeft()))) {
    case WaylandPanel::Shown::No:
        leavePanel();
        return false;
    case WaylandPanel::Shown::ParentCommit:
        // A pixel beneath the surface painted: Qt commits the window's surface.
        update(QRect(part.topLeft(), QSize(1, 1)));
        break;
    case WaylandPanel::Shown::Yes:
        break;
    }
    return true;
}

void VisualSurface::leavePanel() {
    if (!panel_ || !panel_->shown()) return;
    // Beneath the surface lies whatever was painted when it came: the frame
    // of now is painted there before the surface goes.
    if (const QWindow* top = window()->windowHandle(); top && top->isExposed())
        repaint(uncovered());
    panel_->hide();
}

bool VisualSurface::putDirectly(const QRegion& region) {
    // A note over the picture, a screen of more than one device pixel a
    // point or a surface not on screen: painted the ordinary way.
    const QWindow* top = window()->windowHandle();
    const QRect frame = frameRect();
    if (region.isEmpty() || !shared_ || !frame_ || !note_.isEmpty() || !top || !top->isExposed() ||
        !isVisible() || devicePixelRatioF() != 1.0 || !shared_->holds(*frame_) ||
        frame.width() < frame_->width() || shared_->busy())
        return false;
    const auto id = std::uintptr_t(top->winId());
    if (!shared_->suits(id)) return false;
    const QPoint in_window = mapTo(window(), QPoint(0, 0));
    const bool scaled = frame.size() != frame_->size();
    for (const QRect& r : region.intersected(frame)) {
        const QRect from = r.translated(-frame.topLeft());
        if (!scaled)
            shared_->put(id, from, r.topLeft() + in_window);
        else if (!shared_->putScaled(id, *frame_, from, frame.width(), frame.topLeft() + in_window))
            return false;
    }
    shared_->send();
    // Around the frame (the black of a full screen) Qt paints.
    const QRegion around = region.subtracted(frame);
    if (!around.isEmpty()) update(around);
    return true;
}

void VisualSurface::watchWindow() {
    QWindow* top = window()->windowHandle();
    if (top == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = top;
    if (top) top->installEventFilter(this);
}

bool VisualSurface::eventFilter(QObject* watched, QEvent* event) {
    // Frames put straight from shared memory never reach Qt's copy of the
    // window, which still holds the last frame painted the ordinary way
    // (the first, or one under a note). When a menu or another window over
    // the picture goes, or the window is shown again, the server asks for
    // the part uncovered and Qt sends that copy: marked for painting first,
    // the part is painted from the frame of now before it is sent.
    if (watched == watched_ && event->type() == QEvent::Expose) {
        if (frame_) update(uncovered());
        // A window hidden loses its surface on Wayland, and the picture's
        // surface on it with it.
        if (panel_ && !watched_->isExposed()) panel_->drop();
    }
    return QWidget::eventFilter(watched, event);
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

void VisualSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect frame = frameRect();
    // Around the frame, black.
    for (const QRect& r : (event->region() - frame))
        painter.fillRect(r, Qt::black);
    if (!frame_) {
        painter.fillRect(frame, Qt::black);
    } else if (frame.size() == frame_->size() / frame_->devicePixelRatio()) {
        // One band of rows at a time, each clipped to a plain rectangle: the
        // copy is then a straight blit, where the repaint's whole region as
        // the clip sends it through span filling handed out to threads.
        for (const QRect& r : (event->region() & frame)) {
            painter.setClipRect(r);
            painter.drawImage(frame.topLeft(), *frame_);
        }
        painter.setClipping(false);
    } else {
        // Scaled one rectangle of the repaint at a time: a plain rectangle
        // to clip to keeps the scaling on its fast path.
        for (const QRect& r : (event->region() & frame)) {
            painter.setClipRect(r);
            painter.drawImage(frame, *frame_);
        }
        painter.setClipping(false);
    }
    if (note_.isEmpty()) return;
    // A dark box with the text, centred near the top.
    const QFontMetrics metrics = painter.fontMetrics();
    QRect box(0, 0, metrics.horizontalAdvance(note_) + 28, metrics.height() + 14);
    box.moveCenter(noteBand().center());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, 8, 8);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, note_);
}

} // namespace kelvari::app
