// Whole seconds as the player shows them: MM:SS below an hour, H:MM:SS from
// an hour on.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvari::playlist {

QString DurationToStr(std::int64_t ADuration);

// The seconds such a text stands for ("mm:ss" or "h:mm:ss"); -1 for any
// other text, an unknown duration among them.
std::int64_t StrToDuration(const QString& text);

} // namespace kelvari::playlist
