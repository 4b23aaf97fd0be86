// Measuring the files being added to the playlist, on a thread of its own, so
// that the window goes on answering however many files there are and however
// long each takes to open.
//
// Threads: the job's thread first lists the folders it was handed, when asked
// to, and publishes the list. Then it opens each file through the audio
// library (which any thread may call), writes its result, and publishes the
// count of files done. The window's thread reads `listed()` and `done()` at
// any time, the list once it is published and the results of the files
// counted, and may ask the job to stop after the current file.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kelvari::app {

struct Measured {
    bool opened = false; // the audio library could open it
    double seconds = 0;  // its length, when opened
};

class MeasureJob {
public:
    // Starts measuring `paths` (in the file system's own encoding), in order;
    // with `expand_folders`, a folder among them stands for the audio files
    // under it.
    explicit MeasureJob(std::vector<std::string> paths, bool expand_folders = false);
    ~MeasureJob(); // stops after the current file and joins
    MeasureJob(const MeasureJob&) = delete;
    MeasureJob& operator=(const MeasureJob&) = delete;

    // The files to measure are known.
    bool listed() const { return listed_.load(std::memory_order_acquire); }
    // How many there are, and which, once listed.
    int total() const { return int(paths_.size()); }
    const std::string& path(int i) const { return paths_[std::size_t(i)]; }
    // Files measured so far; their results are final.
    int done() const { return done_.load(std::memory_order_acquire); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // No further file is started; what was measured is kept.
    void cancel() { cancel_.store(true); }
    // The result of file `i`, for i < done().
    const Measured& result(int i) const { return results_[std::size_t(i)]; }

private:
    void run();

    std::vector<std::string> paths_; // written by the job before listed_ is set
    const bool expand_folders_;
    std::vector<Measured> results_; // entry i written by the job before done_ passes i
    std::atomic<bool> listed_{false};
    std::atomic<int> done_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace kelvari::app
