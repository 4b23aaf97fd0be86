// Text in the encodings people's files come in: UTF-8, or the legacy Chinese
// encoding (GB18030, which holds GB2312 and GBK) that older tools wrote tags
// and playlists in.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvari::playlist {

// `bytes` as UTF-8; nothing when they are not that.
std::optional<QString> FromUtf8(const QByteArray& bytes);
// `bytes` decoded as GB18030; nothing when they are not that, whole and clean.
std::optional<QString> FromGb18030(const QByteArray& bytes);

} // namespace kelvari::playlist
