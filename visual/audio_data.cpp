/*
 * Clears the whole array, fetches into it, then clears everything past the whole values delivered,
 * so a failed fetch leaves nothing half-written.
 */
#include "audio_data.h"

#include <algorithm>

namespace kelvari::visual {

void FetchWave(AudioData& source, TWaveData& wave) {
    wave.fill(0);
    const std::uint32_t got = source.GetData(wave.data(), 2048);
    // The failure code is tested first, as the cap alone would turn it into a full 2048 bytes.
    const std::uint32_t words = got == 0xFFFFFFFFu ? 0 : std::min<std::uint32_t>(got, 2048) / 4;
    std::fill(wave.begin() + words, wave.end(), 0u);
}

void FetchFFT(AudioData& source, TFFTData& fft, std::uint32_t flag) {
    fft.fill(0.0f);
    const std::uint32_t wanted = (flag == kFFT1024 ? 512 : 128) * sizeof(float);
    const std::uint32_t got = source.GetData(fft.data(), flag);
    const std::uint32_t values =
        got == 0xFFFFFFFFu ? 0 : std::min<std::uint32_t>(got, wanted) / sizeof(float);
    std::fill(fft.begin() + values, fft.end(), 0.0f);
}

} // namespace kelvari::visual
