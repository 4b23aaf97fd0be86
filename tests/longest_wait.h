// How long the window's event loop went without an answer: a timer (every
// 10 ms unless told) ticks on the loop, and the longest time between two of its ticks is the
// longest a person (or a D-Bus caller) would have waited.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace kelvari::test {

class LongestWait {
public:
    explicit LongestWait(int tick_ms = 10) {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.start(tick_ms);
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
