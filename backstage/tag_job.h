// Reading a file's tags on a thread of its own, and keeping its cover in the
// cover folder: the window never waits for a file's headers (a network
// mount may not answer).
#pragma once

#include "background_job.h"
#include "track_tags.h"

#include <QString>

#include <optional>

namespace kelvari::backstage {

class TagJob {
public:
    struct Result {
        desktop::TrackTags tags; // without the cover's bytes, once kept
        QString cover_path;      // where the cover was kept; empty for none
    };
    // Starts reading `path`'s tags; with a `cover_folder`, its cover is kept there.
    TagJob(QString path, QString cover_folder);

    const QString& path() const { return path_; }
    bool finished() const { return job_.finished(); }
    // Once finished: what was read, taken once.
    std::optional<Result> take() { return job_.take(); }

private:
    QString path_;
    BackgroundJob<Result> job_;
};

} // namespace kelvari::backstage
