// A listener at the other end of the FIFO that SDL's "disk" audio driver
// writes into: the test plays the device's listener, and a device whose
// listener stops finds its next write failing, as an unplugged card's would.
#pragma once

#include "test_support.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvari::test {

// Reads what the device plays from the FIFO, on a thread of its own, and
// keeps the ramp's frame numbers (silence left out).
class Listener {
public:
    explicit Listener(const std::string& fifo) {
        // Opened at once, so a device opening meanwhile finds a listener.
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // A small pipe, so that little is held between the device and us.
        ::fcntl(fd_, F_SETPIPE_SZ, 4096);
        thread_ = std::thread([this] {
            std::vector<char> bytes;
            char chunk[4096];
            while (!stop_) {
                pollfd wait{fd_, POLLIN, 0};
                ::poll(&wait, 1, 10);
                const ssize_t n = ::read(fd_, chunk, sizeof chunk);
                if (n <= 0) continue; // nothing yet, or no device writing now
                bytes.insert(bytes.end(), chunk, chunk + n);
                const std::size_t whole = bytes.size() / 4 * 4;
                std::lock_guard lock(mutex_);
                for (std::size_t i = 0; i < whole; i += 4) {
                    std::int16_t frame[2];
                    std::memcpy(frame, bytes.data() + i, 4);
                    const auto index = ramp_index(frame[0], frame[1]);
                    if (index >= 0)
                        heard_.push_back(index);
                    else if (frame[0] != 0 || frame[1] != 0)
                        ++strange_;
                }
                bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(whole));
            }
        });
    }
    // Stops listening: the device's next write fails.
    ~Listener() { stop(); }
    // The same, keeping what was heard: all of it is in heard() from now on.
    void stop() {
        if (fd_ < 0) return;
        stop_ = true;
        thread_.join();
        ::close(fd_);
        fd_ = -1;
    }
    std::vector<std::int64_t> heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    int strange() const {
        std::lock_guard lock(mutex_);
        return strange_;
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::int64_t> heard_;
    int strange_ = 0;
    std::thread thread_;
};

} // namespace kelvari::test
