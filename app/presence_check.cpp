#include "presence_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace kelvari::app {
namespace {

// The check gives way to the window and the sound when the processor is
// busy: its answer can wait a little, they cannot.
void yield_to_others() {
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
}

} // namespace

PresenceCheck::PresenceCheck(QStringList lines, playlist::KeptAside kept, Presence presence)
    : shared_(std::make_shared<Shared>()),
      thread_([shared = shared_, lines = std::move(lines), kept = std::move(kept),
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
          const std::lock_guard lock(shared->mutex);
          shared->answer = std::move(answer);
          shared->finished = true;
          shared->done.notify_all();
      }) {}

bool PresenceCheck::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    return shared_->done.wait_until(lock, deadline, [&] { return shared_->finished; });
}

bool PresenceCheck::finished() {
    const std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

PresenceCheck::Answer PresenceCheck::take() {
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->answer, {});
}

} // namespace kelvari::app
