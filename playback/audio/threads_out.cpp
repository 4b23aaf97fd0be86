#include "threads_out.h"

namespace kelvari::audio {

void ThreadsOut::countIn() {
    const std::lock_guard lock(mutex_);
    ++count_;
}

void ThreadsOut::countOut() {
    const std::lock_guard lock(mutex_);
    --count_;
    changed_.notify_all();
}

int ThreadsOut::count() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

bool ThreadsOut::waitUntilNone(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return count_ == 0; });
}

} // namespace kelvari::audio
