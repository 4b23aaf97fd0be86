#include "cue_import.h"

#include "lossless_text.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kelvari::playlist {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

// The part of a name after its last folder, "/" or "\" (a sheet written on
// Windows may name "C:\Music\album.wav").
QByteArray LastPart(const QByteArray& name) {
    return name.mid(std::max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
}

// Audio files an album is kept in, the lossless ones first: when a folder
// holds the album twice, the better copy plays.
constexpr const char* kAlbumExtensions[] = {"flac", "ape",  "wv",  "tta", "tak",
                                            "wav",  "aiff", "aif", "m4a", "ogg",
                                            "opus", "mp3",  "wma", "aac", "ac3"};
int AlbumRank(const QString& suffix) {
    int rank = 0;
    for (const char* e : kAlbumExtensions) {
        if (suffix.compare(QLatin1StringView(e), Qt::CaseInsensitive) == 0) return rank;
        ++rank;
    }
    return -1;
}

// The name without its last extension.
QString Stem(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

std::string FindCueAudio(const std::string& folder, const CueFile& file) {
    const QByteArray bytes = LastPart(file.bytes);
    const QByteArray utf8 = LastPart(EncodeFileName(file.name));
    if (bytes.isEmpty()) return {};
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (const QByteArray& name : {bytes, utf8})
        if (IsFile(prefix + name.toStdString())) return prefix + name.toStdString();
    // The folder's names against the name's text, letter case aside: the
    // same name, or else the same stem with the best of the album formats.
    const QString wanted = DecodeFileName(utf8);
    const QString wanted_stem = Stem(wanted);
    std::string same_name, same_stem;
    int best_rank = -1;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        const std::string entry = it->path().filename().string();
        const QString name = DecodeFileName(QByteArray::fromStdString(entry));
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            if (same_name.empty() || entry < same_name) same_name = entry;
            continue;
        }
        if (Stem(name).compare(wanted_stem, Qt::CaseInsensitive) != 0) continue;
        const int rank = AlbumRank(QFileInfo(name).suffix());
        if (rank < 0) continue;
        if (best_rank < 0 || rank < best_rank || (rank == best_rank && entry < same_stem)) {
            best_rank = rank;
            same_stem = entry;
        }
    }
    if (!same_name.empty()) return prefix + same_name;
    if (!same_stem.empty()) return prefix + same_stem;
    return {};
}

QString UntitledTrackName(int number) {
    return QStringLiteral("音轨 %1").arg(number, 2, 10, QLatin1Char('0'));
}

std::vector<SheetTrack> TracksOf(const CueSheet& sheet, const std::string& folder) {
    std::vector<std::string> audio(sheet.files.size());
    std::vector<bool> looked(sheet.files.size(), false);
    std::vector<SheetTrack> tracks;
    for (const CueTrack& t : sheet.tracks) {
        const auto f = std::size_t(t.file);
        if (!looked[f]) {
            audio[f] = FindCueAudio(folder, sheet.files[f]);
            looked[f] = true;
        }
        SheetTrack track = TrackOf(sheet, t);
        // A file not found keeps the name the sheet gives, to be counted
        // with the files that cannot be opened.
        track.audio = audio[f].empty()
                          ? (folder.empty() ? "" : folder + "/") +
                                LastPart(EncodeFileName(sheet.files[f].name)).toStdString()
                          : audio[f];
        tracks.push_back(std::move(track));
    }
    return tracks;
}

SheetTrack TrackOf(const CueSheet& sheet, const CueTrack& t) {
    SheetTrack track;
    track.name = t.title.trimmed().isEmpty() ? UntitledTrackName(t.number) : t.title;
    track.range.number = t.number;
    track.range.start = t.start;
    track.range.end = t.end;
    track.range.performer = t.performer.isEmpty() ? sheet.performer : t.performer;
    track.range.album = sheet.title;
    return track;
}

} // namespace kelvari::playlist
