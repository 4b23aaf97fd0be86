// The ring that holds what the desktop plays: frames by absolute index, the
// frame heard at a moment by the last block's time, and a reader that never
// gets a frame the writer has come round over.
#include "capture_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kelvari::audio::CaptureRing;
using kelvari::audio::Sample;

namespace {

// Frame f of a ramp: both channels say its index.
std::vector<Sample> ramp(std::int64_t first, std::int64_t frames) {
    std::vector<Sample> v(std::size_t(frames) * 2);
    for (std::int64_t f = 0; f < frames; ++f)
        v[std::size_t(f) * 2] = v[std::size_t(f) * 2 + 1] = Sample((first + f) % 30000 + 1);
    return v;
}

TEST(CaptureRing, HoldsTheLastFramesAndSilenceElsewhere) {
    CaptureRing ring(1000);
    Sample out[10 * 2];
    ring.peek(0, 10, out);
    for (Sample s : out)
        EXPECT_EQ(s, 0); // nothing yet
    for (std::int64_t first = 0; first < 2500; first += 500)
        ring.write(ramp(first, 500).data(), 500, 0);
    ring.peek(1495, 10, out); // the oldest 1000 of 2500 are 1500..2499
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(out[f * 2], f < 5 ? 0 : Sample(1495 + f + 1)) << f;
    ring.peek(2495, 10, out); // past the end: silence
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(out[f * 2], f < 5 ? Sample(2495 + f + 1) : 0) << f;
}

TEST(CaptureRing, TheFrameHeardFollowsTheLastBlocksTime) {
    CaptureRing ring(44100);
    // 441 frames whose first is heard at 1 s: 10 ms later, frame 441 is heard.
    ring.write(ramp(0, 441).data(), 441, 1'000'000'000);
    EXPECT_EQ(ring.heard_index(1'000'000'000), 0);
    EXPECT_EQ(ring.heard_index(1'005'000'000), 220);
    EXPECT_EQ(ring.heard_index(1'100'000'000), 441);       // never past what has come
    ring.write(ramp(441, 441).data(), 441, 1'020'000'000); // the next, heard later
    EXPECT_EQ(ring.heard_index(1'020'000'000), 441);
}

// A writer going round and round while a reader copies: every frame the
// reader gets is the one of that index, or silence.
TEST(CaptureRing, AReaderNeverGetsAFrameWrittenOverIt) {
    CaptureRing ring(2048);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t first = 0; first < 3'000'000; first += 256)
            ring.write(ramp(first, 256).data(), 256, 0);
        done = true;
    });
    int wrong = 0;
    std::vector<Sample> out(2048 * 2);
    while (!done) {
        const std::int64_t first = ring.write_index() - 2048;
        ring.peek(first, 2048, out.data());
        for (std::int64_t f = 0; f < 2048; ++f) {
            const Sample s = out[std::size_t(f) * 2];
            wrong += s != 0 && (first + f < 0 || s != Sample((first + f) % 30000 + 1));
        }
    }
    writer.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
