// The audio library's calls, run for real on SDL's "dummy" output, which takes
// samples at the pace of a real device without a sound card.
#include "audio_library.h"
#include "engine.h"
#include "held_input.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using kelvari::test::fixture;
using kelvari::test::HeldInput;
using kelvari::test::wait_until;
using namespace std::chrono_literals;

namespace {

constexpr double kBytesPerSecond = 44100.0 * 4;

double seconds_at(HSTREAM h) {
    return double(BASS_ChannelGetPosition(h, BASS_POS_BYTE)) / kBytesPerSecond;
}

HSTREAM open(const std::string& path) {
    return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
}

class Engine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Start and end the engine once, so that threads the tools start for
        // themselves on first use (ThreadSanitizer has one) are not counted.
        BASS_Init(-1, 44100, 0, nullptr, nullptr);
        BASS_Free();
    }
    void SetUp() override {
        threads_before_ = kelvari::test::thread_count();
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    }
    void TearDown() override {
        BASS_Free();
        // Every thread the engine started has been joined.
        EXPECT_TRUE(
            wait_until([&] { return kelvari::test::thread_count() <= threads_before_; }, 2s));
    }
    int threads_before_ = 0;
};

// What an end-of-stream callback saw.
struct EndLog {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::vector<DWORD> channels;
    std::vector<DWORD> activity; // the stream's state when the report came
    std::atomic<int> count{0};

    static void proc(HSYNC, DWORD channel, DWORD, void* user) {
        auto* log = static_cast<EndLog*>(user);
        std::lock_guard lock(log->mutex);
        log->threads.push_back(std::this_thread::get_id());
        log->channels.push_back(channel);
        log->activity.push_back(BASS_ChannelIsActive(channel));
        ++log->count;
    }
};

TEST_F(Engine, VersionAndASecondInit) {
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0); // already running
}

TEST_F(Engine, EveryFormatOpensWithItsLengthAndPlays) {
    // Every container and codec the player reads that FFmpeg's programs can
    // write; the others are checked in the decoder's tests.
    for (const char* name :
         {"tone.mp3",        "tone.wav",          "tone.aac",           "tone.ac3",
          "tone.wma",        "tone.m4a",          "tone.ogg",           "tone.flac",
          "tone.mp2",        "tone.eac3",         "tone.dts",           "tone_wmav1.wma",
          "tone_alac.m4a",   "tone.opus",         "tone_flac.oga",      "tone.spx",
          "tone.tta",        "tone.wv",           "tone.aiff",          "tone_alac.caf",
          "tone.au",         "tone.w64",          "tone.mka",           "tone.webm",
          "tone_truehd.mka", "tone_adpcm_ms.wav", "tone_adpcm_ima.wav", "tone_f32.wav",
          "tone_s24.wav",    "tone_mulaw.wav",    "tone_gsm.wav"}) {
        SCOPED_TRACE(name);
        const HSTREAM h = open(fixture(name));
        ASSERT_GE(h, 45u);
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_EQ(length % 4, 0u);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, length), 3.0, 0.1);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        ASSERT_TRUE(BASS_ChannelPlay(h, 0));
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        EXPECT_TRUE(wait_until([&] { return seconds_at(h) > 0.1; }, 2s));
        // Real sound reached the output: the captured frames are not silence.
        std::vector<std::int16_t> frames(1024);
        ASSERT_EQ(BASS_ChannelGetData(h, frames.data(), 2048), 2048u);
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](auto s) { return s != 0; }));
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

TEST_F(Engine, WhatCannotBeDecodedGivesNoStream) {
    kelvari::test::TempDir dir;
    const auto random = dir.file("random.mp3");
    kelvari::test::write_random_bytes(random, 100000, 42);
    const int threads = kelvari::test::thread_count();
    for (const std::string& path :
         {fixture("missing.mp3"), fixture("folder.mp3"), fixture("empty.mp3"), random,
          fixture("cut_header.wav"), fixture("cut_header.mp3"), fixture("cut_header.m4a")}) {
        EXPECT_EQ(open(path), 0u) << path;
    }
    EXPECT_EQ(BASS_StreamCreateFile(0, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(kelvari::test::thread_count(), threads); // nothing left running
}

TEST_F(Engine, PathsAreFileNamesNeverUrls) {
    // Names that FFmpeg would read as a protocol, a pipe list or an escape if the
    // path were handed over as a URL.
    kelvari::test::TempDir dir;
    const std::string names[] = {"http:tone.wav", "concat:a|b.wav", "say \"hi\" 50%20 #1.wav",
                                 "歌曲 – ünïcode.wav", "pipe:0"};
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.file("").c_str()), 0); // relative names too
    for (const auto& name : names) {
        std::filesystem::copy_file(fixture("tone.wav"), name);
        for (const auto& path : {name, dir.file(name)}) {
            const HSTREAM h = open(path);
            EXPECT_NE(h, 0u) << path;
            EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, 0)), 3.0, 0.01);
            BASS_StreamFree(h);
        }
    }
    EXPECT_EQ(open("pipe:1.wav"), 0u); // no such file here, and never standard input
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Engine, FileWithoutReadPermissionGivesNoStream) {
    const auto path = fixture("unreadable.wav");
    if (geteuid() != 0) {
        EXPECT_EQ(open(path), 0u);
        return;
    }
    // Root reads everything: try as an ordinary user in a child process.
    BASS_Free();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
            if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) std::_Exit(3);
            const HSTREAM h = open(path);
            BASS_Free();
            std::_Exit(h == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
}

TEST_F(Engine, PositionFollowsRealTimeAndHoldsWhilePaused) {
    const HSTREAM h = open(fixture("tone10.wav"));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(seconds_at(h), 0.0);
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    ASSERT_TRUE(wait_until([&] { return seconds_at(h) > 0; }));
    const auto started = std::chrono::steady_clock::now();
    const double start_position = seconds_at(h);
    std::this_thread::sleep_for(1000ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_NEAR(seconds_at(h) - start_position, wall, 0.1);

    ASSERT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    // What the device held when it paused still plays out (a few blocks at
    // most); then the position holds.
    const QWORD at_pause = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    std::this_thread::sleep_for(300ms);
    const QWORD held = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    EXPECT_LE(held - at_pause, QWORD(3 * 4096 * 4));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), held);

    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(seconds_at(h) - double(held) / kBytesPerSecond, 0.5, 0.15);
}

TEST_F(Engine, CapturedFramesAreTheOnesAtThePosition) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("ramp.wav");
    kelvari::test::write_wav(path, 44100 * 5, kelvari::test::ramp_sample);
    const HSTREAM h = open(path);
    ASSERT_NE(h, 0u);
    std::vector<std::int16_t> frames(1024);

    // Before playing nothing has been heard: silence.
    ASSERT_EQ(BASS_ChannelGetData(h, frames.data(), 2048), 2048u);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](auto s) { return s == 0; }));

    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    std::this_thread::sleep_for(400ms);
    // While playing, within a device period of the position.
    const auto position = std::int64_t(BASS_ChannelGetPosition(h, BASS_POS_BYTE) / 4);
    BASS_ChannelGetData(h, frames.data(), 2048);
    EXPECT_NEAR(double(kelvari::test::ramp_index(frames[0], frames[1])), double(position), 2048);

    // Paused, once what the device held has played out, exactly the 512
    // frames from the position on.
    ASSERT_TRUE(BASS_ChannelPause(h));
    QWORD last = BASS_POS_ERROR;
    ASSERT_TRUE(wait_until([&] {
        const QWORD now = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        std::this_thread::sleep_for(20ms);
        return std::exchange(last, now) == now;
    }));
    const auto held = std::int64_t(BASS_ChannelGetPosition(h, BASS_POS_BYTE) / 4);
    BASS_ChannelGetData(h, frames.data(), 2048);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(kelvari::test::ramp_index(frames[2 * i], frames[2 * i + 1]), held + i) << i;
}

TEST_F(Engine, SpectrumOfWhatPlays) {
    const HSTREAM tone = open(fixture("sine1k.wav"));
    const HSTREAM quiet = open(fixture("silence.wav"));
    ASSERT_TRUE(tone && quiet);
    ASSERT_TRUE(BASS_ChannelPlay(tone, 0) && BASS_ChannelPlay(quiet, 0));
    std::this_thread::sleep_for(300ms);
    float mags[513];
    for (auto [flag, bins, peak] :
         {std::tuple{BASS_DATA_FFT256, 128, 6}, {BASS_DATA_FFT1024, 512, 23}}) {
        std::fill(std::begin(mags), std::end(mags), -1.0f);
        ASSERT_EQ(BASS_ChannelGetData(tone, mags, flag), DWORD(bins * 4));
        EXPECT_EQ(std::max_element(mags, mags + bins) - mags, peak);
        EXPECT_GT(mags[peak], 0.8f);
        EXPECT_EQ(mags[bins], -1.0f); // nothing written past the magnitudes
        BASS_ChannelGetData(quiet, mags, flag);
        EXPECT_TRUE(std::all_of(mags, mags + bins, [](float m) { return m == 0.0f; }));
    }
}

// The pictures' spectrum is what is heard: a boosted band rises in it
// against the rest, by as much as the equalizer raises it.
TEST_F(Engine, TheSpectrumRisesInABoostedBand) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("two_tones.wav");
    // 1 kHz and 250 Hz at one level: bins 23.2 and 5.8 of 1024 at 44.1 kHz.
    kelvari::test::write_wav(path, 44100 * 3, [](std::int64_t f, int) {
        const double t = double(f) / 44100;
        return std::int16_t(6000 * (std::sin(2 * 3.14159265358979 * 1000 * t) +
                                    std::sin(2 * 3.14159265358979 * 250 * t)));
    });
    const HSTREAM h = open(path);
    ASSERT_TRUE(h && BASS_ChannelPlay(h, 0));
    std::this_thread::sleep_for(300ms);
    const auto ratio_db = [&] {
        float mags[512];
        EXPECT_EQ(BASS_ChannelGetData(h, mags, BASS_DATA_FFT1024), DWORD(512 * 4));
        // Each tone's peak, over the bins around it.
        const float high = *std::max_element(mags + 21, mags + 26);
        const float low = *std::max_element(mags + 4, mags + 8);
        return 20 * std::log10(double(high) / double(low));
    };
    const double flat = ratio_db();
    kelvari::audio::EqualizerSettings eq;
    eq.enabled = true;
    eq.bands_db[5] = 12; // 1 kHz
    KELVARI_SetEqualizer(eq);
    const double boosted = ratio_db();
    KELVARI_SetEqualizer({});
    const double designed =
        kelvari::audio::ResponseDb(eq, 1000, 44100) - kelvari::audio::ResponseDb(eq, 250, 44100);
    EXPECT_NEAR(boosted - flat, designed, 1.0);
    EXPECT_GT(designed, 10);
    EXPECT_NEAR(ratio_db(), flat, 0.5); // off again: as it was
}

// The pictures' samples are what is heard before the volume: the file
// through the cookbook's peaking filter (worked out here, apart from the
// player's own filter code) at the preamp's level.
TEST_F(Engine, ThePicturesSamplesAreTheEqualizedSound) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("noise.wav");
    constexpr std::int64_t kFrames = 44100 * 2;
    const auto noise = [](std::int64_t f, int c) {
        std::uint32_t x = std::uint32_t(f * 2 + c) * 2654435761u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return std::int16_t(int(x % 16001) - 8000);
    };
    kelvari::test::write_wav(path, kFrames, noise);
    kelvari::audio::EqualizerSettings eq;
    eq.enabled = true;
    eq.bands_db[0] = 12; // 31 Hz, the slowest filter to settle
    eq.preamp_db = -12;  // so the loudest point is 0 dB: no headroom taken
    // The reference: 31 Hz, an octave wide, +12 dB at 44.1 kHz.
    const double pi = 3.14159265358979323846, a = std::pow(10.0, 12.0 / 40);
    const double w0 = 2 * pi * 31 / 44100;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a, b0 = (1 + alpha * a) / a0, b1 = -2 * std::cos(w0) / a0,
                 b2 = (1 - alpha * a) / a0, a1 = b1, a2 = (1 - alpha / a) / a0;
    std::vector<double> heard(std::size_t(kFrames) * 2);
    for (int c = 0; c < 2; ++c) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::int64_t f = 0; f < kFrames; ++f) {
            const double x = noise(f, c);
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            heard[std::size_t(f * 2 + c)] = y * std::pow(10.0, -12.0 / 20);
        }
    }
    const HSTREAM h = open(path);
    ASSERT_TRUE(h && BASS_ChannelPlay(h, 0));
    KELVARI_SetEqualizer(eq);
    BASS_SetVolume(0.25f); // not in the pictures
    std::this_thread::sleep_for(700ms);
    std::int16_t window[512 * 2];
    ASSERT_EQ(BASS_ChannelGetData(h, window, sizeof window), DWORD(sizeof window));
    KELVARI_SetEqualizer({});
    BASS_SetVolume(1);
    // Where the window lies in the file: the frame where it matches best.
    double best = 1e18;
    for (std::int64_t at = 0; at + 512 <= kFrames; ++at) {
        double worst = 0;
        for (int i = 0; i < 1024 && worst < best; ++i)
            worst = std::max(worst, std::abs(window[i] - heard[std::size_t(at * 2 + i)]));
        best = std::min(best, worst);
    }
    // Within a few steps of a sample: rounding, and what the 31 Hz band
    // still rang with from before the frames the filter was run over.
    EXPECT_LE(best, 6.0);
    // Unfiltered, the window would be four times as loud.
    EXPECT_LT(*std::max_element(window, window + 1024), 4000);
}

TEST_F(Engine, EndIsReportedOnceAfterTheLastSampleOnAnEngineThread) {
    const HSTREAM h = open(fixture("short.wav")); // 0.5 s
    ASSERT_NE(h, 0u);
    EndLog first, second;
    EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, &EndLog::proc, &first), 0u);
    EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, &EndLog::proc, &second), 0u);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    ASSERT_TRUE(wait_until([&] { return first.count > 0 && second.count > 0; }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    std::lock_guard lock(first.mutex);
    EXPECT_NE(first.threads[0], std::this_thread::get_id());
    EXPECT_EQ(first.channels[0], h);
    EXPECT_EQ(first.activity[0], BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), BASS_ChannelGetLength(h, BASS_POS_BYTE));
}

TEST_F(Engine, FileCutInItsAudioPlaysWhatItHasAndEnds) {
    const HSTREAM h = open(fixture("cut_middle.mp3")); // about 1.5 s of a 3 s file
    ASSERT_NE(h, 0u);
    EndLog log;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, &EndLog::proc, &log);
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    ASSERT_TRUE(wait_until([&] { return log.count > 0; }, 4s));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_NEAR(seconds_at(h), 1.5, 0.2);
}

TEST_F(Engine, FreeingIsHarmlessAndAFreedStreamNeverReports) {
    EXPECT_FALSE(BASS_StreamFree(0));
    const HSTREAM h = open(fixture("short.wav"));
    EndLog log;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, &EndLog::proc, &log);
    BASS_ChannelPlay(h, 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(BASS_StreamFree(h));
    EXPECT_FALSE(BASS_StreamFree(h));
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(log.count, 0);
    // A freed handle is answered like any unknown one.
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_ChannelPlay(h, 0));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), BASS_POS_ERROR);
}

// A handle is never given twice in a process: a late free of a stream of an
// engine that has gone (a job let go) finds nothing of the next engine's.
TEST_F(Engine, AHandleOfAnEngineThatHasGoneNamesNothingInTheNext) {
    const HSTREAM before = open(fixture("tone.wav"));
    ASSERT_GE(before, 45u);
    BASS_Free();
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    const HSTREAM after = open(fixture("tone.wav"));
    ASSERT_GE(after, 45u);
    EXPECT_NE(after, before);
    EXPECT_FALSE(BASS_StreamFree(before));
    EXPECT_EQ(BASS_ChannelIsActive(after), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_ChannelPlay(after, 0));
}

// Measuring a file for the add reads its length from its headers without a
// stream, and fails as opening does for what cannot be decoded.
TEST_F(Engine, AFileIsMeasuredWithoutAStream) {
    EXPECT_NEAR(KELVARI_FileSeconds(fixture("tone.mp3").c_str()), 3.0, 0.1);
    EXPECT_LT(KELVARI_FileSeconds(fixture("empty.mp3").c_str()), 0);
    EXPECT_LT(KELVARI_FileSeconds(nullptr), 0);
    BASS_Free();
    EXPECT_LT(KELVARI_FileSeconds(fixture("tone.mp3").c_str()), 0); // as with no engine before
}

TEST_F(Engine, FreeEndsEveryStreamPromptlyEvenWhilePlaying) {
    for (const char* name : {"tone10.wav", "tone.mp3", "tone.ogg"}) {
        const HSTREAM h = open(fixture(name));
        ASSERT_NE(h, 0u);
        BASS_ChannelPlay(h, 0);
    }
    std::this_thread::sleep_for(200ms);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(BASS_Free());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_EQ(open(fixture("tone.wav")), 0u); // no engine, no streams
}

TEST_F(Engine, SeekingMovesThePositionAndPlayGoesOnFromThere) {
    const HSTREAM h = open(fixture("tone10.wav"));
    ASSERT_NE(h, 0u);
    const QWORD at = BASS_ChannelSeconds2Bytes(h, 7.25);
    EXPECT_EQ(at, QWORD(7.25 * 44100) * 4);
    ASSERT_TRUE(BASS_ChannelSetPosition(h, at, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), at);
    EXPECT_FALSE(BASS_ChannelSetPosition(h, BASS_ChannelGetLength(h, 0) + 4, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    // Playback goes on from there.
    EXPECT_TRUE(wait_until([&] { return seconds_at(h) > 7.4; }, 3s));
    EXPECT_LT(seconds_at(h), 9.0);
}

TEST_F(Engine, PlayingAnEndedStreamStartsItAgain) {
    const HSTREAM h = open(fixture("short.wav"));
    ASSERT_NE(h, 0u);
    EndLog log;
    BASS_ChannelSetSync(h, BASS_SYNC_END, 0, &EndLog::proc, &log);
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    ASSERT_TRUE(wait_until([&] { return log.count == 1; }, 3s));
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    EXPECT_LT(seconds_at(h), 0.1);
    // It reports its end again when it gets there.
    EXPECT_TRUE(wait_until([&] { return log.count == 2; }, 3s));
}

TEST(OutputDelay, PositionAndCaptureLagWhatWasHandedOverByTheDelay) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("ramp.wav");
    kelvari::test::write_wav(path, 44100 * 5, kelvari::test::ramp_sample);
    constexpr std::int64_t kDelay = 22050; // a device that holds half a second
    auto engine = kelvari::audio::Engine::start(int(kDelay));
    ASSERT_TRUE(engine);
    const HSTREAM h = engine->open_stream(path);
    ASSERT_NE(h, 0u);
    auto stream = engine->find(h);
    ASSERT_TRUE(stream->play());
    ASSERT_TRUE(wait_until([&] { return stream->handed_frames() > 2 * kDelay; }));

    const std::int64_t handed = stream->handed_frames();
    const std::int64_t position = stream->position_frames();
    std::vector<std::int16_t> frames(1024);
    stream->capture(512, frames.data());
    // What is heard lags what was handed over by the delay, plus at most the
    // block the device took last (and what passed between the two readings).
    EXPECT_GE(handed - position, kDelay - 441);
    EXPECT_LE(handed - position, kDelay + 4096 + 441);
    // The captured samples are the ones being heard.
    EXPECT_NEAR(double(kelvari::test::ramp_index(frames[0], frames[1])), double(position), 441);
    engine.reset();
}

} // namespace

namespace {

// Sound starts again after a seek once the decoder is ahead of the device: a
// decoder held up right after its first frames there (a disk slow for a
// moment) delays the sound rather than leaving a hole after those frames.
TEST(EngineStart, ADecoderHeldUpAfterASeekDelaysTheSoundInsteadOfBreakingIt) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("ramp.wav");
    kelvari::test::write_wav(path, 300000, kelvari::test::ramp_sample);
    constexpr std::int64_t kTarget = 200000;
    auto gate = std::make_shared<HeldInput::Gate>();
    struct Release {
        HeldInput::Gate& gate;
        ~Release() { gate.release(); }
    } release{*gate};
    // FFmpeg reads 64 KiB at a time: after the seek, one read's 16384 frames
    // arrive and the next read is held.
    auto decoder = kelvari::audio::Decoder::open(
        path, std::make_unique<HeldInput>(path, 44 + kTarget * 4 + 64 * 1024, gate,
                                          HeldInput::Then::Read));
    ASSERT_TRUE(decoder);
    auto stream = std::make_shared<kelvari::audio::Stream>(1, std::move(decoder));
    ASSERT_TRUE(stream->play());

    // Periods of 11025 frames: two of them are more than one read brings.
    constexpr int kPeriod = 11025;
    std::vector<kelvari::audio::MixSample> mix(2 * kPeriod);
    std::vector<kelvari::audio::Sample> scratch(2 * kPeriod);
    std::vector<std::int64_t> heard; // ramp frames, -1 for silence
    const auto period = [&] {
        std::fill(mix.begin(), mix.end(), 0);
        stream->render(mix.data(), scratch.data(), kPeriod, kelvari::audio::Stream::Clock::now(), 0,
                       {}, false);
        for (int f = 0; f < kPeriod; ++f) {
            const bool quiet = mix[2 * f] == 0 && mix[2 * f + 1] == 0;
            heard.push_back(quiet ? -1
                                  : kelvari::test::ramp_index(std::int16_t(mix[2 * f]),
                                                              std::int16_t(mix[2 * f + 1])));
        }
    };
    ASSERT_TRUE(wait_until(
        [&] {
            period();
            return stream->handed_frames() > 0;
        },
        10s));
    ASSERT_TRUE(stream->set_position(kTarget));
    ASSERT_TRUE(wait_until([&] { return gate->waiting == 1; }, 10s));
    heard.clear();
    for (int i = 0; i < 3; ++i)
        period(); // while held
    gate->release();
    while (heard.size() < 10 * kPeriod) {
        // Faster than real time, but slow enough for a decoder under a
        // sanitizer on a busy machine.
        std::this_thread::sleep_for(100ms);
        period();
    }
    // Silence, then the ramp from the seek's frame on without a break.
    const auto first = std::find_if(heard.begin(), heard.end(), [](auto f) { return f >= 0; });
    ASSERT_NE(first, heard.end());
    for (auto f = first; f != heard.end(); ++f)
        ASSERT_EQ(*f, kTarget + (f - first)) << "output frame " << f - heard.begin();
}

// A stream whose decoder hangs in a read while it plays is freed at once,
// and the engine ends within a moment all the same: the decoder threads are
// let go, counted, and end by themselves once their reads return.
TEST(EngineThreads, NothingWaitsForADecoderStuckInARead) {
    auto gate = std::make_shared<HeldInput::Gate>();
    auto engine = kelvari::audio::Engine::start();
    ASSERT_TRUE(engine);
    const auto stuck_stream = [&] {
        const std::string path = fixture("tone10.wav");
        auto decoder =
            kelvari::audio::Decoder::open(path, std::make_unique<HeldInput>(path, 400000, gate));
        EXPECT_TRUE(decoder);
        const HSTREAM h = engine->add_stream(std::move(decoder));
        EXPECT_TRUE(engine->find(h)->play());
        return h;
    };
    const HSTREAM first = stuck_stream();
    ASSERT_TRUE(wait_until([&] { return gate->waiting == 1; }, 10s));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine->free_stream(first));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms); // a join would never end
    EXPECT_EQ(kelvari::audio::Stream::decoders_let_go(), 1);

    stuck_stream();
    ASSERT_TRUE(wait_until([&] { return gate->waiting == 2; }, 10s));
    started = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(kelvari::audio::Stream::decoders_let_go(), 2);

    gate->release();
    EXPECT_TRUE(kelvari::audio::Stream::wait_for_decoders(std::chrono::steady_clock::now() + 5s));
}

} // namespace
