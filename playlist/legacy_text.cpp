#include "legacy_text.h"

#include <QStringDecoder>

#include <iconv.h>
#include <uchardet.h>

#include <strings.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace kelvari::playlist {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

} // namespace

std::optional<QString> FromGb18030(const QByteArray& bytes) {
    return FromLegacy(bytes, "GB18030");
}

std::optional<QString> FromLegacy(const QByteArray& bytes, const char* encoding) {
    const iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1)) return std::nullopt;
    const std::unique_ptr<void, IconvCloser> owned(cd);
    // Every one of these encodings takes at most 4 UTF-8 bytes for 2 of its own.
    std::vector<char> out(std::size_t(bytes.size()) * 3 + 4);
    char* in = const_cast<char*>(bytes.constData());
    std::size_t in_left = std::size_t(bytes.size());
    char* to = out.data();
    std::size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &to, &out_left) == std::size_t(-1) || in_left != 0)
        return std::nullopt;
    return QString::fromUtf8(out.data(), qsizetype(to - out.data()));
}

const char* GuessLegacyEncoding(const QByteArray& bytes) {
    struct Free {
        void operator()(uchardet_t u) const { uchardet_delete(u); }
    };
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, Free> detector(uchardet_new());
    if (!detector) return nullptr;
    if (uchardet_handle_data(detector.get(), bytes.constData(), std::size_t(bytes.size())) != 0)
        return nullptr;
    uchardet_data_end(detector.get());
    const char* guess = uchardet_get_charset(detector.get());
    // uchardet's names, each with the encoding of ours that holds it.
    static constexpr struct {
        const char* name;
        const char* ours;
    } kHeldBy[] = {
        {"GB18030", "GB18030"},    {"GB2312", "GB18030"},      {"GBK", "GB18030"},
        {"BIG5", "BIG5"},          {"EUC-TW", "BIG5"},         {"SHIFT_JIS", "CP932"},
        {"CP932", "CP932"},        {"EUC-KR", "CP949"},        {"UHC", "CP949"},
        {"CP949", "CP949"},        {"WINDOWS-1252", "CP1252"}, {"ISO-8859-1", "CP1252"},
        {"ISO-8859-15", "CP1252"},
    };
    for (const auto& held : kHeldBy)
        if (guess && strcasecmp(guess, held.name) == 0) return held.ours;
    return nullptr;
}

QString FromAnyText(const QByteArray& bytes, const char** encoding) {
    const auto said = [&](const char* name) {
        if (encoding) *encoding = name;
    };
    if (auto utf8 = FromUtf8(bytes)) {
        said("UTF-8");
        return *utf8;
    }
    if (const char* guess = GuessLegacyEncoding(bytes))
        if (auto text = FromLegacy(bytes, guess)) {
            said(guess);
            return *text;
        }
    for (const char* name : kLegacyEncodings)
        if (auto text = FromLegacy(bytes, name)) {
            said(name);
            return *text;
        }
    said("ISO-8859-1");
    return QString::fromLatin1(bytes);
}

std::optional<QString> FromUtf8(const QByteArray& bytes) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError()) return std::nullopt;
    return text;
}

} // namespace kelvari::playlist
