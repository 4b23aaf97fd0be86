// One running player per desktop session. The first start takes the
// application's name on the session bus and serves the desktop's standard
// application interface (org.freedesktop.Application); a later start hands
// its files (or only a wish to see the window) to it there and ends. The
// session bus is the user's own, so other users and other sessions each have
// their own player, and a name dies with its process, so a crashed player
// leaves nothing behind.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace kelvari::desktop {

// Brings `window` forward, out of the task bar if it was minimised.
// `activation_token` is the desktop's permission to take the focus, when the
// caller was given one.
void RaiseWindow(QWidget& window, const QString& activation_token);

class ApplicationService : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void(const QStringList& paths)>;
    using Raiser = std::function<void(const QString& activation_token)>;
    // Calls that arrive before `attach` wait for it. Both run from the
    // event loop after the caller has had its answer, so a message box they
    // show keeps nobody waiting.
    void attach(Opener open, Raiser raise);

    // org.freedesktop.Application
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);

private:
    void open(const QStringList& paths);

    Opener open_;
    Raiser raise_;
    QStringList waiting_paths_;
    bool waiting_raise_ = false;
    QString waiting_token_;
};

enum class Instance {
    First,  // this start serves the session
    Second, // another player serves it: hand over and end
    Alone,  // no session bus: this start plays on its own
};

// Puts `service` on `bus`, then tries for the application's name.
Instance ClaimInstance(QDBusConnection bus, ApplicationService& service);

// Hands `paths` (absolute) to the running player, or asks it to show its
// window when there are none; empty on success, else what went wrong.
QString HandOver(QDBusConnection bus, const QStringList& paths);

} // namespace kelvari::desktop
