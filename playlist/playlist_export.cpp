#include "playlist_export.h"

#include "cue_sheet.h"
#include "duration_text.h"
#include "lossless_text.h"
#include "playlist_line.h"

#include <QSaveFile>

namespace kelvari::playlist {

QByteArray MakeM3u8(const QStringList& lines, const QString& folder) {
    QString below = folder;
    if (!below.endsWith(u'/')) below += u'/';
    QByteArray out("#EXTM3U\n");
    for (const QString& line : lines) {
        Entry entry;
        if (!ParseEntry(line, entry) || entry.path.isEmpty()) continue;
        out += "#EXTINF:" + QByteArray::number(qint64(StrToDuration(entry.duration))) + ',';
        AppendLossless(out, entry.name);
        out += '\n';
        if (entry.track) {
            // A track of an album in one file, as VLC reads one: where in the
            // file it starts and stops, in seconds.
            const TrackRange& t = *entry.track;
            const auto seconds = [](std::int64_t frames) {
                return QByteArray::number(double(frames) / kCueFramesPerSecond, 'f', 6);
            };
            if (!t.performer.isEmpty()) AppendLossless(out.append("#EXTART:"), t.performer);
            if (!t.performer.isEmpty()) out += '\n';
            if (!t.album.isEmpty()) AppendLossless(out.append("#EXTALB:"), t.album);
            if (!t.album.isEmpty()) out += '\n';
            out += "#EXTVLCOPT:start-time=" + seconds(t.start) + '\n';
            if (t.end >= 0) out += "#EXTVLCOPT:stop-time=" + seconds(t.end) + '\n';
        }
        const bool relative = below.size() > 1 && entry.path.startsWith(below);
        const QStringView path =
            relative ? QStringView(entry.path).mid(below.size()) : QStringView(entry.path);
        // Written so that any reader takes the line whole: every reader trims
        // white space at either end of a line, which would name another file
        // (or none), so such a path is a file URI, its bytes escaped; and a
        // line that starts with "#" is a comment to every reader, so a name
        // like "#1 Hit.mp3" is written "./#1 Hit.mp3".
        if (path.front().isSpace() || path.back().isSpace())
            out += "file://" + EncodeFileName(entry.path).toPercentEncoding("/");
        else
            AppendLossless(out.append(path.startsWith(u'#') ? "./" : ""), path);
        out += '\n';
    }
    return out;
}

QString ExportPlaylistFile(const QString& path, const QStringList& lines) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    const QByteArray text = MakeM3u8(lines, folder);
    // A new file renamed into place: a write that fails half-way leaves what
    // stood there before, and never half a playlist.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace kelvari::playlist
