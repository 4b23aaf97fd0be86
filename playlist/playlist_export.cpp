#include "playlist_export.h"

#include "lossless_text.h"
#include "playlist_line.h"

namespace kelvari::playlist {
namespace {

// "mm:ss" or "h:mm:ss" in seconds; -1 for anything else.
long long Seconds(const QString& duration) {
    const QStringList parts = duration.split(u':');
    if (parts.size() < 2 || parts.size() > 3) return -1;
    long long seconds = 0;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0) return -1;
        seconds = seconds * 60 + value;
    }
    return seconds;
}

} // namespace

QByteArray MakeM3u8(const QStringList& lines, const QString& folder) {
    QString below = folder;
    if (!below.endsWith(u'/')) below += u'/';
    QByteArray out("#EXTM3U\n");
    for (const QString& line : lines) {
        Entry entry;
        if (!ParseEntry(line, entry) || entry.path.isEmpty()) continue;
        out += "#EXTINF:" + QByteArray::number(Seconds(entry.duration)) + ',';
        AppendLossless(out, entry.name);
        out += '\n';
        const bool relative = below.size() > 1 && entry.path.startsWith(below);
        AppendLossless(out, relative ? QStringView(entry.path).mid(below.size())
                                     : QStringView(entry.path));
        out += '\n';
    }
    return out;
}

} // namespace kelvari::playlist
