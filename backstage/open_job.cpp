#include "open_job.h"

namespace kelvari::backstage {

OpenJob::OpenJob(std::string path)
    : job_(
          [path = std::move(path)] {
              // The library returns a handle below 45 when it cannot open a file.
              const HSTREAM opened = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
              return opened >= 45 ? opened : HSTREAM(0);
          },
          [](HSTREAM& stream) { BASS_StreamFree(stream); }) {}

} // namespace kelvari::backstage
