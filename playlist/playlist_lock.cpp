#include "playlist_lock.h"

#include "lossless_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelvari::playlist {

PlaylistLock::PlaylistLock(const QString& playlist_path) {
    const QByteArray path = EncodeFileName(playlist_path + QStringLiteral(".lock"));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    held_elsewhere_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
}

PlaylistLock::~PlaylistLock() {
    if (fd_ >= 0) ::close(fd_); // lets the lock go
}

} // namespace kelvari::playlist
