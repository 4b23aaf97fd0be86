#include "legacy_text.h"

#include <QStringDecoder>

#include <iconv.h>

#include <memory>
#include <vector>

namespace kelvari::playlist {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

} // namespace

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

std::optional<QString> FromUtf8(const QByteArray& bytes) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError()) return std::nullopt;
    return text;
}

} // namespace kelvari::playlist
