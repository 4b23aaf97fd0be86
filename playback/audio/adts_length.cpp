#include "adts_length.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kelvari::audio {
namespace {

constexpr std::array<int, 13> kAdtsRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                            22050, 16000, 12000, 11025, 8000,  7350};

// Reads a file forward in large blocks: the frame headers lie a few hundred
// bytes apart, and reading each one on its own (or seeking a buffered stream
// to it, which throws its buffer away) costs far more than the file's bytes.
class BlockReader {
public:
    explicit BlockReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~BlockReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;
    bool ok() const { return fd_ >= 0; }

    // The `n` bytes at `offset`, or nullptr when the file ends before them.
    const unsigned char* at(long offset, long n) {
        if (offset < start_ || offset + n > start_ + long(filled_)) {
            start_ = offset;
            filled_ = 0;
            while (filled_ < buffer_.size()) {
                const ssize_t r = ::pread(fd_, buffer_.data() + filled_, buffer_.size() - filled_,
                                          off_t(start_) + off_t(filled_));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                filled_ += std::size_t(r);
            }
            if (offset + n > start_ + long(filled_)) return nullptr;
        }
        return buffer_.data() + (offset - start_);
    }

private:
    int fd_;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(std::size_t(1) << 18);
    long start_ = 0;
    std::size_t filled_ = 0;
};

// Size of an ID3v2 tag at the start of the file, 0 when there is none.
long id3v2_size(BlockReader& file) {
    const unsigned char* h = file.at(0, 10);
    if (!h || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return 0;
    long size = (long(h[6] & 0x7F) << 21) | (long(h[7] & 0x7F) << 14) | (long(h[8] & 0x7F) << 7) |
                long(h[9] & 0x7F);
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

} // namespace

std::optional<AdtsLength> count_adts_samples(const std::string& path) {
    BlockReader file(path);
    if (!file.ok()) return std::nullopt;
    long offset = id3v2_size(file);
    AdtsLength result;
    bool any = false;
    while (const unsigned char* h = file.at(offset, 7)) {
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
