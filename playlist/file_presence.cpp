#include "file_presence.h"

#include "lossless_text.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvari::playlist {
namespace {

// Below this many files in one folder, asking about each costs less than
// reading the folder.
constexpr std::size_t kReadFolderFrom = 32;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in `folder`, and which of them must be looked at one by one
// (links, whose target may be gone, and entries of unknown kind). False when
// the folder cannot be read and searched.
bool read_folder(const QByteArray& folder, QSet<QByteArray>& names, QSet<QByteArray>& ask_each) {
    if (::access(folder.constData(), R_OK | X_OK) != 0) return false;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) return false;
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        const QByteArray name(e->d_name);
        names.insert(name);
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) ask_each.insert(name);
    }
    return errno == 0;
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
        ::access(folder.constData(), R_OK | X_OK) != 0)
        return FilePresence::Unreachable;
    return FilePresence::Gone;
}

std::vector<FilePresence> LookUpFiles(const QStringList& paths) {
    std::vector<FilePresence> result(std::size_t(paths.size()), FilePresence::Gone);
    // The files of each folder, by the folder's bytes.
    QHash<QByteArray, std::vector<qsizetype>> by_folder;
    std::vector<QByteArray> names(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QByteArray bytes = EncodeFileName(paths[i]);
        const qsizetype slash = bytes.lastIndexOf('/');
        if (slash < 0 || slash + 1 == bytes.size()) {
            result[std::size_t(i)] = LookUpFile(paths[i]); // not a file in a folder
            continue;
        }
        names[std::size_t(i)] = bytes.mid(slash + 1);
        by_folder[slash == 0 ? QByteArray("/") : bytes.left(slash)].push_back(i);
    }
    for (auto it = by_folder.cbegin(); it != by_folder.cend(); ++it) {
        const std::vector<qsizetype>& files = it.value();
        QSet<QByteArray> listed, ask_each;
        if (files.size() < kReadFolderFrom || !read_folder(it.key(), listed, ask_each)) {
            for (qsizetype i : files)
                result[std::size_t(i)] = LookUpFile(paths[i]);
            continue;
        }
        for (qsizetype i : files) {
            const QByteArray& name = names[std::size_t(i)];
            if (ask_each.contains(name))
                result[std::size_t(i)] = LookUpFile(paths[i]);
            else
                result[std::size_t(i)] =
                    listed.contains(name) ? FilePresence::Present : FilePresence::Gone;
        }
    }
    return result;
}

} // namespace kelvari::playlist
