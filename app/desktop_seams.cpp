#include "desktop_seams.h"

#include "lossless_text.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <dirent.h>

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

QString RecoverFileName(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) return path;
    const QStringList parts = path.split(u'/');
    QString recovered = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.contains(QChar::ReplacementCharacter)) {
            // The one name in the folder that reads as this one once its
            // undecodable bytes are replaced.
            QStringList matches;
            const QByteArray folder =
                playlist::EncodeFileName(recovered.isEmpty() ? "/" : recovered);
            if (DIR* d = ::opendir(folder.constData())) {
                while (const dirent* e = ::readdir(d)) {
                    const QByteArray raw(e->d_name);
                    if (QString::fromUtf8(raw) == part) matches << playlist::DecodeFileName(raw);
                }
                ::closedir(d);
            }
            if (matches.size() != 1) return path;
            part = matches[0];
        }
        recovered += u'/' + part;
    }
    return recovered;
}

QStringList QtFileDialog::openFiles(QWidget* owner, const QStringList& captions) {
    const QStringList filters = DialogNameFilters(captions);
    QString selected = filters.value(0);
    QStringList files = QFileDialog::getOpenFileNames(owner, QString(), QString(),
                                                      filters.join(QStringLiteral(";;")), &selected,
                                                      QFileDialog::HideNameFilterDetails);
    for (QString& file : files)
        file = RecoverFileName(file);
    return files;
}

QString QtFileDialog::saveFile(QWidget* owner, const QString& suggested, const QString& filter) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(DialogNameFilters({filter}));
    // A name typed without a type gets the filter's, before the dialog asks
    // whether to replace a file of that name.
    dialog.setDefaultSuffix(filter.section(u'(', -1).section(u')', 0, 0).section(u'.', -1));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted) return {};
    return RecoverFileName(dialog.selectedFiles().value(0));
}

QDBusMessage ShowItemsMessage(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(playlist::FileUri(path))} << QString();
    return call;
}

DesktopFileManager::DesktopFileManager()
    : DesktopFileManager([] { return QDBusConnection::sessionBus(); },
                         [](const QUrl& folder) { QDesktopServices::openUrl(folder); }) {}

DesktopFileManager::DesktopFileManager(Bus bus, OpenFolder open_folder)
    : bus_(std::move(bus)), open_folder_(std::move(open_folder)) {}

void DesktopFileManager::showItem(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = slash > 0 ? path.left(slash) : QStringLiteral("/");
    const QUrl folder = QUrl::fromEncoded(playlist::FileUri(dir));
    QDBusConnection bus = bus_();
    if (!bus.isConnected()) return open_folder_(folder);
    // The answer comes back through the window's event loop; the window never
    // waits for the file manager.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(ShowItemsMessage(path), 5000), &calls_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &calls_,
                     [open = open_folder_, folder](QDBusPendingCallWatcher* call) {
                         if (call->isError()) open(folder);
                         call->deleteLater();
                     });
}

} // namespace kelvari::app
