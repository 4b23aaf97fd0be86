#include "background_job.h"

namespace kelvari::backstage {
namespace {

// Jobs let go and still running. Never destroyed: a thread let go may end
// after the program's last destructors ran.
struct StillOut {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0; // guarded by mutex
};
StillOut& still_out() {
    static StillOut* const state = new StillOut;
    return *state;
}

void count_in() {
    const std::lock_guard lock(still_out().mutex);
    ++still_out().count;
}

void count_out() {
    // Told under the lock, so that whoever waits and then ends the program
    // has seen this thread's last step.
    StillOut& state = still_out();
    const std::lock_guard lock(state.mutex);
    --state.count;
    state.changed.notify_all();
}

} // namespace

int JobsStillOut() {
    const std::lock_guard lock(still_out().mutex);
    return still_out().count;
}

bool WaitForJobs(std::chrono::steady_clock::time_point deadline) {
    StillOut& state = still_out();
    std::unique_lock lock(state.mutex);
    return state.changed.wait_until(lock, deadline, [&] { return state.count == 0; });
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
