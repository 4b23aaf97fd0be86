// A session bus of the test's own: dbus-daemon, stopped when the test ends,
// and calls to it that keep the window's events running while they wait.
#pragma once

#include "window_test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStringList>

namespace kelvari::test {

class PrivateBus {
public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }
    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// Sends `call` on `bus` and runs the window's events until the answer is in
// (the answering object may live in this same thread).
inline QDBusMessage CallAndWait(QDBusConnection bus, const QDBusMessage& call) {
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    wait_for([&] { return pending.isFinished(); }, 15000);
    return pending.reply();
}

} // namespace kelvari::test
