#include "desktop_seams.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace kelvari::app {

QStringList DialogNameFilters(const QStringList& captions) {
    QStringList filters;
    for (const QString& caption : captions) {
        QString pattern = caption.section(u'(', -1).section(u')', 0, 0);
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        filters << caption + u'(' + pattern + u')';
    }
    return filters;
}

QStringList QtFileDialog::openFiles(QWidget* owner, const QStringList& captions) {
    const QStringList filters = DialogNameFilters(captions);
    QString selected = filters.value(0);
    return QFileDialog::getOpenFileNames(owner, QString(), QString(),
                                         filters.join(QStringLiteral(";;")), &selected,
                                         QFileDialog::HideNameFilterDetails);
}

QDBusMessage ShowItemsMessage(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())} << QString();
    return call;
}

DesktopFileManager::DesktopFileManager()
    : DesktopFileManager(QDBusConnection::sessionBus(),
                         [](const QUrl& folder) { QDesktopServices::openUrl(folder); }) {}

DesktopFileManager::DesktopFileManager(QDBusConnection bus, OpenFolder open_folder)
    : bus_(std::move(bus)), open_folder_(std::move(open_folder)) {}

void DesktopFileManager::showItem(const QString& path) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!bus_.isConnected()) return open_folder_(folder);
    // The answer comes back through the window's event loop; the window never
    // waits for the file manager.
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(ShowItemsMessage(path), 5000), &calls_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &calls_,
                     [open = open_folder_, folder](QDBusPendingCallWatcher* call) {
                         if (call->isError()) open(folder);
                         call->deleteLater();
                     });
}

} // namespace kelvari::app
