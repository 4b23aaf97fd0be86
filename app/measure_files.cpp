#include "measure_files.h"

#include "audio_folder.h"
#include "audio_library.h"

namespace kelvari::app {

MeasureJob::MeasureJob(std::vector<std::string> paths, bool expand_folders)
    : paths_(std::move(paths)), expand_folders_(expand_folders) {
    thread_ = std::thread(&MeasureJob::run, this);
}

MeasureJob::~MeasureJob() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void MeasureJob::run() {
    if (expand_folders_) paths_ = playlist::ExpandFolders(paths_, &cancel_);
    results_.resize(paths_.size());
    listed_.store(true, std::memory_order_release);
    for (std::size_t i = 0; i < paths_.size() && !cancel_.load(); ++i) {
        // Each file is opened only to be measured, then released; the library
        // returns a handle below 45 when it cannot open a file.
        const HSTREAM probe = BASS_StreamCreateFile(0, paths_[i].c_str(), 0, 0, 0);
        Measured& m = results_[i];
        if (probe >= 45) {
            m.opened = true;
            m.seconds =
                BASS_ChannelBytes2Seconds(probe, BASS_ChannelGetLength(probe, BASS_POS_BYTE));
        }
        BASS_StreamFree(probe);
        done_.store(int(i + 1), std::memory_order_release);
    }
    finished_.store(true, std::memory_order_release);
}

} // namespace kelvari::app
