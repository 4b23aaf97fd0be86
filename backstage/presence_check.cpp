#include "presence_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace kelvari::backstage {
namespace {

// The check gives way to the window and the sound when the processor is
// busy: its answer can wait a little, they cannot.
void yield_to_others() {
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
}

} // namespace

PresenceCheck::PresenceCheck(QStringList lines, playlist::KeptAside kept, Presence presence)
    : job_([lines = std::move(lines), kept = std::move(kept),
            presence = std::move(presence)]() mutable {
          yield_to_others();
          const auto start = std::chrono::steady_clock::now();
          // A list of its own, so that the window's next edit of the list
          // need not copy it while the check goes on.
          QStringList own;
          own.reserve(lines.size());
          for (const QString& line : std::as_const(lines))
              own << line;
          lines = {};
          Answer answer;
          answer.change = playlist::RebuildPlaylistView(own, kept, presence);
          // Only a change is handed over; what the window holds stays as it is.
          if (answer.change.changed()) {
              answer.lines = std::move(own);
              answer.kept = std::move(kept);
          }
          answer.took = std::chrono::steady_clock::now() - start;
          return answer;
      }) {}

} // namespace kelvari::backstage
