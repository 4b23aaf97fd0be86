#include "single_instance.h"

#include "desktop_identity.h"
#include "lossless_text.h"
#include "wayland_activation.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kelvari::desktop {
namespace {

const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
const QString kTokenKey = QStringLiteral("activation-token");

class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(ApplicationService* service)
        : QDBusAbstractAdaptor(service), service_(service) {}

public slots:
    void Activate(const QVariantMap& platform_data) { service_->Activate(platform_data); }
    void Open(const QStringList& uris, const QVariantMap& platform_data) {
        service_->Open(uris, platform_data);
    }
    // The player has no actions of its own to start from outside.
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

private:
    ApplicationService* service_;
};

} // namespace

void RaiseWindow(QWidget& window, const QString& activation_token) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // A Wayland desktop lets a window come forward only with the token of the
    // start that asked for it, handed straight to the compositor: the process
    // environment, where Qt would look for it, is not changed while the sound
    // output's threads may read it.
    if (!ActivateWithToken(window.windowHandle(), activation_token)) window.activateWindow();
}

void ApplicationService::attach(Opener open, Raiser raise) {
    open_ = std::move(open);
    raise_ = std::move(raise);
    if (waiting_raise_) Activate({{kTokenKey, std::exchange(waiting_token_, {})}});
    waiting_raise_ = false;
    if (!waiting_paths_.isEmpty()) open(std::exchange(waiting_paths_, {}));
}

void ApplicationService::Activate(const QVariantMap& platform_data) {
    const QString token = platform_data.value(kTokenKey).toString();
    if (!raise_) {
        waiting_raise_ = true;
        waiting_token_ = token;
        return;
    }
    QTimer::singleShot(0, this, [this, token] { raise_(token); });
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap& platform_data) {
    Activate(platform_data);
    QStringList paths;
    for (const QString& uri : uris) {
        const QString path = playlist::FilePathFromUri(uri);
        if (!path.isEmpty()) paths << path;
    }
    open(paths);
}

void ApplicationService::open(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!open_) {
        waiting_paths_ << paths;
        return;
    }
    QTimer::singleShot(0, this, [this, paths] { open_(paths); });
}

Instance ClaimInstance(QDBusConnection bus, ApplicationService& service) {
    if (!bus.isConnected()) return Instance::Alone;
    new ApplicationAdaptor(&service);
    // The object is there before the name, so a start that finds the name
    // always finds somebody to talk to.
    if (!bus.registerObject(kAppObjectPath, &service, QDBusConnection::ExportAdaptors))
        return Instance::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(kAppId, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) return Instance::Alone;
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) return Instance::First;
    bus.unregisterObject(kAppObjectPath);
    return Instance::Second;
}

QString HandOver(QDBusConnection bus, const QStringList& paths) {
    QVariantMap platform_data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) platform_data.insert(kTokenKey, token);
    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(kAppId, kAppObjectPath, kApplicationInterface,
                                              QStringLiteral("Activate"));
        call << platform_data;
    } else {
        QStringList uris;
        for (const QString& path : paths)
            uris << QString::fromLatin1(playlist::FileUri(path));
        call = QDBusMessage::createMethodCall(kAppId, kAppObjectPath, kApplicationInterface,
                                              QStringLiteral("Open"));
        call << uris << platform_data;
    }
    // The running player answers at once; the files are added after.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    if (answer.type() == QDBusMessage::ErrorMessage) return answer.errorMessage();
    return {};
}

} // namespace kelvari::desktop

#include "single_instance.moc"
