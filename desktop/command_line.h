// The files and folders named on the program's command line ("Open with"
// from a file manager, or `kelvari song.mp3 Music/` in a terminal).
#pragma once

#include <QString>
#include <QStringList>

namespace kelvari::desktop {

// `args` are the command line's arguments after the program's name (and
// after Qt has taken its own options), in the file system's bytes. Each
// becomes an absolute path, its bytes kept: a relative one is taken from
// `current_dir`, a file URI from its path. A lone "--" is skipped once.
QStringList PathsFromArguments(const QList<QByteArray>& args, const QString& current_dir);

// The folder the program was started in, its bytes kept.
QString CurrentFolder();

} // namespace kelvari::desktop
