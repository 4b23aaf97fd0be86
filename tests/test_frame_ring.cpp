// The ring of decoded frames: order across the wrap, the history kept behind
// the reader, and silence wherever nothing is held.
#include "frame_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using kelvari::audio::FrameRing;
using kelvari::audio::Sample;

namespace {

// Frame f holds (f, -f), so every frame names itself.
std::vector<Sample> frames_from(std::int64_t first, std::int64_t count) {
    std::vector<Sample> s;
    for (std::int64_t f = first; f < first + count; ++f) {
        s.push_back(Sample(f));
        s.push_back(Sample(-f));
    }
    return s;
}

TEST(FrameRing, KeepsOrderAcrossTheWrapAndLeavesTheHistoryAlone) {
    FrameRing ring(16, 4);
    EXPECT_EQ(ring.space(), 0); // no storage yet
    ring.adopt_storage(std::vector<Sample>(ring.storage_samples()));
    EXPECT_EQ(ring.space(), 12);
    std::int64_t next = 0;
    std::vector<Sample> out(2 * 16);
    for (int round = 0; round < 5; ++round) {
        auto in = frames_from(next, 10);
        ASSERT_EQ(ring.write(in.data(), 10), 10);
        ASSERT_EQ(ring.read(out.data(), 7), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(out[2 * i], Sample(next + i));
        ASSERT_EQ(ring.read(out.data(), 16), 3); // only what was written
        next += 10;
    }
    // 12 frames ahead at most, so the 4 frames behind the reader survive.
    auto in = frames_from(next, 20);
    EXPECT_EQ(ring.write(in.data(), 20), 12);
    std::vector<Sample> seen(2 * 4);
    ring.peek(next - 4, 4, seen.data());
    EXPECT_EQ(seen, frames_from(next - 4, 4));
}

TEST(FrameRing, PeekGivesSilenceWhereNothingIsHeld) {
    FrameRing ring(16, 8);
    ring.adopt_storage(std::vector<Sample>(ring.storage_samples()));
    ring.reset(100);
    auto in = frames_from(100, 6);
    ring.write(in.data(), 6);
    std::vector<Sample> out(2 * 10, 7);
    ring.peek(98, 10, out.data()); // two before the first frame, two past the last
    std::vector<Sample> expected(4, 0);
    auto held = frames_from(100, 6);
    expected.insert(expected.end(), held.begin(), held.end());
    expected.insert(expected.end(), 4, 0);
    EXPECT_EQ(out, expected);
}

TEST(FrameRing, ResetStartsOverAtTheGivenFrame) {
    FrameRing ring(16, 4);
    ring.adopt_storage(std::vector<Sample>(ring.storage_samples()));
    auto in = frames_from(0, 12);
    ring.write(in.data(), 12);
    std::vector<Sample> out(2 * 12);
    ring.read(out.data(), 10);
    ring.reset(50);
    EXPECT_EQ(ring.ahead(), 0);
    EXPECT_EQ(ring.read_index(), 50);
    ring.peek(8, 2, out.data()); // the old frames are gone
    EXPECT_EQ(out[0], 0);
    in = frames_from(50, 3);
    ring.write(in.data(), 3);
    EXPECT_EQ(ring.read(out.data(), 5), 3);
    EXPECT_EQ(out[0], 50);
}

} // namespace
