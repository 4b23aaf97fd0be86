// Length of a raw AAC (ADTS) file, found by walking its frame headers without
// decoding. A raw ADTS stream carries no duration, and a bitrate estimate is
// off by about one per cent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvari::audio {

struct AdtsLength {
    std::int64_t samples = 0; // per channel, at the file's own rate
    int sample_rate = 0;
};

// Walks the headers from the first sync word (after any ID3v2 tag). Stops at
// the first damaged header or the end of the file; nullopt when there is no
// ADTS frame at all.
std::optional<AdtsLength> count_adts_samples(const std::string& path);

} // namespace kelvari::audio
