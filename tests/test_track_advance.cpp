// The choice of the entry after a finished track.
#include "random_source.h"
#include "track_advance.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace kelvari::playback;
using namespace kelvari::random;

namespace {

using Check = EntryCheck;

Advance next(int from, std::vector<Check> entries, AdvanceOptions o) {
    return ChooseNext(from, int(entries.size()), o,
                      [&](int k) { return entries.at(std::size_t(k)); });
}

TEST(TrackAdvance, PlainOrderRepeatsAndTheEnd) {
    const auto P = Check::Playable, U = Check::Unusable, N = Check::NotAnEntry;
    const struct {
        const char* what;
        int from;
        std::vector<Check> entries;
        AdvanceOptions options;
        Advance::Kind kind;
        int index;
    } cases[] = {
        {"next in order", 0, {P, P, P}, {}, Advance::Play, 1},
        {"repeat one", 1, {P, P, P}, {true, false, false}, Advance::Play, 1},
        {"end of list", 2, {P, P, P}, {}, Advance::EndOfList, 0},
        {"repeat all wraps", 2, {P, P, P}, {false, false, true}, Advance::Play, 0},
        {"skips a missing file", 0, {P, U, P}, {}, Advance::Play, 2},
        {"missing files to the end", 0, {P, U, U}, {}, Advance::EndOfList, 0},
        {"not an entry halts", 0, {P, N, P}, {}, Advance::Halt, 1},
        {"empty list", 0, {}, {}, Advance::EndOfList, 0},
        {"shuffle of two is plain", 0, {P, P}, {false, true, false}, Advance::Play, 1},
        {"repeat one, its file gone", 1, {P, U, P}, {true, false, false}, Advance::EndOfList, 0},
        {"repeat all, every file gone", 0, {U, U, U}, {false, false, true}, Advance::EndOfList, 0},
        {"shuffle, every file gone", 0, {U, U, U, U}, {false, true, true}, Advance::EndOfList, 0},
    };
    for (const auto& c : cases) {
        const auto a = next(c.from, c.entries, c.options);
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.index, c.index) << c.what;
    }
}

TEST(TrackAdvance, ShuffleNeverPicksTheRowAfterButMayReplay) {
    FreezeRandomize(true);
    SeedRandom(7);
    const std::vector<Check> five(5, Check::Playable);
    std::set<int> picked;
    for (int i = 0; i < 400; ++i) {
        const auto a = next(1, five, {false, true, false});
        ASSERT_EQ(a.kind, Advance::Play);
        ASSERT_NE(a.index, 2); // the row after the finished one
        picked.insert(a.index);
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1, 3, 4})); // the finished track itself included
    // With repeat one too, only the finished row is avoided.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(next(1, five, {true, true, false}).index, 1);
    FreezeRandomize(false);
}

TEST(TrackAdvance, ShuffleFindsTheOnePlayableEntryAmongManyGone) {
    FreezeRandomize(true);
    std::vector<Check> entries(60, Check::Unusable);
    entries[17] = Check::Playable;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        const auto a = next(17, entries, {false, true, false});
        ASSERT_EQ(a.kind, Advance::Play) << "seed " << seed;
        ASSERT_EQ(a.index, 17) << "seed " << seed;
    }
    FreezeRandomize(false);
}

TEST(TrackAdvance, ASearchInSlicesEndsAsTheWholeSearchDoes) {
    const auto P = Check::Playable, U = Check::Unusable;
    const struct {
        const char* what;
        std::vector<Check> entries;
        AdvanceOptions options;
        Advance::Kind kind;
        int index;
    } cases[] = {
        {"skips to the playable one", {P, U, U, U, P}, {}, Advance::Play, 4},
        {"repeat all, every file gone", {U, U, U}, {false, false, true}, Advance::EndOfList, 0},
        {"shuffle, every file gone", {U, U, U, U}, {false, true, false}, Advance::EndOfList, 0},
    };
    for (const auto& c : cases) {
        AdvanceSearch search(0);
        bool tick = false;
        int slices = 0;
        Advance a{Advance::Pending, 0};
        while (a.kind == Advance::Pending && slices < 1000) {
            ++slices;
            a = ChooseNext(
                search, int(c.entries.size()), c.options,
                [&](int k) { return c.entries.at(std::size_t(k)); },
                [&] { return tick = !tick; }); // out of time at every other candidate
        }
        EXPECT_GT(slices, 1) << c.what;
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.index, c.index) << c.what;
    }
}

} // namespace
