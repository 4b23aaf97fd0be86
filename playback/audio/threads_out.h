#pragma once
// A count of threads let go (a read that never returns is not waited for)
// that have not ended yet, for the end of the program to wait on a while.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace kelvari::audio {

class ThreadsOut {
public:
    void countIn();
    // Told under the lock, so that whoever waits and then ends the program
    // has seen the thread's last step.
    void countOut();
    int count() const;
    // True once none is out; false when the deadline came first.
    bool waitUntilNone(std::chrono::steady_clock::time_point deadline);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0; // guarded by mutex_
};

// A value that is never destroyed: a thread let go may end after the
// program's last destructors ran, and still count itself out.
template <typename T> class NeverDestroyed {
public:
    NeverDestroyed() { ::new (&value_) T; }
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    T& operator*() { return value_; }

private:
    union {
        T value_;
    };
};

} // namespace kelvari::audio
