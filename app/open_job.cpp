#include "open_job.h"

namespace kelvari::app {

OpenJob::OpenJob(std::string path)
    : shared_(std::make_shared<Shared>(std::move(path))),
      thread_(
          [shared = shared_] {
              // The library returns a handle below 45 when it cannot open a file.
              const HSTREAM opened = BASS_StreamCreateFile(0, shared->path.c_str(), 0, 0, 0);
              shared->stream = opened >= 45 ? opened : 0;
              shared->finished.store(true, std::memory_order_release);
          },
          [shared = shared_] { BASS_StreamFree(shared->stream); }) {}

OpenJob::~OpenJob() {
    if (thread_.release() && !taken_) BASS_StreamFree(shared_->stream);
}

HSTREAM OpenJob::take() {
    if (!finished() || taken_) return 0;
    taken_ = true;
    return shared_->stream;
}

} // namespace kelvari::app
