#include "wayland_panel.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace kelvari::app {

void WaylandDestroy::operator()(wl_buffer* p) const {
    wl_buffer_destroy(p);
}
void WaylandDestroy::operator()(wl_callback* p) const {
    wl_callback_destroy(p);
}
void WaylandDestroy::operator()(wl_compositor* p) const {
    wl_compositor_destroy(p);
}
void WaylandDestroy::operator()(wl_display* wrapper) const {
    wl_proxy_wrapper_destroy(wrapper);
}
void WaylandDestroy::operator()(wl_event_queue* p) const {
    wl_event_queue_destroy(p);
}
void WaylandDestroy::operator()(wl_registry* p) const {
    wl_registry_destroy(p);
}
void WaylandDestroy::operator()(wl_shm* p) const {
    wl_shm_destroy(p);
}
void WaylandDestroy::operator()(wl_subcompositor* p) const {
    wl_subcompositor_destroy(p);
}
void WaylandDestroy::operator()(wl_subsurface* p) const {
    wl_subsurface_destroy(p);
}
void WaylandDestroy::operator()(wl_surface* p) const {
    wl_surface_destroy(p);
}

// A buffer in memory of its own, shared with the compositor, which holds it
// from the commit that shows it until it says it is done with it.
struct WaylandPanel::Buffer {
    WaylandPtr<wl_buffer> buffer;
    std::uint32_t* pixels = static_cast<std::uint32_t*>(MAP_FAILED);
    std::size_t bytes = 0;
    QSize size;
    bool held = false;
    QRegion stale; // what it shows that is not the frame of now
    ~Buffer() {
        buffer.reset();
        if (pixels != MAP_FAILED) munmap(pixels, bytes);
    }
};

namespace {

struct Found {
    wl_compositor* compositor = nullptr;
    std::uint32_t compositor_version = 0;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto* found = static_cast<Found*>(data);
    const auto bind = [&](const wl_interface* wanted, std::uint32_t highest) {
        return wl_registry_bind(registry, name, wanted, std::min(version, highest));
    };
    if (!found->compositor && std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 for damage in the buffer's own pixels.
        found->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        found->compositor_version = std::min(version, 4u);
    } else if (!found->subcompositor &&
               std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        found->subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
    } else if (!found->shm && std::strcmp(interface, wl_shm_interface.name) == 0) {
        found->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    }
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {&global, &global_remove};

void buffer_release(void* data, wl_buffer*) {
    static_cast<WaylandPanel::Buffer*>(data)->held = false;
}

const wl_buffer_listener kBufferListener = {&buffer_release};

} // namespace

std::unique_ptr<WaylandPanel> WaylandPanel::create() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration(
                                 QByteArrayLiteral("wl_display")))
                           : nullptr;
    if (!display) return nullptr;
    std::unique_ptr<WaylandPanel> panel(new WaylandPanel);
    panel->display_ = display;
    // The compositor's globals and every object made from them answer on a
    // queue of our own: nothing of Qt's traffic is dispatched here, nor ours
    // by Qt.
    panel->queue_.reset(wl_display_create_queue(display));
    if (!panel->queue_) return nullptr;
    panel->wrapper_.reset(static_cast<wl_display*>(wl_proxy_create_wrapper(display)));
    if (!panel->wrapper_) return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(panel->wrapper_.get()), panel->queue_.get());
    panel->registry_.reset(wl_display_get_registry(panel->wrapper_.get()));
    if (!panel->registry_) return nullptr;
    Found found;
    wl_registry_add_listener(panel->registry_.get(), &kRegistryListener, &found);
    const bool answered = wl_display_roundtrip_queue(display, panel->queue_.get()) >= 0;
    panel->compositor_.reset(found.compositor);
    panel->compositor_version_ = found.compositor_version;
    panel->subcompositor_.reset(found.subcompositor);
    panel->shm_.reset(found.shm);
    if (!answered || !panel->compositor_ || !panel->subcompositor_ || !panel->shm_) return nullptr;
    return panel;
}

WaylandPanel::~WaylandPanel() {
    callback_.reset();
    subsurface_.reset();
    surface_.reset();
    for (auto& b : buffers_)
        b.reset();
    if (display_) wl_display_flush(display_);
}

bool WaylandPanel::busy() {
    if (!callback_) return false;
    // What the compositor sent has been read off the connection by Qt and
    // waits on our queue; dispatching it never waits.
    wl_display_dispatch_queue_pending(display_, queue_.get());
    return callback_ != nullptr;
}

void WaylandPanel::frameTaken() {
    callback_.reset();
}

bool WaylandPanel::attachTo(QWindow* window, wl_surface* parent) {
    if (subsurface_ && window == window_ && parent == parent_) return true;
    drop();
    surface_.reset(wl_compositor_create_surface(compositor_.get()));
    if (!surface_) return false;
    subsurface_.reset(
        wl_subcompositor_get_subsurface(subcompositor_.get(), surface_.get(), parent));
    if (!subsurface_) {
        surface_.reset();
        return false;
    }
    // Its frames show as they are committed, not with the window's.
    wl_subsurface_set_desync(subsurface_.get());
    // Clicks, the wheel and drops go through to the panel beneath.
    wl_region* nothing = wl_compositor_create_region(compositor_.get());
    wl_surface_set_input_region(surface_.get(), nothing);
    wl_region_destroy(nothing);
    window_ = window;
    parent_ = parent;
    at_ = QPoint(-1, -1);
    return true;
}

WaylandPanel::Buffer* WaylandPanel::freeBuffer(QSize size) {
    wl_display_dispatch_queue_pending(display_, queue_.get());
    for (auto& b : buffers_)
        if (b && !b->held && b->size == size) return b.get();
    // A buffer of another size is given back; one more is made while the
    // compositor holds all there are (a compositor that copies a frame at
    // once needs one, one that reads it while it shows two).
    for (auto& b : buffers_) {
        if (b && !b->held && b->size != size) b.reset();
        if (b) continue;
        auto made = std::make_unique<Buffer>();
        made->size = size;
        made->bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
        const int fd = memfd_create("kelvari-picture", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, off_t(made->bytes)) == 0)
            made->pixels = static_cast<std::uint32_t*>(
                mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (made->pixels == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_.get(), fd, std::int32_t(made->bytes));
        close(fd);
        made->buffer.reset(wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(),
                                                     size.width() * 4, WL_SHM_FORMAT_XRGB8888));
        wl_shm_pool_destroy(pool);
        if (!made->buffer) return nullptr;
        wl_buffer_add_listener(made->buffer.get(), &kBufferListener, made.get());
        made->stale = QRect(QPoint(0, 0), size);
        b = std::move(made);
        return b.get();
    }
    return nullptr;
}

WaylandPanel::Shown WaylandPanel::show(QWindow* window, const QImage& frame, const QRect& part,
                                       const QPoint& at, const QRegion& changed) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* parent = native ? static_cast<wl_surface*>(native->nativeResourceForWindow(
                                QByteArrayLiteral("surface"), window))
                          : nullptr;
    if (!parent || part.isEmpty() || !attachTo(window, parent)) return Shown::No;
    Shown shown = Shown::Yes;
    if (at != at_) {
        // Takes effect with the window's next commit, as does a new sub-surface.
        wl_subsurface_set_position(subsurface_.get(), at.x(), at.y());
        at_ = at;
        shown = Shown::ParentCommit;
    }
    // In the buffer's own pixels, its top left the part's.
    const QRegion damage = mapped_
                               ? changed.translated(-part.topLeft()) & QRect(QPoint(), part.size())
                               : QRegion(QRect(QPoint(), part.size()));
    if (mapped_ && damage.isEmpty()) return shown;
    Buffer* buffer = freeBuffer(part.size());
    if (!buffer) return Shown::No;
    for (auto& b : buffers_)
        if (b) b->stale += damage;
    // Only what this buffer missed since it last showed is copied.
    for (const QRect& r : buffer->stale) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from =
                reinterpret_cast<const std::uint32_t*>(frame.constScanLine(part.top() + y)) +
                part.left() + r.left();
            std::memcpy(buffer->pixels + std::size_t(y) * std::size_t(part.width()) +
                            std::size_t(r.left()),
                        from, std::size_t(r.width()) * 4);
        }
    }
    buffer->stale = QRegion();
    wl_surface* surface = surface_.get();
    wl_surface_attach(surface, buffer->buffer.get(), 0, 0);
    buffer->held = true;
    for (const QRect& r : damage) {
        if (compositor_version_ >= 4)
            wl_surface_damage_buffer(surface, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(surface, r.x(), r.y(), r.width(), r.height());
    }
    if (!mapped_) {
        wl_region* opaque = wl_compositor_create_region(compositor_.get());
        wl_region_add(opaque, 0, 0, part.width(), part.height());
        wl_surface_set_opaque_region(surface, opaque);
        wl_region_destroy(opaque);
    }
    static const wl_callback_listener done = {[](void* data, wl_callback*, std::uint32_t) {
        static_cast<WaylandPanel*>(data)->frameTaken();
    }};
    callback_.reset(wl_surface_frame(surface));
    wl_callback_add_listener(callback_.get(), &done, this);
    wl_surface_commit(surface);
    wl_display_flush(display_);
    mapped_ = true;
    return shown;
}

void WaylandPanel::hide() {
    callback_.reset();
    if (mapped_ && surface_) {
        wl_surface_attach(surface_.get(), nullptr, 0, 0);
        wl_surface_commit(surface_.get());
        wl_display_flush(display_);
    }
    mapped_ = false;
}

void WaylandPanel::drop() {
    hide();
    subsurface_.reset();
    surface_.reset();
    window_ = nullptr;
    parent_ = nullptr;
    if (display_) wl_display_flush(display_);
}

} // namespace kelvari::app
