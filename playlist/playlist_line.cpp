#include "playlist_line.h"

namespace kelvari::playlist {

QStringList SplitPlaylistLine(const QString& line) {
    QStringList fields;
    if (line.isEmpty()) return fields;
    qsizetype i = 0;
    while (true) {
        QString field;
        if (i < line.size() && line[i] == u'"') {
            // Quoted: up to the closing quote, "" standing for one quote.
            ++i;
            while (i < line.size()) {
                if (line[i] == u'"') {
                    if (i + 1 < line.size() && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            // Anything between the closing quote and the next bar belongs to it.
            while (i < line.size() && line[i] != u'|')
                field += line[i++];
        } else {
            const qsizetype bar = line.indexOf(u'|', i);
            const qsizetype end = bar < 0 ? line.size() : bar;
            field = line.mid(i, end - i);
            i = end;
        }
        fields << field;
        if (i >= line.size()) break;
        ++i; // the bar
        if (i == line.size()) {
            fields << QString(); // a bar at the very end
            break;
        }
    }
    return fields;
}

namespace {
// A field holding a bar or a quote is written quoted, with its quotes doubled.
QString field_text(const QString& field) {
    if (!field.contains(u'|') && !field.contains(u'"')) return field;
    QString quoted = field;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
} // namespace

QString MakePlaylistLine(const QString& name, const QString& duration, const QString& path) {
    return field_text(name) + u'|' + field_text(duration) + u'|' + field_text(path);
}

QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

namespace {

constexpr QStringView kTrackMark = u"cue:";

// "cue:NUMBER:START:END", END empty for the file's end.
std::optional<TrackRange> ParseTrackField(QStringView field) {
    if (!field.startsWith(kTrackMark)) return std::nullopt;
    const QList<QStringView> parts = field.mid(kTrackMark.size()).split(u':');
    if (parts.size() != 3) return std::nullopt;
    bool ok_number = false, ok_start = false, ok_end = true;
    TrackRange track;
    track.number = parts[0].toInt(&ok_number);
    track.start = parts[1].toLongLong(&ok_start);
    if (!parts[2].isEmpty()) track.end = parts[2].toLongLong(&ok_end);
    if (!ok_number || !ok_start || !ok_end || track.number < 0 || track.start < 0 ||
        (track.end >= 0 && track.end <= track.start) || (!parts[2].isEmpty() && track.end < 0))
        return std::nullopt;
    return track;
}

QString TrackField(const TrackRange& track) {
    return kTrackMark.toString() + QString::number(track.number) + u':' +
           QString::number(track.start) + u':' +
           (track.end >= 0 ? QString::number(track.end) : QString());
}

bool FromFields(const QStringList& fields, Entry& entry) {
    if (fields.size() == 3) {
        entry = {fields[0], fields[1], fields[2], std::nullopt};
        return true;
    }
    if (fields.size() != 6) return false;
    std::optional<TrackRange> track = ParseTrackField(fields[3]);
    if (!track) return false;
    track->performer = fields[4];
    track->album = fields[5];
    entry = {fields[0], fields[1], fields[2], std::move(track)};
    return true;
}

} // namespace

bool ParseEntry(const QString& line, Entry& entry) {
    // Without quotes, the fields are what lies between the bars: found
    // without making a list, since every rebuild reads every line.
    if (!line.contains(u'"')) {
        const qsizetype first = line.indexOf(u'|');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u'|', first + 1);
        if (second < 0) return false;
        const qsizetype third = line.indexOf(u'|', second + 1);
        if (third < 0) {
            entry = {line.left(first), line.mid(first + 1, second - first - 1),
                     line.mid(second + 1), std::nullopt};
            return true;
        }
        if (!QStringView(line).mid(third + 1).startsWith(kTrackMark)) return false;
    }
    return FromFields(SplitPlaylistLine(line), entry);
}

QString MakeTrackLine(const QString& name, const QString& duration, const QString& path,
                      const TrackRange& track) {
    return MakePlaylistLine(name, duration, path) + u'|' + TrackField(track) + u'|' +
           field_text(track.performer) + u'|' + field_text(track.album);
}

QString MakeEntryLine(const Entry& entry) {
    return entry.track ? MakeTrackLine(entry.name, entry.duration, entry.path, *entry.track)
                       : MakePlaylistLine(entry.name, entry.duration, entry.path);
}

} // namespace kelvari::playlist
