// Whole seconds as the player shows them: MM:SS below an hour, H:MM:SS from
// an hour on.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvari::playlist {

QString DurationToStr(std::int64_t ADuration);

} // namespace kelvari::playlist
