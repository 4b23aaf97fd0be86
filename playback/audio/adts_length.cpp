#include "adts_length.h"

#include <array>
#include <cstdio>
#include <memory>

namespace kelvari::audio {
namespace {

constexpr std::array<int, 13> kAdtsRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                            22050, 16000, 12000, 11025, 8000,  7350};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Size of an ID3v2 tag at the start of the file, 0 when there is none.
long id3v2_size(std::FILE* f) {
    unsigned char h[10];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return 0;
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
    long size = (long(h[6] & 0x7F) << 21) | (long(h[7] & 0x7F) << 14) | (long(h[8] & 0x7F) << 7) |
                long(h[9] & 0x7F);
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

} // namespace

std::optional<AdtsLength> count_adts_samples(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::FILE* f = file.get();
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);

    long offset = id3v2_size(f);
    AdtsLength result;
    bool any = false;
    unsigned char h[7];
    while (std::fseek(f, offset, SEEK_SET) == 0 && std::fread(h, 1, sizeof h, f) == sizeof h) {
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) break; // sync word, layer 0
        int rate_index = (h[2] >> 2) & 0x0F;
        long frame_bytes = (long(h[3] & 0x03) << 11) | (long(h[4]) << 3) | (h[5] >> 5);
        int blocks = (h[6] & 0x03) + 1;
        if (rate_index >= int(kAdtsRates.size()) || frame_bytes < 7) break;
        if (!any) result.sample_rate = kAdtsRates[rate_index];
        any = true;
        result.samples += 1024L * blocks;
        offset += frame_bytes;
    }
    if (!any) return std::nullopt;
    return result;
}

} // namespace kelvari::audio
