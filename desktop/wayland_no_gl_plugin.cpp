#include "wayland_no_gl_plugin.h"

namespace {

class NoGlIntegration final : public QtWaylandClient::QWaylandClientBufferIntegration {
public:
    void initialize(QtWaylandClient::QWaylandDisplay*) override {}
    bool isValid() const override { return true; }
    bool supportsThreadedOpenGL() const override { return false; }
    bool supportsWindowDecoration() const override { return true; }
    // No window of the program asks for GL; one that did would not be made.
    QtWaylandClient::QWaylandWindow* createEglWindow(QWindow*) override { return nullptr; }
    QPlatformOpenGLContext* createPlatformOpenGLContext(const QSurfaceFormat&,
                                                        QPlatformOpenGLContext*) const override {
        return nullptr;
    }
    void* nativeResource(NativeResource) override { return nullptr; }
    void* nativeResourceForContext(NativeResource, QPlatformOpenGLContext*) override {
        return nullptr;
    }
};

} // namespace

QtWaylandClient::QWaylandClientBufferIntegration*
NoGlIntegrationPlugin::create(const QString& key, const QStringList&) {
    if (key.compare(QLatin1StringView(kelvari::desktop::kNoGlIntegration), Qt::CaseInsensitive) !=
        0)
        return nullptr;
    return new NoGlIntegration;
}
