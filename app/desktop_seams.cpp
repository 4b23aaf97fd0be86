#include "desktop_seams.h"

#include <QDBusConnection>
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

void DesktopFileManager::showItem(const QString& path) {
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(ShowItemsMessage(path), QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace kelvari::app
