// Opening a file through the audio library on a thread of its own, so that
// the window goes on drawing while a file's headers are read (the next track,
// made ready before the playing one ends).
#pragma once

#include "audio_library.h"
#include "background_job.h"

#include <string>

namespace kelvari::backstage {

class OpenJob {
public:
    // Starts opening `path` (in the file system's own encoding).
    explicit OpenJob(std::string path);

    bool finished() const { return job_.finished(); }
    // Once finished: the stream, now the caller's (0 when the file did not
    // open); 0 before, and after the first take. A stream opened and never
    // taken is freed when the job goes, by whichever side ends last.
    HSTREAM take() { return job_.take().value_or(0); }

private:
    BackgroundJob<HSTREAM> job_;
};

} // namespace kelvari::backstage
