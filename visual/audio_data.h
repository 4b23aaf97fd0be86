// Where the scenes take the music from: a fetch in the manner of the audio
// library's BASS_ChannelGetData, which the program answers from the playing
// stream and tests answer with chosen samples.
#pragma once

#include <array>
#include <cstdint>

namespace kelvari::visual {

class AudioData {
public:
    virtual ~AudioData() = default;
    // Fills `buffer` as BASS_ChannelGetData(song, buffer, length) does and
    // returns the bytes delivered, or 0xFFFFFFFF on failure.
    virtual std::uint32_t GetData(void* buffer, std::uint32_t length) = 0;
};

// 2049 words; one fetch of 2048 bytes fills words 0..511, each holding two
// signed 16-bit samples: R in the low half, L in the high half.
using TWaveData = std::array<std::uint32_t, 2049>;

// The 512 words at the position being heard; whatever the fetch did not
// deliver (a short or failed one) reads as silence.
void FetchWave(AudioData& source, TWaveData& wave);

// 513 magnitudes; a spectrum fetch fills the first 128 (a 256-sample FFT)
// or 512 (a 1024-sample FFT).
using TFFTData = std::array<float, 513>;
inline constexpr std::uint32_t kFFT256 = 0x80000000u;  // BASS_DATA_FFT256
inline constexpr std::uint32_t kFFT1024 = 0x80000002u; // BASS_DATA_FFT1024

// The spectrum at the position being heard (`flag` one of the two above);
// whatever the fetch did not deliver reads as 0.
void FetchFFT(AudioData& source, TFFTData& fft, std::uint32_t flag);

// R + L of a word.
inline int SampleSum(std::uint32_t word) {
    return int(std::int16_t(word & 0xFFFF)) + int(std::int16_t(word >> 16));
}

} // namespace kelvari::visual
