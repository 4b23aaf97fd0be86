#include "tag_job.h"

namespace kelvari::backstage {

TagJob::TagJob(QString path, QString cover_folder)
    : path_(std::move(path)), job_([path = path_, cover_folder = std::move(cover_folder)] {
          Result r;
          r.tags = desktop::ReadTrackTags(path);
          if (!cover_folder.isEmpty()) r.cover_path = desktop::StoreCover(r.tags, cover_folder);
          // Kept on disk or not wanted: the bytes are let go.
          r.tags.cover.clear();
          return r;
      }) {}

} // namespace kelvari::backstage
