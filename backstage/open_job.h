// Opening a file through the audio library on a thread of its own, so that
// the window goes on drawing while a file's headers are read (the next track,
// made ready before the playing one ends).
#pragma once

#include "audio_library.h"
#include "background_job.h"
#include "playlist_line.h"

#include <cstdint>
#include <string>

namespace kelvari::backstage {

// The part of a file a playlist entry plays, in output frames: the whole
// file, or one track of an album kept in one file.
struct FramesPlayed {
    std::int64_t first = 0;
    std::int64_t count = 0; // 0: to the file's end
    bool whole() const { return first == 0 && count == 0; }
};

// What `entry` plays of its file.
FramesPlayed FramesOf(const playlist::Entry& entry);

// `path` (in the file system's own encoding) opened as a stream of `part`'s
// frames; 0 when it cannot be.
HSTREAM OpenStream(const std::string& path, const FramesPlayed& part = {});

class OpenJob {
public:
    // Starts opening `path`.
    explicit OpenJob(std::string path, FramesPlayed part = {});

    bool finished() const { return job_.finished(); }
    // Once finished: the stream, now the caller's (0 when the file did not
    // open); 0 before, and after the first take. A stream opened and never
    // taken is freed when the job goes, by whichever side ends last.
    HSTREAM take() { return job_.take().value_or(0); }

private:
    BackgroundJob<HSTREAM> job_;
};

} // namespace kelvari::backstage
