// The one format the player's PipeWire streams take, both ways: 16-bit
// stereo (front left, front right) at the output's rate; the server
// converts to and from whatever its devices run at.
#pragma once

#include "output_format.h"

#include <spa/param/audio/format-utils.h>

namespace kelvari::audio {

// The format as a stream's parameter, built into `builder`'s buffer.
inline const spa_pod* StreamFormat(spa_pod_builder* builder) {
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_S16;
    info.rate = kSampleRate;
    info.channels = kChannels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    return spa_format_audio_raw_build(builder, SPA_PARAM_EnumFormat, &info);
}

} // namespace kelvari::audio
