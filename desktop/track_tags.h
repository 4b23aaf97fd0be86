// A track's tags as the desktop shows them (its player applets, the
// playlist's tooltips): read with FFmpeg from the file's own metadata, the
// text of old tags in a legacy Chinese encoding made readable.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvari::desktop {

struct TrackTags {
    QString title, artist, album, album_artist, genre;
    int track_number = 0; // 0: none
    // The embedded cover picture, as stored, and its file suffix ("jpg", "png").
    QByteArray cover;
    QString cover_suffix;
    bool operator==(const TrackTags&) const = default;
};

// What `path` carries; nothing for a file that cannot be opened or has no tags.
// Reads the file's headers: never on the window's thread.
TrackTags ReadTrackTags(const QString& path);

// A tag's bytes as text: UTF-8 as it is. Legacy Chinese tags (GB2312, GBK
// with its traditional characters, GB18030) are decoded as GB18030 when that
// decodes them cleanly and their bytes have its shape (every non-ASCII byte
// opens a two- or four-byte character, and some character could not be
// Latin-1 letters); anything else is kept as it is, one character per byte.
// The shape keeps Latin-1 tags Latin-1: "Motörhead" would decode cleanly as
// GBK too, as "Mot鰎head". ID3's
// Latin-1 texts reach us from FFmpeg either as their bytes (ID3v1) or turned
// into UTF-8 one byte per character (ID3v2): both are looked at so.
QString TagText(const QByteArray& bytes);

// "artist — title (album)", leaving out what is missing; empty when the
// track has neither artist nor title.
QString TagsToolTip(const TrackTags& tags);

// The cover written into `folder` once, named by a hash of its bytes (a
// later track with the same cover finds it there); the file's path, or
// empty when there is no cover or it cannot be written.
QString StoreCover(const TrackTags& tags, const QString& folder);

} // namespace kelvari::desktop
