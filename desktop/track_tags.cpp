#include "track_tags.h"

#include "decoder.h"
#include "legacy_text.h"
#include "lossless_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvari::desktop {
namespace {

using playlist::FromGb18030;
using playlist::FromUtf8;

// Bytes shaped like legacy Chinese text (GB2312, GBK, GB18030) rather than
// Latin-1: every byte from 0x80 up opens a character of GBK's two-byte form
// (a lead 0x81..0xFE, then 0x40..0xFE but 0x7F) or of GB18030's four-byte form
// (lead, digit, lead, digit), and at least one character could not be Latin-1
// letters: both its bytes are from 0x80 up, its lead is one of Latin-1's
// control codes (0x80..0x9F), or it has four bytes. "Motörhead" pairs "ö" with
// an "r", "Café" ends on its "é": both stay Latin-1.
bool LegacyChineseShape(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    const auto lead = [](unsigned b) { return b >= 0x81 && b <= 0xFE; };
    const auto digit = [](unsigned b) { return b >= 0x30 && b <= 0x39; };
    bool telling = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned b = at(i);
        if (b < 0x80) continue;
        if (!lead(b)) return false;
        const unsigned second = at(i + 1);
        if (digit(second) && lead(at(i + 2)) && digit(at(i + 3))) {
            telling = true;
            i += 3;
        } else if (second >= 0x40 && second <= 0xFE && second != 0x7F) {
            telling = telling || second >= 0x80 || b <= 0x9F;
            i += 1;
        } else {
            return false;
        }
    }
    return telling;
}

QString Tag(const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e ? TagText(QByteArray(e->value)).trimmed() : QString();
}

} // namespace

QString TagText(const QByteArray& bytes) {
    std::optional<QString> utf8 = FromUtf8(bytes);
    if (!utf8) {
        if (LegacyChineseShape(bytes))
            if (auto gb = FromGb18030(bytes)) return *gb;
        return QString::fromLatin1(bytes);
    }
    QString text = std::move(*utf8);
    bool latin1 = true;
    for (const QChar c : text)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (latin1) {
        const QByteArray raw = text.toLatin1();
        if (LegacyChineseShape(raw))
            if (auto gb = FromGb18030(raw)) return *gb;
    }
    return text;
}

TrackTags ReadTrackTags(const QString& path) {
    TrackTags tags;
    // Opened as the player opens it to play: the path's bytes as the playlist
    // keeps them (a name that is not UTF-8 included), a regular file only (a
    // FIFO would never answer), as a file and never as a URL, and given up
    // on when its headers run past the byte budget or the storage stalls.
    const auto decoder = audio::Decoder::open(playlist::EncodeFileName(path).toStdString());
    if (!decoder) return tags;
    const AVFormatContext* format = &decoder->format();
    // The container's own tags first; Ogg and FLAC-in-Ogg keep theirs on the stream.
    std::vector<const AVDictionary*> dicts{format->metadata};
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            dicts.push_back(format->streams[i]->metadata);
    const auto first = [&](const char* key) {
        for (const AVDictionary* dict : dicts)
            if (QString value = Tag(dict, key); !value.isEmpty()) return value;
        return QString();
    };
    tags.title = first("title");
    tags.artist = first("artist");
    tags.album = first("album");
    tags.album_artist = first("album_artist");
    tags.genre = first("genre");
    // "3" or "3/12".
    tags.track_number = std::max(0, first("track").section(QLatin1Char('/'), 0, 0).toInt());
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0)
            continue;
        const AVCodecID codec = stream->codecpar->codec_id;
        if (codec != AV_CODEC_ID_MJPEG && codec != AV_CODEC_ID_PNG) continue;
        tags.cover = QByteArray(reinterpret_cast<const char*>(stream->attached_pic.data),
                                stream->attached_pic.size);
        tags.cover_suffix =
            codec == AV_CODEC_ID_PNG ? QStringLiteral("png") : QStringLiteral("jpg");
        break;
    }
    return tags;
}

QString TagsToolTip(const TrackTags& tags) {
    if (tags.artist.isEmpty() && tags.title.isEmpty()) return {};
    QString text = tags.artist;
    if (!tags.artist.isEmpty() && !tags.title.isEmpty()) text += QStringLiteral(" — ");
    text += tags.title;
    if (!tags.album.isEmpty()) text += QStringLiteral(" (") + tags.album + QLatin1Char(')');
    return text;
}

QString StoreCover(const TrackTags& tags, const QString& folder) {
    if (tags.cover.isEmpty()) return {};
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(tags.cover, QCryptographicHash::Sha256).toHex());
    const QString path = QDir(folder).filePath(hash + QLatin1Char('.') + tags.cover_suffix);
    // Named by its bytes: a file of that name already holds them.
    if (QFileInfo::exists(path)) return path;
    if (!QDir().mkpath(folder)) return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(tags.cover) != tags.cover.size() ||
        !file.commit())
        return {};
    return path;
}

} // namespace kelvari::desktop
