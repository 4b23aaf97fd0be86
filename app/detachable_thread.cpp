#include "detachable_thread.h"

namespace kelvari::app {

std::atomic<int> DetachableThread::still_running_{0};

DetachableThread::DetachableThread(std::function<void()> work, std::function<void()> orphaned)
    : ended_first_(std::make_shared<std::atomic<int>>(0)) {
    thread_ = std::thread(
        [ended_first = ended_first_, work = std::move(work), orphaned = std::move(orphaned)] {
            work();
            int running = 0;
            if (ended_first->compare_exchange_strong(running, 1)) return;
            if (orphaned) orphaned();
            --still_running_;
        });
}

DetachableThread::~DetachableThread() {
    release();
}

bool DetachableThread::release() {
    if (released_) return joined_;
    released_ = true;
    // Counted before the exchange, so that the thread never counts itself
    // out before it has been counted in.
    ++still_running_;
    int running = 0;
    if (ended_first_->compare_exchange_strong(running, 2)) {
        thread_.detach();
        return false;
    }
    --still_running_;
    thread_.join();
    joined_ = true;
    return true;
}

} // namespace kelvari::app
