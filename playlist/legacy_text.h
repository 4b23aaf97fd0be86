// Text in the encodings people's files come in: UTF-8, or the legacy
// encodings older tools wrote tags, playlists and cue sheets in (GB18030,
// which holds GB2312 and GBK; Big5; Shift-JIS; the Korean EUC-KR; and the
// Western Windows-1252).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelvari::playlist {

// `bytes` as UTF-8; nothing when they are not that.
std::optional<QString> FromUtf8(const QByteArray& bytes);
// `bytes` decoded as GB18030; nothing when they are not that, whole and clean.
std::optional<QString> FromGb18030(const QByteArray& bytes);
// `bytes` decoded from `encoding` (an iconv name); nothing when they are not
// that, whole and clean.
std::optional<QString> FromLegacy(const QByteArray& bytes, const char* encoding);

// The legacy encodings text is read in, as iconv names, by what they hold:
// GB18030 first, as most of the program's users write Chinese.
inline constexpr const char* kLegacyEncodings[] = {"GB18030", "BIG5", "CP932", "CP949", "CP1252"};
// Which of them `bytes` (text that is not UTF-8) is in, as uchardet guesses
// it; nullptr when its guess is none of them.
const char* GuessLegacyEncoding(const QByteArray& bytes);
// `bytes` as text: UTF-8 when they are that, else in the guessed legacy
// encoding, else in the first of them that reads them whole, else byte for
// byte as Latin-1 (which reads anything). `encoding` tells which it was.
QString FromAnyText(const QByteArray& bytes, const char** encoding = nullptr);

} // namespace kelvari::playlist
