// How long the window's event loop went without an answer: a 10 ms timer
// ticks on the loop, and the longest time between two of its ticks is the
// longest a person (or a D-Bus caller) would have waited.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace kelvari::test {

class LongestWait {
public:
    LongestWait() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        ticker_.start(10);
    }
    // The longest wait so far, in ms, counting the one going on now.
    qint64 ms() {
        tick();
        return longest_;
    }

private:
    void tick() {
        longest_ = std::max(longest_, clock_.elapsed() - last_);
        last_ = clock_.elapsed();
    }
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 last_ = 0, longest_ = 0;
};

} // namespace kelvari::test
