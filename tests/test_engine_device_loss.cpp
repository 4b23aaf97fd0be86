// The output device going away under a playing stream. SDL's "disk" driver
// writes into a FIFO here, and the test is the device's listener: when it
// stops listening, the driver's next write fails and SDL reports the device
// lost, as it does for an unplugged card or a sound server that went away.
#include "audio_library.h"
#include "fifo_listener.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

using kelvari::test::Listener;
using kelvari::test::ramp_index;
using kelvari::test::ramp_sample;
using kelvari::test::wait_until;
using namespace std::chrono_literals;

namespace {

class DeviceLoss : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN); // a write to a FIFO nobody reads fails instead
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        kelvari::test::write_wav(dir_.file("ramp.wav"), 44100 * 60, ramp_sample);
        setenv("SDL_DISKAUDIOFILE", fifo_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "10", 1); // faster than real time
        listener_ = std::make_unique<Listener>(fifo_);
        ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        stream_ = BASS_StreamCreateFile(0, dir_.file("ramp.wav").c_str(), 0, 0, 0);
        ASSERT_NE(stream_, 0u);
    }
    void TearDown() override {
        // A device that writes into the FIFO, or waits to open it, needs a listener.
        Listener last(fifo_);
        BASS_Free();
    }
    // Waits until the listener has heard `frames` frames of the ramp.
    static bool heard_at_least(const Listener& l, std::size_t frames) {
        return wait_until([&] { return l.heard().size() >= frames; }, 20s);
    }
    std::int64_t position() const { return std::int64_t(BASS_ChannelGetPosition(stream_, 0) / 4); }

    kelvari::test::TempDir dir_;
    std::string fifo_ = dir_.file("device");
    std::unique_ptr<Listener> listener_;
    HSTREAM stream_ = 0;
};

TEST_F(DeviceLoss, PlaybackGoesOnOnAReopenedDeviceFromWhereItWasHeard) {
    ASSERT_TRUE(BASS_ChannelPlay(stream_, 0));
    ASSERT_TRUE(heard_at_least(*listener_, 44100));
    listener_->stop(); // the device goes; what was heard is all read first
    const std::int64_t last = listener_->heard().back();
    listener_.reset();
    // The lost device's pipe goes with it: the one that comes back is new,
    // so nothing the lost device wrote reaches the new listener.
    ASSERT_EQ(::unlink(fifo_.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);

    // The engine opens the default device again, which here is there as soon
    // as somebody listens.
    Listener again(fifo_);
    ASSERT_TRUE(heard_at_least(again, 44100 / 2));
    const std::vector<std::int64_t> after = again.heard();
    // It goes on from the last frame heard, or a little before it (what the
    // lost device held is played again), however late the loss was noticed:
    // nothing is skipped.
    EXPECT_GE(after.front(), last - 3 * 2048);
    EXPECT_LE(after.front(), last + 1);
    for (std::size_t i = 1; i < after.size(); ++i)
        ASSERT_EQ(after[i], after[i - 1] + 1) << "a jump at frame " << i;
    EXPECT_EQ(again.strange(), 0);
    EXPECT_EQ(BASS_ChannelIsActive(stream_), BASS_ACTIVE_PLAYING);
    EXPECT_GE(position(), after.front());
}

TEST_F(DeviceLoss, WithNoDeviceLeftItSaysSoOnceAndUsesADeviceThatComesBack) {
    static std::atomic<int> failures;
    failures = 0;
    ASSERT_NE(BASS_ChannelSetSync(
                  stream_, BASS_SYNC_DEV_FAIL, 0, [](HSYNC, DWORD, DWORD, void*) { ++failures; },
                  nullptr),
              0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream_, 0));
    ASSERT_TRUE(heard_at_least(*listener_, 44100 / 2));
    const std::int64_t last = listener_->heard().back();
    // No device can open any more: a folder stands where its FIFO was.
    ASSERT_EQ(::unlink(fifo_.c_str()), 0);
    ASSERT_EQ(::mkdir(fifo_.c_str(), 0700), 0);
    listener_.reset();
    ASSERT_TRUE(wait_until([] { return failures > 0; }, 10s));
    // The player pauses, as the window does on that report.
    BASS_ChannelPause(stream_);
    const std::int64_t kept = position();
    EXPECT_GE(kept, last - 2048);
    EXPECT_LE(kept, last + 4 * 2048);

    // A device comes back: it is found without a restart and plays from
    // where the stream was kept.
    ASSERT_EQ(::rmdir(fifo_.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    listener_ = std::make_unique<Listener>(fifo_);
    ASSERT_TRUE(BASS_ChannelPlay(stream_, 0));
    ASSERT_TRUE(heard_at_least(*listener_, 44100 / 2));
    EXPECT_EQ(failures, 1);
    const std::int64_t first = listener_->heard().front();
    EXPECT_GE(first, kept - 2048);
    EXPECT_LE(first, kept + 2048);
}

} // namespace
