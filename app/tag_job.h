// Reading a file's tags on a thread of its own, and keeping its cover in the
// cover folder: the window never waits for a file's headers (a network
// mount may not answer).
#pragma once

#include "detachable_thread.h"
#include "track_tags.h"

#include <QString>

#include <atomic>
#include <memory>

namespace kelvari::app {

class TagJob {
public:
    struct Result {
        desktop::TrackTags tags; // without the cover's bytes, once kept
        QString cover_path;      // where the cover was kept; empty for none
    };
    // Starts reading `path`'s tags; with a `cover_folder`, its cover is kept there.
    TagJob(QString path, QString cover_folder);
    ~TagJob(); // a thread still reading is let go
    TagJob(const TagJob&) = delete;
    TagJob& operator=(const TagJob&) = delete;

    const QString& path() const { return shared_->path; }
    bool finished() const { return shared_->finished.load(std::memory_order_acquire); }
    // Once finished: what was read.
    const Result& result() const { return shared_->result; }

private:
    struct Shared {
        QString path, cover_folder;
        Result result; // written before `finished`
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<Shared> shared_;
    DetachableThread thread_;
};

} // namespace kelvari::app
