// What reaches the output, sample by sample: SDL's "disk" driver writes every
// block the device takes to a file (SDL_DISKAUDIOFILE), here a little faster
// than real time.
#include "audio_library.h"
#include "decoder.h"
#include "engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

using kelvari::test::fixture;
using kelvari::test::ramp_index;
using kelvari::test::wait_until;
using namespace std::chrono_literals;

namespace {

struct Run {
    std::int64_t first;
    std::int64_t last;
};

struct Runs {
    std::vector<Run> runs; // runs of consecutive ramp frames
    int gaps = 0;          // silences between a frame and the one after it
};

// Reads the ramp back out of the output. Silence may lie anywhere; a frame
// that is neither silence nor the ramp's fails the test.
Runs ramp_runs(const std::vector<std::int16_t>& out) {
    Runs r;
    bool silence_since_last = false;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] == 0 && out[i + 1] == 0) {
            silence_since_last = true;
            continue;
        }
        const auto index = ramp_index(out[i], out[i + 1]);
        EXPECT_GE(index, 0) << "a frame that is not the ramp's at output frame " << i / 2;
        if (!r.runs.empty() && index == r.runs.back().last + 1) {
            r.gaps += silence_since_last;
            r.runs.back().last = index;
        } else {
            r.runs.push_back({index, index});
        }
        silence_since_last = false;
    }
    return r;
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", dir_.file("out.raw").c_str(), 1);
        // 10 ms per 2048-frame period: about 4.6 times real time, fast enough for
        // short tests and slow enough for a decoder under a sanitizer to keep up.
        setenv("SDL_DISKAUDIODELAY", "10", 1);
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    }
    void TearDown() override { BASS_Free(); }

    // Plays `start` (`h` itself unless given) until `h` has ended, and returns
    // everything the device took.
    std::vector<std::int16_t> play_to_end(HSTREAM h, const std::function<void()>& meanwhile = {},
                                          HSTREAM start = 0) {
        static std::atomic<int> ends;
        ends = 0;
        BASS_ChannelSetSync(
            h, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void*) { ++ends; }, nullptr);
        EXPECT_TRUE(BASS_ChannelPlay(start ? start : h, 0));
        if (meanwhile) meanwhile();
        EXPECT_TRUE(wait_until([] { return ends > 0; }, 10s));
        BASS_Free();
        return output();
    }

    // Everything the device took.
    std::vector<std::int16_t> output() {
        std::ifstream f(dir_.file("out.raw"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    HSTREAM ramp(std::int64_t frames) {
        const auto path = dir_.file("ramp.wav");
        kelvari::test::write_wav(path, frames, kelvari::test::ramp_sample);
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    }

    kelvari::test::TempDir dir_;
    std::vector<std::int16_t> out_; // what a run heard, for helpers that return nothing
};

TEST_F(Output, WholeFileArrivesInOrderWithoutGaps) {
    const HSTREAM h = ramp(100000);
    ASSERT_NE(h, 0u);
    const auto [runs, gaps] = ramp_runs(play_to_end(h));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, 99999);
    EXPECT_EQ(gaps, 0);
}

// A player at rest wakes nobody: a while after the last sound the device is
// closed, and a stream told to play opens it again and is heard whole.
TEST_F(Output, TheDeviceRestsWhileNothingPlaysAndWakesForAStream) {
    BASS_Free(); // an engine of the test's own, to ask whether it rests
    const auto path = dir_.file("ramp.wav");
    kelvari::test::write_wav(path, 30000, kelvari::test::ramp_sample);
    auto engine = kelvari::audio::Engine::start();
    ASSERT_TRUE(engine);
    const HSTREAM h = engine->add_stream(kelvari::audio::Decoder::open(path));
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(engine->resting());
    ASSERT_TRUE(wait_until([&] { return engine->resting(); }, 10s));
    ASSERT_TRUE(engine->find(h)->play());
    engine->want_sound();
    ASSERT_TRUE(wait_until([&] { return engine->find(h)->ended(); }, 10s));
    EXPECT_FALSE(engine->resting());
    engine.reset();
    const auto [runs, gaps] = ramp_runs(output());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, 29999);
    EXPECT_EQ(gaps, 0);
}

TEST_F(Output, SeekContinuesWithExactlyThatSample) {
    const HSTREAM h = ramp(200000);
    ASSERT_NE(h, 0u);
    const auto [runs, gaps] = ramp_runs(play_to_end(h, [&] {
        ASSERT_TRUE(wait_until([&] { return BASS_ChannelGetPosition(h, 0) > 20000 * 4; }));
        ASSERT_TRUE(BASS_ChannelSetPosition(h, 150001 * 4, BASS_POS_BYTE));
    }));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_GT(runs[0].last, 20000);
    EXPECT_EQ(runs[1].first, 150001);
    EXPECT_EQ(runs[1].last, 199999);
    EXPECT_EQ(gaps, 0);
}

TEST_F(Output, ResumingContinuesWithTheNextFrame) {
    const HSTREAM h = ramp(120000);
    ASSERT_NE(h, 0u);
    const auto [runs, gaps] = ramp_runs(play_to_end(h, [&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(40ms);
            ASSERT_TRUE(BASS_ChannelPause(h));
            std::this_thread::sleep_for(30ms);
            ASSERT_TRUE(BASS_ChannelPlay(h, 0));
        }
    }));
    // Not one frame lost or repeated; silence only where it was paused (a
    // pause shorter than a device period may leave none).
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, 119999);
    EXPECT_LE(gaps, 3);
}

// The volume and the ReplayGain level scale what is heard, sample by sample,
// and nothing else: the samples the pictures are drawn from stay as decoded.
TEST_F(Output, VolumeAndReplayGainScaleWhatIsHeardButNotWhatIsCaptured) {
    const auto square = dir_.file("square.wav");
    // A square wave of 16000 and -16000, 100 frames each way.
    kelvari::test::write_wav(square, 44100, [](std::int64_t frame, int) {
        return std::int16_t(frame / 100 % 2 ? -16000 : 16000);
    });
    // The same shape at 8192, tagged +12 dB with a peak of 0.5: raised 2 times.
    const auto tagged = fixture("rg.flac");
    // At 29491 (0.9 of full scale), tagged so too: past full scale once
    // raised, brought back by the volume before anything is clipped.
    const auto loud = fixture("rg_loud.flac");
    const struct {
        const std::string* file;
        float volume;
        DWORD replay_gain;
        int captured, heard; // every sample's size
        int heard_below = 0; // and the negative half's, where it differs (-32768)
    } cases[] = {
        {&square, 1.0f, KELVARI_REPLAYGAIN_OFF, 16000, 16000},
        {&square, 0.125f, KELVARI_REPLAYGAIN_OFF, 16000, 2000},
        {&square, 0.0f, KELVARI_REPLAYGAIN_OFF, 16000, 0},
        {&square, 1.0f, KELVARI_REPLAYGAIN_TRACK, 16000, 16000}, // untagged: its own level
        {&tagged, 1.0f, KELVARI_REPLAYGAIN_OFF, 8192, 8192},
        {&tagged, 1.0f, KELVARI_REPLAYGAIN_TRACK, 8192, 16384},
        {&tagged, 1.0f, KELVARI_REPLAYGAIN_ALBUM, 8192, 16384}, // no album values: the track's
        {&tagged, 0.5f, KELVARI_REPLAYGAIN_TRACK, 8192, 8192},
        {&loud, 0.125f, KELVARI_REPLAYGAIN_OFF, 29491, 3686},
        {&loud, 0.125f, KELVARI_REPLAYGAIN_TRACK, 29491, 7373},       // twice as loud, unclipped
        {&loud, 1.0f, KELVARI_REPLAYGAIN_TRACK, 29491, 32767, 32768}, // clipped once, at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.file + " volume " + std::to_string(c.volume) + " mode " +
                     std::to_string(c.replay_gain));
        BASS_Free(); // each case starts a new output file
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        ASSERT_TRUE(BASS_SetVolume(c.volume));
        EXPECT_EQ(BASS_GetVolume(), c.volume);
        ASSERT_TRUE(KELVARI_SetReplayGain(c.replay_gain));
        EXPECT_EQ(KELVARI_GetReplayGain(), c.replay_gain);
        const HSTREAM h = BASS_StreamCreateFile(0, c.file->c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
        std::set<int> captured;
        const auto out = play_to_end(h, [&] {
            ASSERT_TRUE(wait_until([&] { return BASS_ChannelGetPosition(h, 0) > 4000 * 4; }));
            std::int16_t data[1024];
            ASSERT_EQ(BASS_ChannelGetData(h, data, sizeof data), sizeof data);
            for (std::int16_t v : data)
                captured.insert(std::abs(v));
        });
        EXPECT_EQ(captured, std::set<int>{c.captured});
        std::set<int> sizes;
        for (std::int16_t v : out)
            sizes.insert(std::abs(v));
        sizes.erase(0); // the silence before and after the sound
        std::set<int> want;
        if (c.heard) want.insert(c.heard);
        if (c.heard_below) want.insert(c.heard_below);
        EXPECT_EQ(sizes, want);
        EXPECT_GE(out.size(), std::size_t(44100 * 2));
    }
    EXPECT_FALSE(BASS_SetVolume(1.5f));
    EXPECT_FALSE(BASS_SetVolume(-0.1f));
    EXPECT_FALSE(KELVARI_SetReplayGain(3));
    // As the next test expects them.
    ASSERT_TRUE(BASS_SetVolume(1.0f));
    ASSERT_TRUE(KELVARI_SetReplayGain(KELVARI_REPLAYGAIN_OFF));
}

// A ramp's frames [first, first + frames) as a file of its own: pieces of one
// ramp, played one after another, must come out as the whole ramp.
std::string ramp_piece(kelvari::test::TempDir& dir, const std::string& name, std::int64_t first,
                       std::int64_t frames) {
    const auto path = dir.file(name);
    kelvari::test::write_wav(path, frames, [first](std::int64_t f, int c) {
        return kelvari::test::ramp_sample(first + f, c);
    });
    return path;
}

// A queued stream starts with the frame after the last one of the stream it
// follows, in the same device period: nothing lost, doubled or apart, however
// the end falls in the period (2048 frames here), and a piece shorter than
// what is left of the period hands over to its own follower in turn.
TEST_F(Output, AQueuedStreamFollowsTheLastFrameWithoutAGap) {
    const std::vector<std::vector<std::int64_t>> cases = {
        {50001, 30000}, {40960, 20480}, {30000, 1000, 30000}, {30000, 700}};
    for (const auto& lengths : cases) {
        SCOPED_TRACE(lengths[0]);
        BASS_Free(); // each case starts a new output file
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        std::vector<HSTREAM> pieces;
        std::int64_t total = 0;
        for (const std::int64_t frames : lengths) {
            const auto path =
                ramp_piece(dir_, "piece" + std::to_string(pieces.size()) + ".wav", total, frames);
            pieces.push_back(BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0));
            ASSERT_NE(pieces.back(), 0u);
            total += frames;
        }
        static std::atomic<int> ends;
        ends = 0;
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            BASS_ChannelSetSync(
                pieces[i], BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void*) { ++ends; }, nullptr);
            ASSERT_TRUE(KELVARI_ChannelSetNext(pieces[i], pieces[i + 1]));
        }
        EXPECT_EQ(BASS_ChannelIsActive(pieces[1]), BASS_ACTIVE_STOPPED); // silent until then
        const auto [runs, gaps] = ramp_runs(play_to_end(pieces.back(), {}, pieces[0]));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, 0);
        EXPECT_EQ(runs[0].last, total - 1);
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(ends, int(pieces.size()) - 1); // each still reports its own end
    }
}

// What the pictures capture at the end of a track goes on into the next one:
// the end report of the first finds the second's first frames after its last.
TEST_F(Output, CaptureReachesAcrossTheJoin) {
    BASS_Free();
    setenv("SDL_DISKAUDIODELAY", "46", 1); // real time: the next track's start stays held a while
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    constexpr std::int64_t kFirst = 30011;
    const auto a = ramp_piece(dir_, "a.wav", 0, kFirst);
    const auto b = ramp_piece(dir_, "b.wav", kFirst, 30000);
    const HSTREAM first = BASS_StreamCreateFile(0, a.c_str(), 0, 0, 0);
    const HSTREAM second = BASS_StreamCreateFile(0, b.c_str(), 0, 0, 0);
    ASSERT_TRUE(KELVARI_ChannelSetNext(first, second));
    static std::vector<std::int64_t> captured;
    captured.clear();
    BASS_ChannelSetSync(
        first, BASS_SYNC_END, 0,
        [](HSYNC, DWORD channel, DWORD, void*) {
            std::int16_t data[1024];
            if (BASS_ChannelGetData(channel, data, sizeof data) != sizeof data) return;
            for (int i = 0; i < 1024; i += 2)
                captured.push_back(ramp_index(data[i], data[i + 1]));
        },
        nullptr);
    play_to_end(second, {}, first);
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    ASSERT_EQ(captured.size(), 512u);
    // Heard to its end: what follows its last frame is the next track's first.
    for (std::size_t i = 0; i < captured.size(); ++i)
        EXPECT_EQ(captured[i], kFirst + std::int64_t(i)) << i;
}

// A queued stream that is freed, or unlinked, before the end leaves the
// first to end by itself; a stream that plays already cannot be queued.
TEST_F(Output, AStreamNoLongerQueuedDoesNotStart) {
    const auto a = ramp_piece(dir_, "a.wav", 0, 20000);
    const auto b = ramp_piece(dir_, "b.wav", 20000, 20000);
    for (const bool free_it : {true, false}) {
        SCOPED_TRACE(free_it);
        BASS_Free();
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        const HSTREAM first = BASS_StreamCreateFile(0, a.c_str(), 0, 0, 0);
        const HSTREAM second = BASS_StreamCreateFile(0, b.c_str(), 0, 0, 0);
        ASSERT_TRUE(KELVARI_ChannelSetNext(first, second));
        if (free_it)
            ASSERT_TRUE(BASS_StreamFree(second));
        else
            ASSERT_TRUE(KELVARI_ChannelSetNext(first, 0));
        const auto [runs, gaps] = ramp_runs(play_to_end(first));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].last, 19999);
        if (!free_it) {
            EXPECT_EQ(BASS_ChannelIsActive(second), BASS_ACTIVE_STOPPED);
        }
    }
    BASS_Free();
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    const HSTREAM first = BASS_StreamCreateFile(0, a.c_str(), 0, 0, 0);
    const HSTREAM playing = BASS_StreamCreateFile(0, b.c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_ChannelPlay(playing, 0));
    EXPECT_FALSE(KELVARI_ChannelSetNext(first, playing));
    EXPECT_FALSE(KELVARI_ChannelSetNext(first, first));
}

class Pitch : public Output, public ::testing::WithParamInterface<const char*> {};

// Every format comes out at the right pitch and length: 3 s of 440 Hz.
TEST_P(Pitch, ToneComesOutAtItsPitch) {
    const HSTREAM h = BASS_StreamCreateFile(0, fixture(GetParam()).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const auto out = play_to_end(h);
    std::int64_t first = -1, last = -1, crossings = 0;
    for (std::size_t f = 0; 2 * f < out.size(); ++f) {
        if (std::abs(out[2 * f]) < 64) continue;
        if (first < 0) first = std::int64_t(f);
        last = std::int64_t(f);
    }
    ASSERT_GE(first, 0);
    // Runs of digital silence inside the tone are the device waiting for a
    // decoder that fell behind (a slow sanitizer build can make it): they are
    // no part of the tone's length or pitch.
    std::int64_t waiting = 0, zeros = 0;
    for (std::int64_t f = first + 1; f <= last; ++f) {
        const bool zero = out[2 * f] == 0 && out[2 * f + 1] == 0;
        zeros = zero ? zeros + 1 : 0;
        if (zeros == 64)
            waiting += 64;
        else if (zeros > 64)
            ++waiting;
        if (out[2 * f - 2] < 0 && out[2 * f] >= 0) ++crossings;
    }
    const double seconds = double(last - first - waiting) / 44100;
    EXPECT_NEAR(seconds, 3.0, 0.05);
    EXPECT_NEAR(double(crossings) / seconds, 440.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, Pitch,
                         ::testing::Values("tone.mp3", "tone.aac", "tone.ac3", "tone.wma",
                                           "tone.m4a", "tone.ogg", "tone_mono22k.wav"));

} // namespace

namespace {

// The tracks of an album in one file: each a range of the file, the next
// going on from the decoding of the one before. Whenever the next one is
// made (before the first plays, or once its decoding has ended), and
// whatever happens to the one before (freed before it played, sought back
// after handing its decoder on), every frame comes out once, in order.
class AlbumTracks : public Output {
protected:
    std::string album(std::int64_t frames) {
        const auto path = dir_.file("album.wav");
        kelvari::test::write_wav(path, frames, kelvari::test::ramp_sample);
        return path;
    }
};

TEST_F(AlbumTracks, TheNextTrackGoesOnFromTheDecodingOfTheOneBefore) {
    const std::string path = album(120000);
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "made once the first had decoded its range" : "made before");
        BASS_Free();
        // Late, at real time: the first is still heard after its range has
        // been decoded (a second ahead).
        setenv("SDL_DISKAUDIODELAY", late ? "46" : "10", 1);
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        const int opened = kelvari::audio::Decoder::opened_count();
        const HSTREAM first = KELVARI_StreamCreateFileRange(path.c_str(), 1000, 40001);
        ASSERT_NE(first, 0u);
        HSTREAM second = 0, third = 0;
        const auto link = [&] {
            second = KELVARI_StreamContinue(first, 589);
            third = KELVARI_StreamContinue(second, 0);
            ASSERT_NE(second, 0u);
            ASSERT_NE(third, 0u);
            ASSERT_TRUE(KELVARI_ChannelSetNext(first, second));
            ASSERT_TRUE(KELVARI_ChannelSetNext(second, third));
        };
        if (!late) link();
        std::vector<std::int16_t> out;
        if (late) {
            ASSERT_TRUE(BASS_ChannelPlay(first, 0));
            std::this_thread::sleep_for(300ms);
            link();
            static std::atomic<int> ends;
            ends = 0;
            BASS_ChannelSetSync(
                third, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void*) { ++ends; }, nullptr);
            ASSERT_TRUE(wait_until([] { return ends > 0; }, 10s));
            BASS_Free();
            out = output();
        } else {
            out = play_to_end(third, {}, first);
        }
        EXPECT_EQ(kelvari::audio::Decoder::opened_count() - opened, 1);
        const auto [runs, gaps] = ramp_runs(out);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, 1000);
        EXPECT_EQ(runs[0].last, 119999);
        EXPECT_EQ(gaps, 0);
    }
}

TEST_F(AlbumTracks, ANextTrackWhoseTrackBeforeWentOpensItsOwn) {
    const std::string path = album(60000);
    const HSTREAM first = KELVARI_StreamCreateFileRange(path.c_str(), 0, 30000);
    const HSTREAM second = KELVARI_StreamContinue(first, 0);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(KELVARI_StreamContinue(second, 0), 0u); // it runs to the file's end
    BASS_StreamFree(first);
    EXPECT_EQ(BASS_ChannelGetLength(second, BASS_POS_BYTE), QWORD(30000 * 4));
    const auto [runs, gaps] = ramp_runs(play_to_end(second));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 30000);
    EXPECT_EQ(runs[0].last, 59999);
}

TEST_F(AlbumTracks, ATrackSoughtBackAfterHandingOnItsDecoderPlaysFromThere) {
    BASS_Free();
    setenv("SDL_DISKAUDIODELAY", "46", 1); // real time: the first is still heard
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    const std::string path = album(100000);
    const HSTREAM first = KELVARI_StreamCreateFileRange(path.c_str(), 0, 30000);
    const HSTREAM second = KELVARI_StreamContinue(first, 0);
    ASSERT_TRUE(KELVARI_ChannelSetNext(first, second));
    const int opened = kelvari::audio::Decoder::opened_count();
    ASSERT_TRUE(BASS_ChannelPlay(first, 0));
    // Its range decoded and the decoder handed on (a second ahead of what is
    // heard); then back to 10000, which opens the file again.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(BASS_ChannelSetPosition(first, 10000 * 4, BASS_POS_BYTE));
    const auto [runs, gaps] = ramp_runs(play_to_end(second, {}, first));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().first, 10000);
    EXPECT_EQ(runs.back().last, 99999);
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(kelvari::audio::Decoder::opened_count() - opened, 1);
}

} // namespace

namespace {

// The equalizer over the whole mix: a band cut is heard at its depth, and a
// gapless join through it is exactly the joined sound passed through the same
// filters in one go (their state runs on across the join).
TEST_F(Output, TheEqualizerIsHeardAndKeepsAJoinExact) {
    kelvari::audio::EqualizerSettings eq;
    eq.enabled = true;
    eq.bands_db[5] = -12; // 1 kHz
    eq.bands_db[2] = 7;
    KELVARI_SetEqualizer(eq);
    // Two pieces of one 1 kHz tone, 30011 frames and the rest.
    constexpr std::int64_t kFrames = 88200, kSplit = 30011;
    const auto sample = [](std::int64_t f, int) {
        return std::int16_t(std::lrint(8000 * std::sin(2 * 3.14159265358979 * 1000 * f / 44100.0)));
    };
    const auto piece = [&](const char* name, std::int64_t first, std::int64_t frames) {
        const auto path = dir_.file(name);
        kelvari::test::write_wav(path, frames,
                                 [&](std::int64_t f, int c) { return sample(first + f, c); });
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    };
    const HSTREAM a = piece("a.wav", 0, kSplit), b = piece("b.wav", kSplit, kFrames - kSplit);
    ASSERT_TRUE(KELVARI_ChannelSetNext(a, b));
    const std::vector<std::int16_t> out = play_to_end(b, {}, a);
    KELVARI_SetEqualizer({});
    // The same sound through the same filters, offline, from its first frame.
    // The tone's first frame is 0: its second is the first heard.
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0 && out[first + 1] == 0)
        first += 2;
    ASSERT_GE(first, 2u);
    first -= 2;
    // The engine may have taken the settings in the silence before the tone
    // or with its first block: what the glide did has died away (below a
    // step of a sample) within a fifth of a second, and the join comes later.
    kelvari::audio::Equalizer offline(44100);
    offline.set(eq);
    constexpr std::size_t kSettled = 8820 * 2;
    std::vector<kelvari::audio::MixSample> tone(std::size_t(kFrames) * 2);
    for (std::int64_t f = 0; f < kFrames; ++f)
        tone[std::size_t(f) * 2] = tone[std::size_t(f) * 2 + 1] = sample(f, 0);
    // (The device's blocks begin where they do: the filters are fed the same
    // frames in blocks of their own size, which changes nothing they give.)
    for (std::int64_t f = 0; f < kFrames; f += 2048)
        offline.process(tone.data() + f * 2, int(std::min<std::int64_t>(2048, kFrames - f)));
    ASSERT_GE(out.size(), first + tone.size());
    int differ = 0;
    double heard = 0, played = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        if (i >= kSettled)
            differ += std::abs(out[first + i] - std::clamp(tone[i], -32768, 32767)) > 1;
        if (i >= 44100) {
            heard += double(out[first + i]) * out[first + i];
            played += double(sample(std::int64_t(i / 2), 0)) * sample(std::int64_t(i / 2), 0);
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_NEAR(10 * std::log10(heard / played), kelvari::audio::ResponseDb(eq, 1000, 44100), 0.5);
    EXPECT_LT(kelvari::audio::ResponseDb(eq, 1000, 44100), -9);
}

} // namespace

namespace {

// Power at `hz` of `samples` (left channel of interleaved stereo), averaged
// over Hann windows of 32768 frames (fine enough to tell 31 Hz from its
// neighbours), half overlapping (Welch).
double PowerAt(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t frames,
               double hz) {
    constexpr std::size_t kWindow = 32768;
    double total = 0;
    int windows = 0;
    for (std::size_t at = first; at + kWindow <= first + frames; at += kWindow / 2, ++windows) {
        double re = 0, im = 0;
        for (std::size_t n = 0; n < kWindow; ++n) {
            const double w = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * double(n) / kWindow);
            const double phase = 2 * 3.14159265358979 * hz * double(n) / 44100;
            const double x = w * samples[(at + n) * 2];
            re += x * std::cos(phase);
            im -= x * std::sin(phase);
        }
        total += re * re + im * im;
    }
    return total / windows;
}

// Each band's gain measured on pink noise as the device took it, against
// the same noise played without the equalizer: within half a dB of the
// design at each centre.
TEST_F(Output, TheEqualizersBandsAreHeardAsDesignedOnPinkNoise) {
    // Pink noise by Paul Kellet's filter over white noise, at a quarter of
    // full scale so that no boost clips.
    constexpr std::int64_t kFrames = 44100 * 6;
    std::vector<std::int16_t> pink(static_cast<std::size_t>(kFrames));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> white(-1, 1);
    double b[7] = {};
    for (auto& s : pink) {
        const double w = white(random);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        const double p = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        s = std::int16_t(std::clamp(p * 8192 * 0.3, -32767.0, 32767.0));
    }
    const auto path = dir_.file("pink.wav");
    kelvari::test::write_wav(path, kFrames,
                             [&](std::int64_t f, int) { return pink[std::size_t(f)]; });
    const auto heard = [&](const kelvari::audio::EqualizerSettings& eq) {
        BASS_Free();
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        KELVARI_SetEqualizer(eq);
        const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
        out_ = play_to_end(h);
        KELVARI_SetEqualizer({});
    };
    kelvari::audio::EqualizerSettings eq;
    eq.enabled = true;
    eq.bands_db = {9, -9, 6, -6, 3, -3, 12, -12, 6, -6};
    heard({});
    const std::vector<std::int16_t> flat = out_;
    heard(eq);
    const std::vector<std::int16_t> shaped = out_;
    const auto start = [](const std::vector<std::int16_t>& s) {
        std::size_t f = 0;
        while (2 * f + 1 < s.size() && s[2 * f] == 0 && s[2 * f + 1] == 0)
            ++f;
        return f;
    };
    // A second in: the equalizer has glided in and the filters settled.
    const std::size_t from_flat = start(flat) + 44100, from_shaped = start(shaped) + 44100;
    ASSERT_GE(flat.size() / 2, from_flat + 4 * 44100);
    ASSERT_GE(shaped.size() / 2, from_shaped + 4 * 44100);
    for (const double centre : kelvari::audio::kEqualizerCentres) {
        const double measured = 10 * std::log10(PowerAt(shaped, from_shaped, 4 * 44100, centre) /
                                                PowerAt(flat, from_flat, 4 * 44100, centre));
        EXPECT_NEAR(measured, kelvari::audio::ResponseDb(eq, centre, 44100), 0.5) << centre;
    }
}

} // namespace
