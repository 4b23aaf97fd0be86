#include "cue_sheet.h"

#include "legacy_text.h"
#include "lossless_text.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <optional>

namespace kelvari::playlist {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The sheet's bytes in an encoding that keeps ASCII as ASCII: UTF-16 (told
// by its mark) becomes UTF-8, a UTF-8 mark goes.
QByteArray AsciiCompatible(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (!le && !be) return bytes;
    QList<char16_t> units;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = std::uint8_t(bytes[le ? i : i + 1]),
                   hi = std::uint8_t(bytes[le ? i + 1 : i]);
        units.push_back(char16_t(lo | hi << 8));
    }
    return QString(reinterpret_cast<const QChar*>(units.constData()), units.size()).toUtf8();
}

// A line's words: bare ones end at a space, quoted ones at their closing
// quote (or the line's end), the quotes left out.
struct Word {
    QByteArray text;
    qsizetype from; // where it starts in the line, its quote included
};
QList<Word> Words(QByteArrayView line) {
    QList<Word> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        if (i >= line.size()) break;
        const qsizetype from = i;
        if (line[i] == '"') {
            const qsizetype close = line.indexOf('"', i + 1);
            const qsizetype end = close < 0 ? line.size() : close;
            words.push_back({line.sliced(i + 1, end - i - 1).toByteArray(), from});
            i = close < 0 ? line.size() : close + 1;
        } else {
            qsizetype end = i;
            while (end < line.size() && !IsSpace(line[end]))
                ++end;
            words.push_back({line.sliced(i, end - i).toByteArray(), from});
            i = end;
        }
    }
    return words;
}

// The value of TITLE or PERFORMER: a quoted word, or the rest of the line
// when it is written bare (spaces and all).
QByteArray TextValue(QByteArrayView line, const QList<Word>& words) {
    if (words.size() < 2) return {};
    if (line[words[1].from] == '"') return words[1].text;
    return line.sliced(words[1].from).trimmed().toByteArray();
}

// The file FILE names: a quoted word, or a bare name (which may hold
// spaces) up to the type at the line's end.
QByteArray FileValue(QByteArrayView line, const QList<Word>& words) {
    if (words.size() < 2) return {};
    if (line[words[1].from] == '"' || words.size() == 2) return words[1].text;
    return line.sliced(words[1].from, words.last().from - words[1].from).trimmed().toByteArray();
}

std::optional<int> Number(const QByteArray& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

std::int64_t ParseCueTime(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 3) return -1;
    std::int64_t v[3];
    for (int i = 0; i < 3; ++i) {
        const QByteArray& p = parts[i];
        if (p.isEmpty() || p.size() > (i == 0 ? 6 : 2)) return -1;
        for (char c : p)
            if (c < '0' || c > '9') return -1;
        v[i] = p.toLongLong();
    }
    if (v[1] >= 60 || v[2] >= kCueFramesPerSecond) return -1;
    return (v[0] * 60 + v[1]) * kCueFramesPerSecond + v[2];
}

bool HasCueExtension(const QString& name) {
    return name.endsWith(QLatin1StringView(".cue"), Qt::CaseInsensitive);
}

CueSheet ParseCueSheet(const QByteArray& raw) {
    CueSheet sheet;
    const QByteArray bytes = AsciiCompatible(raw);
    // One encoding for the whole sheet, told by all of its text at once: a
    // single title is too short to tell GBK from Big5.
    const char* encoding = "UTF-8";
    FromAnyText(bytes, &encoding);
    sheet.encoding = encoding;
    const auto text = [&](const QByteArray& value) -> QString {
        if (value.isEmpty()) return {};
        if (qstrcmp(encoding, "UTF-8") != 0)
            if (auto decoded = FromLegacy(value, encoding)) return *decoded;
        return DecodeLossless(value);
    };

    struct Read {
        CueTrack track;
        bool has_start = false;
    };
    std::vector<Read> read;
    int file = -1;
    const auto split = [](const QByteArray& all) {
        QList<QByteArrayView> lines;
        qsizetype from = 0;
        for (qsizetype i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != '\r' && all[i] != '\n') continue;
            lines.push_back(QByteArrayView(all).sliced(from, i - from));
            if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n') ++i;
            from = i + 1;
        }
        return lines;
    };
    for (const QByteArrayView line : split(bytes)) {
        const QList<Word> words = Words(line);
        if (words.isEmpty()) continue;
        const QByteArray command = words[0].text.toUpper();
        if (command == "FILE") {
            const QByteArray name = FileValue(line, words);
            if (name.isEmpty()) {
                sheet.damaged = true;
                continue;
            }
            sheet.files.push_back({name, text(name)});
            file = int(sheet.files.size()) - 1;
        } else if (command == "TRACK") {
            if (file < 0) {
                // A track with no file to be in cannot be played.
                sheet.damaged = true;
                read.push_back({});
                read.back().track.file = -1;
                continue;
            }
            Read r;
            r.track.number = words.size() > 1 ? Number(words[1].text).value_or(0) : 0;
            r.track.file = file;
            read.push_back(r);
        } else if (command == "INDEX") {
            if (read.empty() || words.size() < 3) continue;
            const std::optional<int> which = Number(words[1].text);
            const std::int64_t at = ParseCueTime(words[2].text);
            if (!which || at < 0) {
                sheet.damaged = true;
                continue;
            }
            // The track starts at INDEX 01, in the file named last: a
            // pregap may lie at the end of the file before.
            if (*which == 1 && read.back().track.file >= 0) {
                read.back().track.start = at;
                read.back().track.file = file;
                read.back().has_start = true;
            }
        } else if (command == "TITLE" || command == "PERFORMER") {
            const QString value = text(TextValue(line, words));
            QString& where = read.empty() ? (command == "TITLE" ? sheet.title : sheet.performer)
                                          : (command == "TITLE" ? read.back().track.title
                                                                : read.back().track.performer);
            where = value;
        }
        // REM, CATALOG, FLAGS, ISRC, PREGAP and the rest change nothing heard.
    }

    // Only tracks that start, each after the one before it in its file.
    std::vector<std::int64_t> last_start(sheet.files.size(), -1);
    for (const Read& r : read) {
        if (!r.has_start || r.track.file < 0) {
            sheet.damaged = true;
            continue;
        }
        std::int64_t& last = last_start[std::size_t(r.track.file)];
        if (r.track.start <= last) {
            sheet.damaged = true;
            continue;
        }
        last = r.track.start;
        sheet.tracks.push_back(r.track);
    }
    // A sheet with something in it but no track to play is no sheet.
    if (sheet.tracks.empty() && !bytes.trimmed().isEmpty()) sheet.damaged = true;
    // From the last track back: each ends where the next in its file starts.
    std::vector<std::int64_t> next_start(sheet.files.size(), -1);
    for (auto t = sheet.tracks.rbegin(); t != sheet.tracks.rend(); ++t) {
        t->end = next_start[std::size_t(t->file)];
        next_start[std::size_t(t->file)] = t->start;
    }
    return sheet;
}

} // namespace kelvari::playlist
