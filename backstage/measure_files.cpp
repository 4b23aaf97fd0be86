#include "measure_files.h"

#include "audio_folder.h"
#include "audio_library.h"
#include "cue_sheet.h"
#include "duration_text.h"
#include "lossless_text.h"
#include "playlist_import.h"
#include "playlist_line.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvari::backstage {

MeasureJob::MeasureJob(std::vector<std::string> paths, bool expand_folders)
    : shared_(Shared::make(std::move(paths), expand_folders)), job_([shared = shared_] {
          run(*shared);
          return shared->done.load();
      }) {}

void MeasureJob::run(Shared& s) {
    if (s.expand_folders) s.paths = playlist::ExpandFolders(s.paths, &s.cancel);
    // A playlist given stands for the files it lists.
    playlist::ImportedPaths imported = playlist::ExpandPlaylists(s.paths, &s.cancel);
    s.paths = std::move(imported.paths);
    s.tracks = std::move(imported.tracks);
    s.not_local = imported.not_local;
    s.damaged = std::move(imported.damaged);
    s.results.resize(s.paths.size());
    s.listed.store(true, std::memory_order_release);
    // The tracks of one album follow one another in one file, measured once.
    std::string measured_path;
    double measured_seconds = -1;
    for (std::size_t i = 0; i < s.paths.size() && !s.cancel.load(); ++i) {
        // Each file is opened only to be measured, by its headers, and never
        // enters the device's mix.
        if (s.paths[i] != measured_path || i == 0) {
            measured_seconds = KELVARI_FileSeconds(s.paths[i].c_str());
            measured_path = s.paths[i];
        }
        double seconds = measured_seconds;
        const std::optional<playlist::SheetTrack>& track =
            i < s.tracks.size() ? s.tracks[i] : std::optional<playlist::SheetTrack>();
        if (track && seconds >= 0) {
            // A track runs to the next one's start, the last one to the
            // file's end; one that starts past the end is not there.
            const auto& range = track->range;
            const double from = double(range.start) / playlist::kCueFramesPerSecond;
            seconds = range.end >= 0
                          ? double(range.end - range.start) / playlist::kCueFramesPerSecond
                          : seconds - from;
            if (from >= measured_seconds) seconds = -1;
        }
        Measured& m = s.results[i];
        if (seconds >= 0) {
            m.opened = true;
            m.seconds = seconds;
        }
        // The line keeps the path the engine was given, as text, so the two
        // always agree. A name with a line break could not live in a line.
        const QString path = playlist::DecodeFileName(QByteArray::fromStdString(s.paths[i]));
        const QString duration =
            playlist::DurationToStr(std::int64_t(std::max(0.0, std::trunc(m.seconds))));
        if (m.opened && !path.contains(u'\n') && !path.contains(u'\r'))
            m.line = track ? playlist::MakeTrackLine(track->name, duration, path, track->range)
                           : playlist::MakePlaylistLine(playlist::FileNameOf(path), duration, path);
        s.done.store(int(i + 1), std::memory_order_release);
    }
}

} // namespace kelvari::backstage
