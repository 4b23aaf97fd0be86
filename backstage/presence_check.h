// Whether the files of the playlist's entries are there, found out on a
// thread of its own: on a long list that takes a while, and a look-up on a
// network mount that stopped answering can take for ever. The window waits
// for the answer a moment only, and takes it later when it comes after that.
#pragma once

#include "background_job.h"
#include "kept_aside.h"
#include "playlist_view.h"

#include <QStringList>

#include <chrono>
#include <functional>

namespace kelvari::backstage {

class PresenceCheck {
public:
    // Where a file stands; empty: the disk is asked.
    using Presence = std::function<playlist::FilePresence(const QString&)>;

    struct Answer {
        playlist::ViewChange change; // against the lines the check was given
        // When that changed anything: the lines to show, and those kept
        // aside, as the check found them.
        QStringList lines;
        playlist::KeptAside kept;
        std::chrono::steady_clock::duration took{}; // how long the check took
    };

    // Starts checking `lines` with the entries `kept` aside put back among them.
    PresenceCheck(QStringList lines, playlist::KeptAside kept, Presence presence);
    // A check still asking is let go when the check goes; it ends by itself
    // when its look-up returns.

    // Waits for the answer until `deadline` at the latest: true when it is there.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) {
        return job_.waitUntil(deadline);
    }
    bool finished() const { return job_.finished(); }
    // Once finished: the answer, taken once; an empty answer otherwise.
    Answer take() { return job_.take().value_or(Answer{}); }

private:
    BackgroundJob<Answer> job_;
};

} // namespace kelvari::backstage
