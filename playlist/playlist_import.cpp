#include "playlist_import.h"

#include "cue_import.h"
#include "legacy_text.h"
#include "lossless_text.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace kelvari::playlist {
namespace {

namespace fs = std::filesystem;

enum class Format { M3u, M3u8, Pls, Xspf, Cue };

Format FormatOf(const QString& name) {
    if (HasCueExtension(name)) return Format::Cue;
    if (name.endsWith(QLatin1StringView(".m3u8"), Qt::CaseInsensitive)) return Format::M3u8;
    if (name.endsWith(QLatin1StringView(".pls"), Qt::CaseInsensitive)) return Format::Pls;
    if (name.endsWith(QLatin1StringView(".xspf"), Qt::CaseInsensitive)) return Format::Xspf;
    return Format::M3u;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// A playlist deeper in playlists than this is not read: no list people make
// nests so deep, and the reading keeps to a bounded stack.
constexpr int kDeepest = 32;
// Nor more of one than this: a playlist of a million entries is a few dozen
// megabytes.
constexpr qsizetype kLargest = qsizetype(64) << 20;

class Reader {
public:
    explicit Reader(const std::atomic<bool>* cancel) : cancel_(cancel) {}

    ImportedPaths result;

    bool cancelled() const { return cancel_ && cancel_->load(); }

    // A path given to the add, or listed in a playlist.
    void take(const std::string& path, int depth, std::optional<SheetTrack> track = std::nullopt) {
        const QString name = DecodeFileName(QByteArray::fromStdString(path));
        if (!HasPlaylistExtension(name) && !HasCueExtension(name)) {
            add(path, std::move(track));
            return;
        }
        std::error_code ec;
        const fs::path canonical = fs::canonical(fs::path(path), ec);
        // Only a plain file: reading a pipe or a device could wait for ever.
        std::ifstream file;
        if (!ec && fs::is_regular_file(canonical, ec)) file.open(canonical, std::ios::binary);
        if (!file.is_open()) {
            add(path); // reported with the files that cannot be opened
            return;
        }
        if (!read_.insert(canonical.string()).second || depth >= kDeepest) return;
        const auto size =
            qsizetype(std::min<std::uintmax_t>(fs::file_size(canonical, ec), kLargest));
        QByteArray bytes(ec ? 0 : size, Qt::Uninitialized);
        file.read(bytes.data(), bytes.size());
        const qsizetype got = file.gcount();
        // Whole when all of it was read and nothing is left past the limit.
        const bool whole = !ec && !file.bad() && got == bytes.size() &&
                           file.peek() == std::ifstream::traits_type::eof();
        bytes.truncate(got);
        folder_stack_.push_back(fs::path(path).parent_path().string());
        bool damaged = !whole;
        switch (FormatOf(DecodeFileName(QByteArray::fromStdString(path)))) {
        case Format::M3u:
            damaged |= !m3u(bytes, false, depth);
            break;
        case Format::M3u8:
            damaged |= !m3u(bytes, true, depth);
            break;
        case Format::Pls:
            damaged |= !pls(bytes, depth);
            break;
        case Format::Xspf:
            damaged |= !xspf(bytes, depth);
            break;
        case Format::Cue:
            damaged |= !cue(bytes);
            break;
        }
        folder_stack_.pop_back();
        if (damaged) result.damaged.push_back(path);
    }

private:
    void add(const std::string& path, std::optional<SheetTrack> track = std::nullopt) {
        result.paths.push_back(path);
        result.tracks.push_back(std::move(track));
    }

    // A cue sheet's tracks, each in the audio file found for it. False when
    // the sheet is damaged.
    bool cue(const QByteArray& bytes) {
        const CueSheet sheet = ParseCueSheet(bytes);
        for (SheetTrack& track : TracksOf(sheet, folder_stack_.back())) {
            std::string audio = track.audio;
            add(audio, std::move(track));
        }
        return !sheet.damaged;
    }

    // An entry as written: a path (relative to the playlist's folder) or a
    // URI; `utf8`: the text is UTF-8 for certain (or bytes as they are).
    void entry(QByteArray text, bool utf8, int depth,
               std::optional<SheetTrack> track = std::nullopt) {
        text = text.trimmed();
        if (text.isEmpty()) return;
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
        const QString as_text = DecodeLossless(text);
        if (scheme.match(as_text).hasMatch()) {
            const QString path = FilePathFromUri(as_text);
            if (path.isEmpty()) {
                ++result.not_local;
                return;
            }
            take(EncodeFileName(path).toStdString(), depth + 1, std::move(track));
            return;
        }
        std::string path = text.toStdString();
        if (!utf8 && !FromUtf8(text)) {
            // Legacy Chinese text, unless its bytes as they stand name a file.
            if (const auto gb = FromGb18030(text)) {
                const std::string decoded = absolute(gb->toStdString());
                if (!Exists(absolute(path)) || Exists(decoded)) path = gb->toStdString();
            }
        }
        take(absolute(path), depth + 1, std::move(track));
    }

    std::string absolute(std::string path) const {
        if (path.empty() || path[0] == '/') return path;
        // "./#1 Hit.mp3" is how a name that begins with "#" is written: the
        // entry is the file itself, its path as the folder's own.
        while (path.size() > 2 && path.compare(0, 2, "./") == 0)
            path.erase(0, path.find_first_not_of('/', 2));
        const std::string& folder = folder_stack_.back();
        return folder.empty() ? path : folder + "/" + path;
    }

    // One entry a line; lines that start with "#" are comments and the
    // extended M3U's information. False when the text is not text.
    bool m3u(QByteArray bytes, bool utf8, int depth) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        bool text = true;
        // What the lines before an entry say of it: a track of an album in
        // one file is written as VLC reads one, with its start and stop.
        QString title, artist, album;
        double start = -1, stop = -1;         // -1: not said
        std::map<std::string, int> tracks_of; // tracks read so far, by file
        for (QByteArray line : bytes.split('\n')) {
            if (cancelled()) break;
            if (line.contains('\0')) {
                text = false;
                continue;
            }
            if (line.endsWith('\r')) line.chop(1);
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith('#')) {
                const auto value = [&](const char* tag) {
                    const QByteArray v = trimmed.mid(qsizetype(std::strlen(tag)));
                    return utf8 ? DecodeLossless(v) : FromAnyText(v);
                };
                const auto seconds = [&](const char* tag) {
                    bool ok = false;
                    const double v = trimmed.mid(qsizetype(std::strlen(tag))).toDouble(&ok);
                    return ok && v >= 0 && v < 1e7 ? v : -1.0;
                };
                if (trimmed.startsWith("#EXTINF:") && trimmed.contains(','))
                    title = value("#EXTINF:").section(u',', 1).trimmed();
                else if (trimmed.startsWith("#EXTART:"))
                    artist = value("#EXTART:").trimmed();
                else if (trimmed.startsWith("#EXTALB:"))
                    album = value("#EXTALB:").trimmed();
                else if (trimmed.startsWith("#EXTVLCOPT:start-time="))
                    start = seconds("#EXTVLCOPT:start-time=");
                else if (trimmed.startsWith("#EXTVLCOPT:stop-time="))
                    stop = seconds("#EXTVLCOPT:stop-time=");
                continue;
            }
            std::optional<SheetTrack> track;
            if ((start >= 0 || stop >= 0) && !trimmed.isEmpty()) {
                SheetTrack t;
                const auto frames = [](double s) {
                    return std::int64_t(std::llround(s * kCueFramesPerSecond));
                };
                t.range.start = start >= 0 ? frames(start) : 0;
                t.range.end = stop >= 0 ? frames(stop) : -1;
                t.range.number = ++tracks_of[trimmed.toStdString()];
                t.range.performer = artist;
                t.range.album = album;
                t.name = title.isEmpty() ? UntitledTrackName(t.range.number) : title;
                if (t.range.end < 0 || t.range.end > t.range.start) track = std::move(t);
            }
            entry(line, utf8, depth, std::move(track));
            title.clear();
            artist.clear();
            album.clear();
            start = stop = -1;
        }
        return text;
    }

    // "FileN=" lines under "[playlist]", in the order of their numbers.
    bool pls(QByteArray bytes, int depth) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        bool text = !bytes.contains('\0'), header = false, seen_header = false;
        std::map<long long, QByteArray> files;
        for (QByteArray line : bytes.split('\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
            if (line.startsWith('[')) {
                header = line.toLower() == "[playlist]";
                seen_header |= header;
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            if (!header || equals < 0) continue;
            const QByteArray key = line.left(equals).trimmed().toLower();
            if (!key.startsWith("file")) continue;
            bool number = false;
            const long long n = key.mid(4).toLongLong(&number);
            if (number) files.emplace(n, line.mid(equals + 1));
        }
        for (const auto& [n, value] : files) {
            if (cancelled()) break;
            entry(value, false, depth);
        }
        return text && (seen_header || bytes.trimmed().isEmpty());
    }

    // The location of each track, a URI, relative ones taken from the
    // playlist's folder.
    bool xspf(const QByteArray& bytes, int depth) {
        QXmlStreamReader xml(bytes);
        int in_track = 0;
        while (!xml.atEnd() && !cancelled()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1StringView("track"))
                    ++in_track;
                else if (in_track && xml.name() == QLatin1StringView("location"))
                    location(xml.readElementText().trimmed(), depth);
            } else if (xml.isEndElement() && xml.name() == QLatin1StringView("track")) {
                --in_track;
            }
        }
        return !xml.hasError() || cancelled();
    }

    void location(const QString& uri, int depth) {
        if (uri.isEmpty()) return;
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        if (scheme.match(uri).hasMatch()) {
            entry(EncodeLossless(uri), true, depth);
            return;
        }
        // A relative reference: its percent-encoded bytes are the name's.
        const QByteArray path = QByteArray::fromPercentEncoding(EncodeLossless(uri));
        if (path.contains('\0')) return;
        take(absolute(path.toStdString()), depth + 1);
    }

    const std::atomic<bool>* cancel_;
    std::set<std::string> read_;
    std::vector<std::string> folder_stack_;
};

} // namespace

bool HasPlaylistExtension(const QString& name) {
    static const char* const kExtensions[] = {".m3u", ".m3u8", ".pls", ".xspf"};
    for (const char* e : kExtensions)
        if (name.endsWith(QLatin1StringView(e), Qt::CaseInsensitive)) return true;
    return false;
}

ImportedPaths ExpandPlaylists(const std::vector<std::string>& paths,
                              const std::atomic<bool>* cancel) {
    Reader reader(cancel);
    for (const std::string& path : paths) {
        if (reader.cancelled()) break;
        reader.take(path, 0);
    }
    return std::move(reader.result);
}

} // namespace kelvari::playlist
