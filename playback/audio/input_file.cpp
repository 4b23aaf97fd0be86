/*
 * Reads a regular file through a descriptor that PosixFile owns and closes. open() hands out a
 * reader only after checking the path and then the opened descriptor, and read() and seek() turn
 * errno into FFmpeg's negative error codes.
 */
#include "input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace kelvari::audio {
namespace {

class PosixFile : public InputFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    int read(std::uint8_t* buffer, int size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, std::size_t(size));
            if (n >= 0) return int(n);
            // A signal that interrupts the read before any byte arrives is no error: the read is
            // tried again.
            if (errno != EINTR) return AVERROR(errno);
        }
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        // Answers the size from the descriptor and leaves the read position where it was.
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(fd_, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
        }
        // AVSEEK_FORCE is FFmpeg's own flag and lseek() would reject it, so it is masked off.
        const off_t at = ::lseek(fd_, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : std::int64_t(at);
    }

private:
    const int fd_;
};

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::unique_ptr<InputFile> InputFile::open(const std::string& path) {
    // Looked at before it is opened, since opening a FIFO waits for a writer;
    // and again after, in case something else stands there by then.
    if (!is_regular_file(path)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}

} // namespace kelvari::audio
