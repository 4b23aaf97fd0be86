/*
 * Carries a signal out of its handler into the event loop: OnSignal writes a byte to the pipe, the
 * notifier wakes the loop, and the slot empties the pipe and calls quit_. The handler is given no
 * object, so it finds the pipe through g_write_fd.
 */
#include "end_signals.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kelvari::desktop {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
// The pipe's end the handler writes to; -1 when no instance listens.
volatile sig_atomic_t g_write_fd = -1;

void OnSignal(int) {
    const int fd = g_write_fd;
    if (fd < 0) return;
    const char byte = 1;
    // Full (many signals at once): one byte waiting is as good as many.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

} // namespace

struct EndSignals::Pipe {
    int fds[2] = {-1, -1};
    std::array<struct sigaction, kSignals.size()> before{};
    ~Pipe() {
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

EndSignals::EndSignals(std::function<void()> quit)
    : pipe_(std::make_unique<Pipe>()), quit_(std::move(quit)) {
    // On failure the signals keep their old handling, and fds[1] stays -1, which tells the
    // destructor there is nothing to undo.
    if (::pipe2(pipe_->fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Set before the handlers go in, so the first signal has somewhere to write.
    g_write_fd = pipe_->fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &pipe_->before[i]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_->fds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        // Emptied completely, since a byte left behind would activate the notifier again.
        char bytes[64];
        while (::read(pipe_->fds[0], bytes, sizeof bytes) > 0) {
        }
        if (quit_) quit_();
    });
}

EndSignals::~EndSignals() {
    if (pipe_->fds[1] < 0) return;
    // The old handling returns first, so that no new signal reaches OnSignal once the pipe closes.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &pipe_->before[i], nullptr);
    g_write_fd = -1;
    notifier_.reset();
}

} // namespace kelvari::desktop
