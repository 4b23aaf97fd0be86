#include "file_presence.h"

#include "lossless_text.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvari::playlist {

bool FileExists(const QString& path) {
    // stat() follows links, as the check must.
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0;
}

FilePresence LookUpFile(const QString& path) {
    if (path.isEmpty()) return FilePresence::Gone;
    if (FileExists(path)) return FilePresence::Present;
    // Only "no such file" in a folder that is there and can be read says the
    // file itself is gone; anything else (no folder, no permission, a mount
    // that does not answer) may pass.
    if (errno != ENOENT) return FilePresence::Unreachable;
    const QByteArray folder = EncodeFileName(QFileInfo(path).path());
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0 || !S_ISDIR(dir.st_mode) ||
        ::access(folder.constData(), R_OK | X_OK) != 0)
        return FilePresence::Unreachable;
    return FilePresence::Gone;
}

} // namespace kelvari::playlist
