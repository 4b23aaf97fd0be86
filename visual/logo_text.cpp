#include "logo_text.h"

namespace kelvari::visual {

std::vector<std::uint8_t> DecodeLogo(const QString& text, const std::function<void()>& beep) {
    QString s = text;
    s.remove(QStringLiteral("\r\n"));
    s.remove(u'\r');
    s.remove(u'\n');
    s.remove(0, 1); // the leading comma
    std::vector<std::uint8_t> pixels;
    qsizetype at = 0;
    enum class Token { None, Number, NotANumber };
    // The next number and the comma after it; None when no comma is left.
    const auto next = [&](qint64& value) {
        const qsizetype comma = s.indexOf(u',', at);
        if (comma < 0) return Token::None;
        bool ok = false;
        value = s.mid(at, comma - at).toLongLong(&ok);
        at = comma + 1;
        if (ok) return Token::Number;
        beep(); // and the token adds nothing
        return Token::NotANumber;
    };
    qint64 c = 0;
    for (Token t; (t = next(c)) != Token::None;) {
        if (t == Token::NotANumber) continue;
        if (c != 0) {
            pixels.push_back(std::uint8_t(c & 0xFF));
            pixels.push_back(std::uint8_t((c >> 8) & 0xFF));
            pixels.push_back(std::uint8_t((c >> 16) & 0xFF));
            continue;
        }
        qint64 count = 0;
        const Token counted = next(count);
        if (counted == Token::None) break;
        if (counted == Token::NotANumber) continue;
        for (qint64 i = 0; i < count; ++i)
            pixels.insert(pixels.end(), {0, 0, 0});
    }
    return pixels;
}

} // namespace kelvari::visual
