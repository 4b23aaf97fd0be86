// The picture on a surface of its own on Wayland: a sub-surface of the
// window's, above the panel, so that a frame reaches the compositor without
// being painted into the window's backing store and sent whole. Each frame's
// changed rows are copied once into a buffer in memory shared with the
// compositor, and only those rows are marked damaged. The compositor says
// through the frame callback when it has taken a frame; until then nothing
// new is drawn, so a window nobody sees costs nothing.
//
// The sub-surface takes no input: clicks, the wheel and drops reach the
// panel beneath it as before. Only on Wayland, with a compositor that makes
// sub-surfaces and shared memory; everything here runs on the window's
// thread, on an event queue of its own, never Qt's.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <memory>

class QWindow;
struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

namespace kelvari::app {

// Gives a Wayland object back (destroys its proxy, and where the protocol
// has a request for it, the object).
struct WaylandDestroy {
    void operator()(wl_buffer* p) const;
    void operator()(wl_callback* p) const;
    void operator()(wl_compositor* p) const;
    void operator()(wl_display* wrapper) const;
    void operator()(wl_event_queue* p) const;
    void operator()(wl_registry* p) const;
    void operator()(wl_shm* p) const;
    void operator()(wl_subcompositor* p) const;
    void operator()(wl_subsurface* p) const;
    void operator()(wl_surface* p) const;
};
template <typename T> using WaylandPtr = std::unique_ptr<T, WaylandDestroy>;

class WaylandPanel {
public:
    // The picture's surface, or nullptr when the display is not Wayland or
    // the compositor makes no sub-surfaces.
    static std::unique_ptr<WaylandPanel> create();
    ~WaylandPanel();
    WaylandPanel(const WaylandPanel&) = delete;
    WaylandPanel& operator=(const WaylandPanel&) = delete;

    // Whether the compositor has not yet taken the last frame shown.
    bool busy();
    // Whether a frame shows on the sub-surface now.
    bool shown() const { return mapped_; }

    enum class Shown {
        No,          // it could not be shown; the ordinary way shows it
        Yes,         // it shows
        ParentCommit // it shows once the window's surface is next committed
    };
    // Shows `part` of `frame` (frame pixels) with its top left at `at` of
    // `window`'s surface; `changed` (frame pixels) is what differs from the
    // frame shown before.
    Shown show(QWindow* window, const QImage& frame, const QRect& part, const QPoint& at,
               const QRegion& changed);
    // Takes the picture off the sub-surface: what lies beneath shows.
    void hide();
    // The window's surface went (the window was hidden): the sub-surface
    // goes with it, and the next show makes a new one.
    void drop();

    struct Buffer; // one of the shared memory buffers frames are copied to

private:
    WaylandPanel() = default;
    // Makes the sub-surface on `window`'s surface, unless it is there.
    bool attachTo(QWindow* window, wl_surface* parent);
    // A buffer of `size` the compositor holds no more, or nullptr.
    Buffer* freeBuffer(QSize size);
    void frameTaken();

    wl_display* display_ = nullptr; // Qt's connection
    // Declared first so that it goes last: every object below is on it.
    WaylandPtr<wl_event_queue> queue_;
    WaylandPtr<wl_display> wrapper_; // the display, its events on queue_
    WaylandPtr<wl_registry> registry_;
    WaylandPtr<wl_compositor> compositor_;
    std::uint32_t compositor_version_ = 0;
    WaylandPtr<wl_subcompositor> subcompositor_;
    WaylandPtr<wl_shm> shm_;
    std::unique_ptr<Buffer> buffers_[3];
    WaylandPtr<wl_surface> surface_;
    WaylandPtr<wl_subsurface> subsurface_;
    WaylandPtr<wl_callback> callback_; // of the last frame, until the compositor took it
    QWindow* window_ = nullptr;
    wl_surface* parent_ = nullptr; // the window's surface the sub-surface is on
    QPoint at_;
    bool mapped_ = false;
};

} // namespace kelvari::app
