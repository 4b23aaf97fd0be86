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

// R + L of a word.
inline int SampleSum(std::uint32_t word) {
    return int(std::int16_t(word & 0xFFFF)) + int(std::int16_t(word >> 16));
}

} // namespace kelvari::visual
