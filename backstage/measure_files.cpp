#include "measure_files.h"

#include "audio_folder.h"
#include "audio_library.h"
#include "cue_import.h"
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

namespace {

// The tracks of the album a file carries the table of: its cue sheet (all
// in the file itself, whatever file the sheet names), or else its chapters.
// None for a file of one track.
std::vector<playlist::SheetTrack> CarriedTracks(const KELVARI_FILE_SHEET& carried) {
    std::vector<playlist::SheetTrack> tracks;
    if (!carried.cuesheet.empty()) {
        const playlist::CueSheet sheet =
            playlist::ParseCueSheet(QByteArray::fromStdString(carried.cuesheet));
        for (const playlist::CueTrack& t : sheet.tracks)
            if (t.file == sheet.tracks.front().file) tracks.push_back(playlist::TrackOf(sheet, t));
        if (tracks.size() >= 2) return tracks;
        tracks.clear();
    }
    if (carried.chapters.size() < 2) return tracks;
    const QString artist = playlist::DecodeLossless(QByteArray::fromStdString(carried.artist));
    const QString album = playlist::DecodeLossless(QByteArray::fromStdString(carried.album));
    std::int64_t last = -1;
    for (std::size_t i = 0; i < carried.chapters.size(); ++i) {
        const auto& chapter = carried.chapters[i];
        // In CD frames, as a sheet counts; a CD's chapters fall on them.
        const std::int64_t start = (chapter.start_frame + playlist::kSamplesPerCueFrame / 2) /
                                   playlist::kSamplesPerCueFrame;
        if (start <= last) return {};
        last = start;
        playlist::SheetTrack t;
        t.range.number = int(i + 1);
        t.range.start = start;
        t.range.performer = artist;
        t.range.album = album;
        const QString title = playlist::DecodeLossless(QByteArray::fromStdString(chapter.title));
        t.name = title.trimmed().isEmpty() ? playlist::UntitledTrackName(t.range.number) : title;
        if (!tracks.empty()) tracks.back().range.end = start;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

} // namespace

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
    // And what the file says of the album in it, when that was asked.
    KELVARI_FILE_SHEET carried;
    bool carried_read = false;
    for (std::size_t i = 0; i < s.paths.size() && !s.cancel.load(); ++i) {
        // Each file is opened only to be measured, by its headers, and never
        // enters the device's mix.
        const std::optional<playlist::SheetTrack>& listed =
            i < s.tracks.size() ? s.tracks[i] : std::optional<playlist::SheetTrack>();
        // A file given alone may carry the table of the album it holds.
        if (s.paths[i] != measured_path || i == 0 || (!listed && !carried_read)) {
            carried = {};
            measured_seconds =
                KELVARI_FileSecondsAndSheet(s.paths[i].c_str(), listed ? nullptr : &carried);
            measured_path = s.paths[i];
            carried_read = !listed;
        }
        std::vector<std::optional<playlist::SheetTrack>> tracks;
        if (listed)
            tracks.push_back(listed);
        else
            for (playlist::SheetTrack& t : CarriedTracks(carried))
                tracks.push_back(std::move(t));
        if (tracks.empty()) tracks.push_back(std::nullopt);
        Measured& m = s.results[i];
        for (const auto& track : tracks) {
            double seconds = measured_seconds;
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
            if (seconds < 0) continue;
            m.opened = true;
            m.seconds = seconds;
            // The line keeps the path the engine was given, as text, so the two
            // always agree. A name with a line break could not live in a line.
            const QString path = playlist::DecodeFileName(QByteArray::fromStdString(s.paths[i]));
            const QString duration =
                playlist::DurationToStr(std::int64_t(std::max(0.0, std::trunc(seconds))));
            if (!path.contains(u'\n') && !path.contains(u'\r'))
                m.lines << (track
                                ? playlist::MakeTrackLine(track->name, duration, path, track->range)
                                : playlist::MakePlaylistLine(playlist::FileNameOf(path), duration,
                                                             path));
        }
        s.done.store(int(i + 1), std::memory_order_release);
    }
}

} // namespace kelvari::backstage
