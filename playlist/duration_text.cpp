#include "duration_text.h"

#include <QStringList>

#include <cinttypes>
#include <cstdio>

namespace kelvari::playlist {

QString DurationToStr(std::int64_t ADuration) {
    const std::int64_t hours = (ADuration / 60) / 60;
    const std::int64_t minutes = (ADuration / 60) % 60;
    const std::int64_t seconds = ADuration % 60;
    char text[64];
    std::snprintf(text, sizeof text, "%.1" PRId64 ":%.2" PRId64 ":%.2" PRId64, hours, minutes,
                  seconds);
    QString result = QString::fromLatin1(text);
    // No hours: drop the "0:".
    if (result.startsWith(u'0')) result.remove(0, 2);
    return result;
}

std::int64_t StrToDuration(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3) return -1;
    std::int64_t seconds = 0;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0) return -1;
        seconds = seconds * 60 + value;
    }
    return seconds;
}

} // namespace kelvari::playlist
