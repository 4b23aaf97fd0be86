// Text from bytes that may not be valid UTF-8 (Linux file names, hand-edited
// playlist files), decoded without loss: every byte that is not part of a
// valid UTF-8 sequence becomes a lone surrogate U+DC80..U+DCFF, and encoding
// turns such a surrogate back into the same byte. So a name or a line read and
// written again keeps its bytes, whatever they were.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kelvari::playlist {

QString DecodeLossless(QByteArrayView bytes);
QByteArray EncodeLossless(QStringView text);
// The same bytes, appended to `out`.
void AppendLossless(QByteArray& out, QStringView text);

// A path in the file system's own bytes, and back.
inline QByteArray EncodeFileName(const QString& path) {
    return EncodeLossless(path);
}
inline QString DecodeFileName(const QByteArray& bytes) {
    return DecodeLossless(bytes);
}

// A file URI for `path`, percent-encoding its bytes as they are.
QByteArray FileUri(const QString& path);
// The path a local file URI names, its percent-encoded bytes kept as they are;
// empty for another scheme, another host, or no absolute path.
QString FilePathFromUri(const QString& uri);
// The local paths a "text/uri-list" names (one URI a line, "#" lines being
// comments), in order; other URIs are left out.
QStringList FilePathsFromUriList(const QByteArray& list);

} // namespace kelvari::playlist
