#include "background_job.h"

namespace kelvari::backstage {
namespace {

// Jobs let go and still running; guarded by `out_mutex` for waiting.
std::mutex out_mutex;
std::condition_variable out_changed;
int still_out = 0;

void count_in() {
    const std::lock_guard lock(out_mutex);
    ++still_out;
}

void count_out() {
    {
        const std::lock_guard lock(out_mutex);
        --still_out;
    }
    out_changed.notify_all();
}

} // namespace

int JobsStillOut() {
    const std::lock_guard lock(out_mutex);
    return still_out;
}

bool WaitForJobs(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(out_mutex);
    return out_changed.wait_until(lock, deadline, [] { return still_out == 0; });
}

void JobEnded() {
    count_out();
}

bool JobState::finish() {
    int running = Running;
    const bool seen = state_.compare_exchange_strong(running, Finished, std::memory_order_acq_rel);
    if (seen) {
        // Taken under the lock, so that a waiter between its look and its
        // sleep cannot miss the news.
        const std::lock_guard lock(mutex_);
        done_.notify_all();
    }
    return seen;
}

bool JobState::take() {
    int finished = Finished;
    return state_.compare_exchange_strong(finished, Taken, std::memory_order_acq_rel);
}

bool JobState::letGo() {
    // Counted in before the decision, so that the thread never counts itself
    // out before it has been counted in.
    count_in();
    int running = Running;
    if (state_.compare_exchange_strong(running, LetGo, std::memory_order_acq_rel)) return true;
    count_out();
    return false;
}

bool JobState::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return done_.wait_until(lock, deadline, [this] { return now() != Running; });
}

} // namespace kelvari::backstage
