// One player per playlist file: an advisory lock on a file beside it
// ("User.kiv.lock"), held for as long as the player runs and let go by the
// system however the player ends, so a killed player never leaves it behind.
// A second player over the same playlist would otherwise rewrite the whole
// file at its every change, and the last one to save would undo the other's.
#pragma once

#include <QString>

namespace kelvari::playlist {

class PlaylistLock {
public:
    // Tries to take the lock of the playlist file `playlist_path`.
    explicit PlaylistLock(const QString& playlist_path);
    ~PlaylistLock();
    PlaylistLock(const PlaylistLock&) = delete;
    PlaylistLock& operator=(const PlaylistLock&) = delete;

    // Another player holds it. (A folder where no lock file can be made holds
    // no lock either way: nothing can be saved there, so nothing is lost.)
    bool heldElsewhere() const { return held_elsewhere_; }

private:
    int fd_ = -1;
    bool held_elsewhere_ = false;
};

} // namespace kelvari::playlist
