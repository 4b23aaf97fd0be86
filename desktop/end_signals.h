// The signals a desktop ends its programs with (SIGTERM at a logout or a
// shutdown, SIGHUP when its terminal goes, SIGINT from Ctrl+C): the player
// quits as it does from its window, so what it keeps at its end (the window's
// place, where it was playing) is kept then too. A handler may do next to
// nothing, so it only writes a byte to a pipe the event loop watches.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kelvari::desktop {

class EndSignals : public QObject {
public:
    // Runs `quit` from the event loop once one of the signals comes. One
    // instance at a time; the signals' old handling comes back when it goes.
    explicit EndSignals(std::function<void()> quit);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    struct Pipe;
    std::unique_ptr<Pipe> pipe_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> quit_;
};

} // namespace kelvari::desktop
