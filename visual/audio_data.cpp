#include "audio_data.h"

#include <algorithm>

namespace kelvari::visual {

void FetchWave(AudioData& source, TWaveData& wave) {
    wave.fill(0);
    const std::uint32_t got = source.GetData(wave.data(), 2048);
    const std::uint32_t words = got == 0xFFFFFFFFu ? 0 : std::min<std::uint32_t>(got, 2048) / 4;
    std::fill(wave.begin() + words, wave.end(), 0u);
}

} // namespace kelvari::visual
