// Helpers shared by the tests: where the generated audio files are, and small
// files made on the spot.
#pragma once

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kelvari::test {

// The folder make_audio_fixtures.sh filled at the start of the test run.
inline std::string fixture(const std::string& name) {
    return std::string(KELVARI_FIXTURE_DIR) + "/" + name;
}

// A folder of the test's own, removed when the object goes.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvari-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A 16-bit stereo 44100 Hz WAV whose frame i holds sample(i, channel).
inline void write_wav(const std::string& path, std::int64_t frames,
                      const std::function<std::int16_t(std::int64_t, int)>& sample) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto data_bytes = std::uint32_t(frames * 4);
    f.write("RIFF", 4);
    u32(36 + data_bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(data_bytes);
    std::vector<std::int16_t> block;
    for (std::int64_t i = 0; i < frames; ++i) {
        block.push_back(sample(i, 0));
        block.push_back(sample(i, 1));
    }
    f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
}

// A sine of `hz` at 12000 (of 32767) on both channels, `seconds` long.
inline void write_tone(const std::string& path, double hz, int seconds) {
    write_wav(path, std::int64_t(44100) * seconds, [hz](std::int64_t f, int) {
        return std::int16_t(12000 * std::sin(2 * 3.14159265358979323846 * hz * double(f) / 44100));
    });
}

// A ramp that names its frames: left holds the low 15 bits of the frame index,
// right the bits above plus a marker bit, so any captured frame tells where it
// came from and no frame of it looks like silence.
inline std::int16_t ramp_sample(std::int64_t frame, int channel) {
    return std::int16_t(channel == 0 ? (frame & 0x7FFF) : (((frame >> 15) & 0x3FFF) | 0x4000));
}
// The frame index a ramp frame carries, or -1 for a frame that is not the ramp's.
inline std::int64_t ramp_index(std::int16_t left, std::int16_t right) {
    if (left < 0 || (right & 0x4000) == 0) return -1;
    return (std::int64_t(right & 0x3FFF) << 15) | std::int64_t(left);
}

// Polls `done` until it holds or `timeout` passes; returns its last value.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Threads of this process now.
inline int thread_count() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

inline void write_random_bytes(const std::string& path, std::size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(bytes, '\0');
    for (auto& c : data)
        c = char(rng() & 0xFF);
    std::ofstream(path, std::ios::binary) << data;
}

} // namespace kelvari::test

namespace kelvari::test {

// A file that can be looked at but whose opening hangs, as a file on a
// network mount that stopped answering does: the test holds a write lease on
// it, so every other open waits until the lease is let go (or the system's
// lease-break time, 45 s, passes). The copy of `source` is made first.
class HangingFile {
public:
    HangingFile(const std::string& source, const std::string& path) : path_(path) {
        std::filesystem::copy_file(source, path);
        std::signal(SIGIO, SIG_IGN); // the lease's holder is told of each open so
        fd_ = ::open(path.c_str(), O_RDONLY);
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HangingFile() { release(); }
    bool held() const { return held_; }
    // Opens go through again.
    void release() {
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
        fd_ = -1;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace kelvari::test
