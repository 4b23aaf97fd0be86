// A buffer integration for Qt's Wayland plugin that brings up no GL: every
// window of the program is a widget window whose buffers are shared memory.
// Naming no integration at all would do the same, but Qt 6.4 then draws no
// decorations, and on a compositor that draws none (GNOME's, weston) the
// window would have no title bar; this one says that windows may be
// decorated, as Qt's own GL one does, and makes no GL.
//
// Qt's classes an integration derives from are not part of its public
// interface: they are declared here as Qt 6.4 has them (their tables of
// virtual functions checked against the library), and the integration is
// used only with the Qt the program was built with.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWindow;
class QPlatformOpenGLContext;
class QSurfaceFormat;

namespace QtWaylandClient {

class QWaylandDisplay;
class QWaylandWindow;

class QWaylandClientBufferIntegration {
public:
    QWaylandClientBufferIntegration();
    virtual ~QWaylandClientBufferIntegration();
    virtual void initialize(QWaylandDisplay* display) = 0;
    virtual bool isValid() const { return true; }
    virtual bool supportsThreadedOpenGL() const { return false; }
    virtual bool supportsWindowDecoration() const { return false; }
    virtual QWaylandWindow* createEglWindow(QWindow* window) = 0;
    virtual QPlatformOpenGLContext*
    createPlatformOpenGLContext(const QSurfaceFormat& format,
                                QPlatformOpenGLContext* share) const = 0;
    enum NativeResource { EglDisplay, EglConfig, EglContext };
    virtual void* nativeResource(NativeResource) { return nullptr; }
    virtual void* nativeResourceForContext(NativeResource, QPlatformOpenGLContext*) {
        return nullptr;
    }
};

// Declared by hand rather than with Q_OBJECT, so that nothing of it is made
// here: all of it is Qt's.
class QWaylandClientBufferIntegrationPlugin : public QObject {
public:
    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;
    explicit QWaylandClientBufferIntegrationPlugin(QObject* parent = nullptr);
    ~QWaylandClientBufferIntegrationPlugin() override;
    virtual QWaylandClientBufferIntegration* create(const QString& key,
                                                    const QStringList& parameters) = 0;
};

} // namespace QtWaylandClient

namespace kelvari::desktop {

// The key the integration is asked for by.
inline constexpr char kNoGlIntegration[] = "kelvari-no-gl";

} // namespace kelvari::desktop

class NoGlIntegrationPlugin : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(
        IID
        "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3" FILE
        "wayland_no_gl_plugin.json")
public:
    QtWaylandClient::QWaylandClientBufferIntegration*
    create(const QString& key, const QStringList& parameters) override;
};
