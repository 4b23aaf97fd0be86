// A thread doing one errand for the window that the window never waits for
// while it is stuck: a read of a network mount that stopped answering can
// hold it for good. Its owner lets it go then, and it ends by itself if the
// read ever returns, tidying up after itself.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kelvari::app {

class DetachableThread {
public:
    // Runs `work`; then, if the owner has let the thread go meanwhile,
    // `orphaned`, which tidies up what nobody will take now. Both must hold
    // what they use themselves (by value or shared), never the owner.
    DetachableThread(std::function<void()> work, std::function<void()> orphaned = {});
    ~DetachableThread(); // release()
    DetachableThread(const DetachableThread&) = delete;
    DetachableThread& operator=(const DetachableThread&) = delete;

    // Joins a thread whose work is done (true), or lets a running one go
    // (false). Once only; later calls say the same again.
    bool release();

    // Threads let go that have not ended yet: the program's end does not wait for them.
    static int stillRunning() { return still_running_.load(); }

private:
    // Who ends first: 0 neither, 1 the work (the owner joins), 2 the owner
    // (the thread counts itself out of stillRunning() when it ends).
    std::shared_ptr<std::atomic<int>> ended_first_;
    std::thread thread_;
    bool released_ = false;
    bool joined_ = false;
    static std::atomic<int> still_running_;
};

} // namespace kelvari::app
