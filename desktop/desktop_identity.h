// How the desktop knows the player: its application id (the name of its
// .desktop file, its icon and its instance on the session bus), and the
// kinds of file it opens.
#pragma once

#include <QString>
#include <QStringList>

namespace kelvari::desktop {

inline const QString kAppId = QStringLiteral("io.github.kelvari.Kelvari");
// The running player's own object, where a second start hands over its files.
inline const QString kAppObjectPath = QStringLiteral("/io/github/kelvari/Kelvari");

// The media types of the formats the add command's filters name; the
// .desktop file lists the same ones (both come from the build).
inline QStringList AudioMimeTypes() {
    return QString::fromLatin1(KELVARI_MIME_TYPES).split(u',', Qt::SkipEmptyParts);
}

} // namespace kelvari::desktop
