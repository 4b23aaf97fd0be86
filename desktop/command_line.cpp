/*
 * Turns the raw argument bytes into cleaned absolute paths in their given order, dropping empty
 * arguments and URIs that yield no path.
 */
#include "command_line.h"

#include "lossless_text.h"

#include <QDir>

#include <climits>
#include <unistd.h>

namespace kelvari::desktop {

QStringList PathsFromArguments(const QList<QByteArray>& args, const QString& current_dir) {
    QStringList paths;
    bool options_ended = false;
    for (const QByteArray& arg : args) {
        if (arg.isEmpty()) continue;
        // A second "--" is taken as a file of that name.
        if (arg == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        QString path = playlist::DecodeFileName(arg);
        if (path.startsWith(QLatin1StringView("file:"), Qt::CaseInsensitive))
            path = playlist::FilePathFromUri(path);
        else if (!path.startsWith(u'/'))
            path = current_dir + u'/' + path;
        // cleanPath works on the text alone: "../b.mp3" started from /home/a becomes /home/b.mp3.
        if (!path.isEmpty()) paths << QDir::cleanPath(path);
    }
    return paths;
}

QString CurrentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return QStringLiteral("/");
    return playlist::DecodeFileName(QByteArray(buffer));
}

} // namespace kelvari::desktop
