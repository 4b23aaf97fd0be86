// A file whose reads stop answering once `limit` of its bytes have been read,
// as storage that stopped answering does, until the test releases them; then
// they fail, or go on as if nothing happened (a disk that was slow a while).
#pragma once

#include "input_file.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kelvari::test {

class HeldInput : public kelvari::audio::InputFile {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::atomic<int> waiting{0};
        void release() {
            {
                const std::lock_guard lock(mutex);
                open = true;
            }
            changed.notify_all();
        }
    };
    enum class Then { Fail, Read };

    HeldInput(const std::string& path, std::int64_t limit, std::shared_ptr<Gate> gate,
              Then then = Then::Fail)
        : file_(kelvari::audio::InputFile::open(path)), limit_(limit), gate_(std::move(gate)),
          then_(then) {}
    int read(std::uint8_t* buffer, int size) override {
        if (read_ >= limit_ && !held_) {
            held_ = true;
            ++gate_->waiting;
            std::unique_lock lock(gate_->mutex);
            gate_->changed.wait(lock, [&] { return gate_->open; });
        }
        if (held_ && then_ == Then::Fail) return AVERROR(EIO);
        if (!held_) size = int(std::min<std::int64_t>(size, limit_ - read_));
        const int n = file_->read(buffer, size);
        if (n > 0) read_ += n;
        return n;
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        const std::int64_t at = file_->seek(offset, whence);
        if (at >= 0 && !(whence & AVSEEK_SIZE)) read_ = at;
        return at;
    }

private:
    std::unique_ptr<kelvari::audio::InputFile> file_;
    std::int64_t read_ = 0;
    bool held_ = false;
    const std::int64_t limit_;
    std::shared_ptr<Gate> gate_;
    const Then then_;
};

} // namespace kelvari::test
