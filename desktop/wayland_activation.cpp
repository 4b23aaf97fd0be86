#include "wayland_activation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstring>
#include <memory>

namespace kelvari::desktop {
namespace {

struct Found {
    xdg_activation_v1* activation = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* found = static_cast<Found*>(data);
    if (!found->activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        found->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {&global, &global_remove};

struct QueueDeleter {
    void operator()(wl_event_queue* q) const { wl_event_queue_destroy(q); }
};
struct WrapperDeleter {
    void operator()(wl_display* d) const { wl_proxy_wrapper_destroy(d); }
};
struct RegistryDeleter {
    void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};

} // namespace

bool ActivateWithToken(QWindow* window, const QString& token) {
    if (!window || token.isEmpty() || QGuiApplication::platformName() != QLatin1String("wayland"))
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return false;
    auto* display = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    auto* surface = static_cast<wl_surface*>(
        native->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
    if (!display || !surface) return false;

    // The compositor's globals are asked for on a queue of our own, so that
    // nothing of Qt's traffic is dispatched here.
    const std::unique_ptr<wl_event_queue, QueueDeleter> queue(wl_display_create_queue(display));
    if (!queue) return false;
    const std::unique_ptr<wl_display, WrapperDeleter> wrapped(
        static_cast<wl_display*>(wl_proxy_create_wrapper(display)));
    if (!wrapped) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped.get()), queue.get());
    const std::unique_ptr<wl_registry, RegistryDeleter> registry(
        wl_display_get_registry(wrapped.get()));
    if (!registry) return false;
    Found found;
    wl_registry_add_listener(registry.get(), &kRegistryListener, &found);
    if (wl_display_roundtrip_queue(display, queue.get()) < 0 || !found.activation) return false;
    const QByteArray text = token.toUtf8();
    xdg_activation_v1_activate(found.activation, text.constData(), surface);
    xdg_activation_v1_destroy(found.activation);
    wl_display_flush(display);
    return true;
}

} // namespace kelvari::desktop
