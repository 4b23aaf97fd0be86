// A wake-up call from the device callback to the report thread: posting never
// blocks, allocates or takes a lock, so the callback may do it.
#pragma once

#include <cerrno>
#include <semaphore.h>

namespace kelvari::audio {

class EndSignal {
public:
    EndSignal() { sem_init(&sem_, 0, 0); }
    ~EndSignal() { sem_destroy(&sem_); }
    EndSignal(const EndSignal&) = delete;
    EndSignal& operator=(const EndSignal&) = delete;

    void post() { sem_post(&sem_); }
    void wait() {
        while (sem_wait(&sem_) != 0 && errno == EINTR) {
        }
    }

private:
    sem_t sem_;
};

} // namespace kelvari::audio
