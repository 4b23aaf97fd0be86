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
//
// What the two share lives in a block that each holds. A job that is given up
// while its thread is still inside a read that does not return (a network
// mount that hung) lets that thread go with the block it holds: it ends by
// itself if the read ever returns, and the window never waits for it.
#pragma once

#include "background_job.h"
#include "cue_import.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvari::backstage {

struct Measured {
    bool opened = false; // the audio library could open it
    double seconds = 0;  // its length, when opened
    // Its playlist lines, made here rather than on the window's thread: one,
    // or one a track for a file that carries the table of its album; none
    // when it cannot be listed (not opened, or a name with a line break).
    QStringList lines;
};

class MeasureJob {
public:
    // Starts measuring `paths` (in the file system's own encoding), in order;
    // with `expand_folders`, a folder among them stands for the audio files
    // under it. A playlist file among them stands for the files it lists.
    explicit MeasureJob(std::vector<std::string> paths, bool expand_folders = false);
    // Stops after the current file: a thread that is still reading is let go.
    ~MeasureJob() { cancel(); }

    // The files to measure are known.
    bool listed() const { return shared_->listed.load(std::memory_order_acquire); }
    // How many there are, and which, once listed.
    int total() const { return int(shared_->paths.size()); }
    const std::string& path(int i) const { return shared_->paths[std::size_t(i)]; }
    // Once listed: the playlists' entries that are no local files, left out,
    // and the playlists that could not be read whole.
    int notLocal() const { return shared_->not_local; }
    const std::vector<std::string>& damaged() const { return shared_->damaged; }
    // Files measured so far; their results are final.
    int done() const { return shared_->done.load(std::memory_order_acquire); }
    bool finished() const { return job_.finished(); }
    // Once finished: what stopped the listing or the measuring part way
    // (memory ran out); empty when nothing did. What was done before stays.
    const std::string& failure() const { return job_.failure(); }
    // No further file is started; what was measured is kept.
    void cancel() { shared_->cancel.store(true); }
    // The result of file `i`, for i < done().
    const Measured& result(int i) const { return shared_->results[std::size_t(i)]; }

private:
    struct Shared {
        static std::shared_ptr<Shared> make(std::vector<std::string> paths, bool expand_folders) {
            auto shared = std::make_shared<Shared>();
            shared->paths = std::move(paths);
            shared->expand_folders = expand_folders;
            return shared;
        }
        std::vector<std::string> paths; // written by the job before `listed` is set
        std::vector<std::optional<playlist::SheetTrack>> tracks; // one for each of `paths`
        bool expand_folders = false;
        int not_local = 0;                // written with `paths`
        std::vector<std::string> damaged; // written with `paths`
        std::vector<Measured> results;    // entry i written by the job before `done` passes i
        std::atomic<bool> listed{false};
        std::atomic<int> done{0};
        std::atomic<bool> cancel{false};
    };
    static void run(Shared& shared);

    std::shared_ptr<Shared> shared_;
    // Its result is the count of files done; what they came to is in `shared_`.
    BackgroundJob<int> job_;
};

} // namespace kelvari::backstage
