#include "track_tags.h"

#include "ffmpeg_ptr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelvari::desktop {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// `bytes` decoded as GB18030; nothing when they are not that, whole and clean.
std::optional<QString> FromGb18030(const QByteArray& bytes) {
    const iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1)) return std::nullopt;
    const std::unique_ptr<void, IconvCloser> owned(cd);
    std::vector<char> out(std::size_t(bytes.size()) * 2 + 4);
    char* in = const_cast<char*>(bytes.constData());
    std::size_t in_left = std::size_t(bytes.size());
    char* to = out.data();
    std::size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &to, &out_left) == std::size_t(-1) || in_left != 0)
        return std::nullopt;
    return QString::fromUtf8(out.data(), qsizetype(to - out.data()));
}

// `bytes` as UTF-8; nothing when they are not that.
std::optional<QString> FromUtf8(const QByteArray& bytes) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError()) return std::nullopt;
    return text;
}

// Latin-1 text whose every non-ASCII character stands in a pair of them:
// the shape of a legacy two-byte Chinese text read as Latin-1 ("Motörhead"
// and "Café" are not of it).
bool PairedHighBytes(const QByteArray& latin1) {
    bool any = false;
    for (qsizetype i = 0; i < latin1.size(); ++i) {
        if (static_cast<unsigned char>(latin1[i]) < 0x80) continue;
        if (i + 1 >= latin1.size() || static_cast<unsigned char>(latin1[i + 1]) < 0x80)
            return false;
        any = true;
        ++i;
    }
    return any;
}

QString Tag(const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e ? TagText(QByteArray(e->value)).trimmed() : QString();
}

} // namespace

QString TagText(const QByteArray& bytes) {
    std::optional<QString> utf8 = FromUtf8(bytes);
    if (!utf8) {
        if (PairedHighBytes(bytes))
            if (auto gb = FromGb18030(bytes)) return *gb;
        return QString::fromLatin1(bytes);
    }
    QString text = std::move(*utf8);
    bool latin1 = true;
    for (const QChar c : text)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (latin1) {
        const QByteArray raw = text.toLatin1();
        if (PairedHighBytes(raw))
            if (auto gb = FromGb18030(raw)) return *gb;
    }
    return text;
}

TrackTags ReadTrackTags(const QString& path) {
    TrackTags tags;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, name.constData(), nullptr, nullptr) < 0) return tags;
    const audio::FormatContextPtr format(opened);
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
