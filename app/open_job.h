// Opening a file through the audio library on a thread of its own, so that
// the window goes on drawing while a file's headers are read (the next track,
// made ready before the playing one ends).
#pragma once

#include "audio_library.h"
#include "detachable_thread.h"

#include <atomic>
#include <memory>
#include <string>

namespace kelvari::app {

class OpenJob {
public:
    // Starts opening `path` (in the file system's own encoding).
    explicit OpenJob(std::string path);
    // A stream opened and not taken is freed; a thread still reading is let
    // go and frees what it opens itself.
    ~OpenJob();
    OpenJob(const OpenJob&) = delete;
    OpenJob& operator=(const OpenJob&) = delete;

    bool finished() const { return shared_->finished.load(std::memory_order_acquire); }
    // Once finished: the stream, now the caller's (0 when the file did not open).
    HSTREAM take();

private:
    struct Shared {
        std::string path;
        HSTREAM stream = 0; // written before `finished`
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<Shared> shared_;
    bool taken_ = false;
    DetachableThread thread_;
};

} // namespace kelvari::app
