#include "file_presence.h"

#include "lossless_text.h"

#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvari::playlist {
namespace {

// A folder with nothing in it: what the mount point of a drive that is not
// mounted looks like.
bool EmptyFolder(const char* folder) {
    DIR* dir = ::opendir(folder);
    if (!dir) return false;
    bool empty = true;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        empty = false;
        break;
    }
    ::closedir(dir);
    return empty;
}

} // namespace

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
        ::access(folder.constData(), R_OK | X_OK) != 0 || EmptyFolder(folder.constData()))
        return FilePresence::Unreachable;
    return FilePresence::Gone;
}

} // namespace kelvari::playlist
