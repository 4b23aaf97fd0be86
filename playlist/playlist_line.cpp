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

bool ParseEntry(const QString& line, Entry& entry) {
    // Without quotes, the fields are what lies between the bars: found
    // without making a list, since every rebuild reads every line.
    if (!line.contains(u'"')) {
        const qsizetype first = line.indexOf(u'|');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u'|', first + 1);
        if (second < 0 || line.indexOf(u'|', second + 1) >= 0) return false;
        entry = {line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1)};
        return true;
    }
    const QStringList fields = SplitPlaylistLine(line);
    if (fields.size() != 3) return false;
    entry = {fields[0], fields[1], fields[2]};
    return true;
}

} // namespace kelvari::playlist
