#include "duration_text.h"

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

} // namespace kelvari::playlist
