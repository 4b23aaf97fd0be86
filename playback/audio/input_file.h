// The bytes of an audio file as the decoder reads them: a regular file read
// with plain system calls. Tests put their own reader in its place to see a
// disk that answers slowly, or to count what opening a file reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvari::audio {

class InputFile {
public:
    virtual ~InputFile() = default;
    // Opens `path` when it names a regular file (a FIFO would block the
    // caller, a folder is no audio); nullptr otherwise.
    static std::unique_ptr<InputFile> open(const std::string& path);

    // Reads up to `size` bytes: how many were read, 0 at the end of the file,
    // or a negative FFmpeg error code.
    virtual int read(std::uint8_t* buffer, int size) = 0;
    // As lseek(); `whence` may also be AVSEEK_SIZE, which asks for the size.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
};

} // namespace kelvari::audio
