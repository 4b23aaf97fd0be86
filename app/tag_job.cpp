#include "tag_job.h"

namespace kelvari::app {

TagJob::TagJob(QString path, QString cover_folder)
    : shared_(std::make_shared<Shared>(std::move(path), std::move(cover_folder))),
      thread_([shared = shared_] {
          Result& r = shared->result;
          r.tags = desktop::ReadTrackTags(shared->path);
          if (!shared->cover_folder.isEmpty())
              r.cover_path = desktop::StoreCover(r.tags, shared->cover_folder);
          // Kept on disk or not wanted: the bytes are let go.
          r.tags.cover.clear();
          shared->finished.store(true, std::memory_order_release);
      }) {}

TagJob::~TagJob() {
    thread_.release();
}

} // namespace kelvari::app
