// How far the position the engine reports is from the sample the sink plays:
// a click track plays; the position is read every millisecond to find when
// it says each click is heard, and a capture of the sink's monitor
// (SinkProbe) tells when each click passed the sink.
#pragma once

#include "audio_library.h"
#include "sink_probe.h"
#include "test_support.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace kelvari::test {

// One click every half second, from the second half second on.
inline constexpr std::int64_t kClickEvery = 22050;

inline void write_click_track(const std::string& path, int seconds) {
    write_wav(path, std::int64_t(seconds) * 44100, [](std::int64_t frame, int) {
        return std::int16_t(frame % kClickEvery < 4 && frame >= kClickEvery ? 29000 : 0);
    });
}

inline std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Each click's error (ms): the moment `said` for it minus the moment the
// sink `heard` it.
inline std::vector<double> click_errors(const std::vector<std::int64_t>& said,
                                        const std::vector<std::int64_t>& heard) {
    std::vector<double> errors;
    for (std::size_t i = 0; i < said.size() && i < heard.size(); ++i)
        errors.push_back(double(said[i] - heard[i]) / 1e6);
    return errors;
}

// Plays the click track `clicks` for `listen` on the running engine while
// `probe` records; the error of each click (ms, the position's moment minus
// the sink's: positive when the position says it later than it was heard).
// Empty when the track does not play.
inline std::vector<double> heard_position_errors(const std::string& clicks, SinkProbe& probe,
                                                 std::chrono::milliseconds listen) {
    const HSTREAM h = BASS_StreamCreateFile(0, clicks.c_str(), 0, 0, 0);
    if (h == 0 || !BASS_ChannelPlay(h, 0)) return {};
    std::vector<std::int64_t> said;
    const auto until = std::chrono::steady_clock::now() + listen;
    while (std::chrono::steady_clock::now() < until) {
        const std::int64_t t = monotonic_ns();
        const auto pos = std::int64_t(BASS_ChannelGetPosition(h, BASS_POS_BYTE) / 4);
        const std::int64_t next = std::int64_t(said.size() + 1) * kClickEvery;
        if (pos >= next) said.push_back(t - (pos - next) * 1'000'000'000 / 44100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    BASS_StreamFree(h);
    return click_errors(said, probe.clicks());
}

} // namespace kelvari::test
