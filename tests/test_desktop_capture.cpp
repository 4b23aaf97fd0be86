// The capture of what the desktop plays, on a PipeWire session of the test's
// own with two sinks and a virtual microphone as the default source: another
// program plays to the default sink and the capture carries it; it is linked
// to the sink's monitor, never the microphone; it follows the default sink.
#include "audio_library.h"
#include "desktop_capture.h"
#include "private_pipewire.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kelvari::audio::DesktopCapture;
using kelvari::audio::DesktopServer;
using kelvari::audio::Sample;
using kelvari::test::PrivatePipeWire;
using kelvari::test::wait_until;
using namespace std::chrono_literals;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The level (RMS) at `hz` of what is being heard now, by Goertzel's filter
// over 4096 frames of the left channel.
double level_at(const DesktopCapture& capture, double hz) {
    std::vector<Sample> frames(4096 * 2);
    capture.capture(4096, frames.data());
    const double k = 2 * std::cos(2 * kPi * hz / 44100);
    double s1 = 0, s2 = 0;
    for (int f = 0; f < 4096; ++f) {
        const double s0 = frames[std::size_t(f) * 2] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / 4096 * std::sqrt(2.0);
}

class DesktopSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session_.running()) GTEST_SKIP() << "no PipeWire session could be started";
        // A microphone that hears something (what is played into it), the
        // default source.
        add_node("mic", "Audio/Source/Virtual");
        ASSERT_TRUE(wait_until(
            [&] {
                return session_.output("pw-metadata 0 default.audio.source").find("\"mic\"") !=
                       std::string::npos;
            },
            10s));
        // 1 kHz for the sinks, 200 Hz for the microphone, 20 s each.
        kelvari::test::write_tone(session_.file("sink.wav"), 1000, 20);
        kelvari::test::write_tone(session_.file("mic.wav"), 200, 20);
    }
    void TearDown() override { stop_players(); }
    void add_node(const std::string& name, const std::string& media_class) {
        session_.output("pw-cli create-node adapter '{ factory.name=support.null-audio-sink "
                        "node.name=" +
                        name + " node.description=\"Test " + name + "\" media.class=" +
                        media_class + " object.linger=true audio.position=[FL FR] }' >/dev/null");
    }
    // Another program playing `file` to `target`: a sink, or the microphone
    // (linked by hand, since a session manager links a player to sinks only).
    void play(const std::string& file, const std::string& target) {
        if (target != "mic") {
            session_.output("pw-play --target " + target + " " + session_.file(file) +
                            " >/dev/null 2>&1 & echo $! >>" + session_.file("players"));
            return;
        }
        session_.output("pw-play --target 0 -P '{ node.name=mic_player }' " + session_.file(file) +
                        " >/dev/null 2>&1 & echo $! >>" + session_.file("players"));
        ASSERT_TRUE(wait_until(
            [&] {
                return session_
                           .output("pw-link mic_player:output_FL mic:input_FL 2>&1 && "
                                   "pw-link mic_player:output_FR mic:input_FR 2>&1 && "
                                   "echo linked")
                           .find("linked") != std::string::npos;
            },
            5s));
    }
    void stop_players() {
        session_.output("[ -f " + session_.file("players") + " ] && kill $(cat " +
                        session_.file("players") + ") 2>/dev/null; rm -f " +
                        session_.file("players"));
    }
    explicit DesktopSound(const std::vector<std::string>& sinks = {"sink_a", "sink_b"})
        : session_(sinks) {}
    PrivatePipeWire session_;
};

TEST_F(DesktopSound, CarriesWhatAnotherProgramPlaysFromTheSinksMonitorNeverTheMicrophone) {
    auto capture = DesktopCapture::open(DesktopServer::PipeWire, {});
    ASSERT_TRUE(capture);
    play("sink.wav", "sink_a");
    play("mic.wav", "mic");
    // The tone at its level (12000 / sqrt 2), within the window's leakage.
    EXPECT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 5s));
    EXPECT_LT(level_at(*capture, 200), 100);
    const std::string links = capture->linked_to();
    EXPECT_NE(links.find("sink_a:monitor_FL"), std::string::npos) << links;
    EXPECT_NE(links.find("sink_a:monitor_FR"), std::string::npos) << links;
    EXPECT_EQ(links.find("mic"), std::string::npos) << links;
    // And as the server itself lists its links (pw-link), apart from the
    // capture's own view.
    const std::string listed = session_.output("pw-link -l -I");
    EXPECT_NE(listed.find("sink_a:monitor_FL"), std::string::npos) << listed;
    EXPECT_EQ(capture->refused_links(), 0);
}

TEST_F(DesktopSound, FollowsTheDefaultSink) {
    auto capture = DesktopCapture::open(DesktopServer::PipeWire, {});
    ASSERT_TRUE(capture);
    play("sink.wav", "sink_b");
    ASSERT_TRUE(
        wait_until([&] { return capture->linked_to().find("sink_a") != std::string::npos; }, 5s));
    EXPECT_LT(level_at(*capture, 1000), 100); // sink_b is not the default yet
    session_.output("pw-metadata 0 default.configured.audio.sink '{ \"name\": \"sink_b\" }' "
                    "Spa:String:JSON >/dev/null");
    EXPECT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 10s));
    EXPECT_NE(capture->linked_to().find("sink_b:monitor_FL"), std::string::npos)
        << capture->linked_to();
}

// Silence, then sound: the reader is told once, when the sound comes.
TEST_F(DesktopSound, TellsWhenSoundComesAfterSilence) {
    std::atomic<int> told{0};
    auto capture = DesktopCapture::open(DesktopServer::PipeWire, [&] { ++told; });
    ASSERT_TRUE(capture);
    play("sink.wav", "sink_a");
    ASSERT_TRUE(wait_until([&] { return capture->silent_ns() < 100'000'000; }, 5s));
    stop_players();
    ASSERT_TRUE(wait_until([&] { return capture->silent_ns() > 500'000'000; }, 5s));
    capture->notify_on_sound();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told.load(), 0);
    play("sink.wav", "sink_a");
    EXPECT_TRUE(wait_until([&] { return told.load() == 1; }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told.load(), 1);
}

// A passive node: with the capture open and nothing playing, the sink is
// suspended as it would be without it.
TEST_F(DesktopSound, NeverKeepsTheSinkAwake) {
    auto capture = DesktopCapture::open(DesktopServer::PipeWire, {});
    ASSERT_TRUE(capture);
    play("sink.wav", "sink_a");
    ASSERT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 5s));
    stop_players();
    EXPECT_TRUE(wait_until(
        [&] {
            return session_.output("pactl list short sinks").find("sink_a\tPipeWire") !=
                       std::string::npos &&
                   session_.output("pactl list short sinks | grep sink_a").find("SUSPENDED") !=
                       std::string::npos;
        },
        15s))
        << session_.output("pactl list short sinks");
}

// A link from the microphone (as a session manager makes one when the
// capture's target is missing) is undone at once, and nothing of what the
// microphone hears reaches the capture meanwhile.
TEST_F(DesktopSound, UndoesALinkFromTheMicrophoneAtOnce) {
    auto capture = DesktopCapture::open(DesktopServer::PipeWire, {});
    ASSERT_TRUE(capture);
    play("sink.wav", "sink_a");
    play("mic.wav", "mic");
    ASSERT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 5s));
    session_.output("pw-link mic:capture_FL kelvari-desktop:input_FL; "
                    "pw-link mic:capture_FR kelvari-desktop:input_FR");
    double loudest_mic = 0;
    EXPECT_TRUE(wait_until(
        [&] {
            loudest_mic = std::max(loudest_mic, level_at(*capture, 200));
            return capture->refused_links() == 2;
        },
        5s));
    // Gone, as the server lists its links.
    EXPECT_TRUE(wait_until(
        [&] { return session_.output("pw-link -l -I").find("mic:capture") == std::string::npos; },
        2s))
        << session_.output("pw-link -l");
    for (int i = 0; i < 10; ++i) {
        loudest_mic = std::max(loudest_mic, level_at(*capture, 200));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(loudest_mic, 100);
    EXPECT_GT(level_at(*capture, 1000), 7000); // the sink's monitor stays
}

// Through the audio library, as the pictures ask: the spectrum and the
// samples of the capture as of a track's.
TEST_F(DesktopSound, GivesItsSpectrumAndSamplesAsAStreamDoes) {
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(KELVARI_DesktopSoundAvailable());
    const HRECORD h = KELVARI_RecordDesktop(nullptr, nullptr);
    ASSERT_NE(h, 0u);
    play("sink.wav", "sink_a");
    // 1 kHz is bin 23.2 of 1024 at 44.1 kHz.
    float bins[512] = {};
    EXPECT_TRUE(wait_until(
        [&] {
            if (BASS_ChannelGetData(h, bins, BASS_DATA_FFT1024) != 512 * sizeof(float))
                return false;
            return std::max_element(bins + 1, bins + 512) - bins == 23;
        },
        5s));
    Sample wave[512 * 2];
    ASSERT_EQ(BASS_ChannelGetData(h, wave, sizeof wave), DWORD(sizeof wave));
    EXPECT_GT(*std::max_element(wave, wave + 1024), 10000);
    EXPECT_TRUE(KELVARI_RecordFree(h));
    EXPECT_EQ(BASS_ChannelGetData(h, wave, sizeof wave), BASS_DATA_ERROR);
    BASS_Free();
}

// PulseAudio alone: the default sink's monitor source, never the default
// source (a microphone), following the default sink as it changes.
class PulseDesktopSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.running()) GTEST_SKIP() << "no PulseAudio server could be started";
        server_.output("pactl load-module module-null-sink sink_name=sink_b >/dev/null; "
                       "pactl load-module module-null-source source_name=mic >/dev/null; "
                       "pactl set-default-source mic");
        kelvari::test::write_tone(server_.file("sink.wav"), 1000, 20);
    }
    void TearDown() override {
        server_.output("[ -f " + server_.file("players") + " ] && kill $(cat " +
                       server_.file("players") + ") 2>/dev/null");
    }
    void play(const std::string& sink) {
        server_.output("paplay -d " + sink + " " + server_.file("sink.wav") +
                       " >/dev/null 2>&1 & echo $! >>" + server_.file("players"));
    }
    kelvari::test::PrivatePulseAudio server_;
};

TEST_F(PulseDesktopSound, CarriesTheDefaultSinksMonitorAndFollowsTheDefault) {
    // sink_b the default, suspended a second after nothing plays on it.
    // (The session's silence that keeps sink_a at a card's pace stays there.)
    server_.output("pactl load-module module-suspend-on-idle timeout=1 >/dev/null; "
                   "pactl set-default-sink sink_b; for i in $(pactl list short sink-inputs | "
                   "cut -f1); do pactl move-sink-input $i sink_a; done");
    auto capture = DesktopCapture::open(DesktopServer::PulseAudio, {});
    ASSERT_TRUE(capture);
    EXPECT_TRUE(wait_until([&] { return capture->linked_to() == "sink_b.monitor"; }, 5s))
        << capture->linked_to();
    // Recording its monitor does not hold it awake.
    EXPECT_TRUE(wait_until(
        [&] {
            return server_.output("pactl list short sinks | grep sink_b").find("SUSPENDED") !=
                   std::string::npos;
        },
        5s))
        << server_.output("pactl list short sinks");
    play("sink_b");
    EXPECT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 5s));
    // The default changes: the capture goes with it.
    server_.output("pactl set-default-sink sink_a");
    EXPECT_TRUE(wait_until([&] { return capture->linked_to() == "sink_a.monitor"; }, 5s))
        << capture->linked_to();
    play("sink_a");
    EXPECT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 7000; }, 5s));
    // Moved onto the microphone by someone else: back at once.
    server_.output("pactl move-source-output $(pactl list short source-outputs | cut -f1) mic");
    EXPECT_TRUE(wait_until([&] { return capture->refused_links() > 0; }, 5s));
    EXPECT_TRUE(wait_until([&] { return capture->linked_to() == "sink_a.monitor"; }, 5s))
        << capture->linked_to();
    // The tone again, and nothing of the microphone. (Moved there and back,
    // the recording may come back at a volume PulseAudio has changed.)
    EXPECT_TRUE(wait_until([&] { return level_at(*capture, 1000) > 1000; }, 5s));
    EXPECT_LT(level_at(*capture, 200), 100);
}

} // namespace
