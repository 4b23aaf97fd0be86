// Tracks that follow one another by themselves join without a gap, judged
// from what reached the output: SDL's "disk" driver writes every block the
// device takes to a file, here at twice real time. The pieces are 2-second
// parts of one 441 Hz tone (exactly 100 frames a period), so the whole run
// must come out as one unbroken tone exactly as long as the pieces together.
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::wait_for;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kPieceFrames = 88200;
constexpr std::int64_t kPeriodFrames = 100;

struct Heard {
    std::int64_t frames = 0;        // from the first sound to the last
    std::int64_t longest_quiet = 0; // the longest run of near-silence between them
};

Heard judge(const std::vector<std::int16_t>& out) {
    // The tone is half of full scale; near its zero crossings a sample or two
    // falls under this, a gap makes a run of them.
    constexpr int kQuiet = 300;
    const auto loud = [&](std::size_t f) {
        return std::abs(out[2 * f]) >= kQuiet || std::abs(out[2 * f + 1]) >= kQuiet;
    };
    const std::size_t n = out.size() / 2;
    std::size_t first = 0, last = n;
    while (first < n && !loud(first))
        ++first;
    while (last > first && !loud(last - 1))
        --last;
    Heard h;
    if (first == n) return h;
    // The tone starts and ends at a zero crossing, whose one quiet sample is
    // counted back in.
    h.frames = std::int64_t(last - first) + 1;
    std::int64_t run = 0;
    for (std::size_t f = first; f < last; ++f) {
        run = loud(f) ? 0 : run + 1;
        h.longest_quiet = std::max(h.longest_quiet, run);
    }
    return h;
}

// Frames of sound from the first to the last, less every quiet run longer
// than a period of the tone (a gap between tracks that did not join).
std::int64_t sounding(const std::vector<std::int16_t>& out) {
    constexpr int kQuiet = 300;
    const std::size_t n = out.size() / 2;
    std::int64_t frames = 0, run = 0;
    bool started = false;
    for (std::size_t f = 0; f < n; ++f) {
        const bool loud = std::abs(out[2 * f]) >= kQuiet || std::abs(out[2 * f + 1]) >= kQuiet;
        if (!loud) {
            ++run;
            continue;
        }
        if (started && run <= kPeriodFrames) frames += run;
        started = true;
        run = 0;
        ++frames;
    }
    return frames;
}

class Gapless : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", dir_.file("out.raw").c_str(), 1);
        // 2048-frame periods at the pace of a real device: a busy machine
        // must not starve the next track of the time a device gives it.
        setenv("SDL_DISKAUDIODELAY", "46", 1);
    }

    // The list of `files`, started from its first entry: `meanwhile` runs
    // while it plays until it returns true, then the player is let run to the
    // end of the list. Returns the names of the tracks played, in order.
    std::vector<std::string> play_through(const std::vector<std::string>& files,
                                          const std::function<void()>& before = {},
                                          const std::function<bool()>& meanwhile = {}) {
        QStringList lines;
        for (const auto& f : files)
            lines << entry(f, "00:02");
        make_window(lines);
        std::vector<std::string> played;
        int opened = 0;
        form_->state_listener = [&] {
            if (form_->tracks_opened == opened) return;
            opened = form_->tracks_opened;
            played.push_back(
                std::filesystem::path(form_->sone_namepath.toStdString()).filename().string());
        };
        if (before) before();
        form_->show();
        EXPECT_TRUE(wait_for([&] { return form_->song != 0; }, 10000));
        if (meanwhile) {
            EXPECT_TRUE(wait_for(meanwhile, 60000));
        }
        EXPECT_TRUE(wait_for([&] { return form_->song == 0 && !form_->advancing(); }, 60000));
        form_->state_listener = nullptr;
        form_.reset(); // the device stops: everything it took is in the file
        return played;
    }

    std::vector<std::int16_t> output() {
        std::ifstream f(dir_.file("out.raw"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    Heard heard() { return judge(output()); }

    // A copy of a fixture under another name, so that one piece can stand
    // in the list more than once.
    std::string copy(const std::string& name, const std::string& as) {
        std::filesystem::copy_file(fixture(name), dir_.file(as));
        return dir_.file(as);
    }
};

struct Format {
    const char* name;
    std::vector<const char*> pieces;
    std::int64_t tolerance; // frames, in the whole length
    // What FFmpeg's own decoding leaves at each join (AAC in MP4: the
    // encoder's padding, which nothing in these files tells the length of).
    std::int64_t padding = 0;
};

void PrintTo(const Format& format, std::ostream* os) {
    *os << format.name;
}

class GaplessFormats : public Gapless, public ::testing::WithParamInterface<Format> {};

TEST_P(GaplessFormats, PiecesOfOneToneComeOutAsOneTone) {
    const Format& format = GetParam();
    std::vector<std::string> files;
    for (const char* piece : format.pieces)
        files.push_back(fixture(piece));
    const auto played = play_through(files);
    EXPECT_EQ(played, (std::vector<std::string>(format.pieces.begin(), format.pieces.end())));
    const Heard h = heard();
    EXPECT_NEAR(h.frames, 3 * kPieceFrames + 2 * format.padding, format.tolerance);
    EXPECT_LT(h.longest_quiet, kPeriodFrames + format.padding);
}

INSTANTIATE_TEST_SUITE_P(
    Joins, GaplessFormats,
    ::testing::Values(Format{"wav", {"gap0.wav", "gap1.wav", "gap2.wav"}, 1},
                      Format{"flac", {"gap0.flac", "gap1.flac", "gap2.flac"}, 1},
                      Format{"mp3", {"gap0.mp3", "gap1.mp3", "gap2.mp3"}, 3},
                      Format{"ogg", {"gap0.ogg", "gap1.ogg", "gap2.ogg"}, 3},
                      Format{"opus", {"gap0.opus", "gap1.opus", "gap2.opus"}, 3},
                      // 44.1 kHz, then 48 kHz through the resampler, then 44.1 kHz again.
                      Format{"mixed", {"gap0.wav", "gap1_48k.flac", "gap2.mp3"}, 8},
                      // FFmpeg decodes each of these 888 frames longer than its piece.
                      Format{"m4a", {"gap0.m4a", "gap1.m4a", "gap2.m4a"}, 3, 888}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeat one, repeat all's wrap and shuffle join the same way. Each mode is
// switched off once a few tracks have played, so that the list runs out.
TEST_F(Gapless, EveryPlayModeJoinsTheSameWay) {
    const struct {
        const char* name;
        QCheckBox* kelvari::app::TForm1::*box;
        int pieces;
    } modes[] = {{"repeat one", &kelvari::app::TForm1::CheckBox1, 2},
                 {"repeat all", &kelvari::app::TForm1::CheckBox3, 2},
                 {"shuffle", &kelvari::app::TForm1::CheckBox2, 3}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        std::filesystem::remove(dir_.file("out.raw"));
        std::vector<std::string> files;
        for (int i = 0; i < mode.pieces; ++i)
            files.push_back(fixture("gap" + std::to_string(i) + ".wav"));
        const auto played = play_through(
            files, [&] { (form_.get()->*mode.box)->setChecked(true); },
            [&] {
                if (form_->tracks_opened < 4) return false;
                (form_.get()->*mode.box)->setChecked(false);
                return true;
            });
        ASSERT_GE(played.size(), 4u);
        const std::string last = "gap" + std::to_string(mode.pieces - 1) + ".wav";
        EXPECT_EQ(played.back(), last);
        for (std::size_t i = 0; i + 1 < played.size(); ++i) {
            if (mode.box == &kelvari::app::TForm1::CheckBox1) {
                EXPECT_EQ(played[i], "gap0.wav"); // the first, again and again
            }
            if (mode.box == &kelvari::app::TForm1::CheckBox3) {
                EXPECT_EQ(played[i], i % 2 ? "gap1.wav" : "gap0.wav"); // wrapping round
            }
        }
        const Heard h = heard();
        EXPECT_NEAR(h.frames, std::int64_t(played.size()) * kPieceFrames, 1);
        EXPECT_LT(h.longest_quiet, kPeriodFrames);
    }
}

// What decides the next track changing after it was prepared: the
// preparation is dropped and made again, and the track the rule picks at the
// end is the one that follows, still without a gap.
TEST_F(Gapless, APreparationIsMadeAgainWhenTheListOrAModeChanges) {
    const auto prepared = [&](int index) {
        return form_->preparedIndex() == index && form_->preparedStream() != 0;
    };
    {
        SCOPED_TRACE("the entry after the playing one removed");
        const auto played =
            play_through({fixture("gap0.wav"), fixture("gap1.wav"), fixture("gap2.wav")}, {}, [&] {
                if (!prepared(1)) return false;
                form_->selectGridRow(2);
                form_->Button6Click();
                return true;
            });
        EXPECT_EQ(played, (std::vector<std::string>{"gap0.wav", "gap2.wav"}));
        const Heard h = heard();
        EXPECT_NEAR(h.frames, 2 * kPieceFrames, 1);
        EXPECT_LT(h.longest_quiet, kPeriodFrames);
    }
    {
        SCOPED_TRACE("repeat one checked just before the end");
        std::filesystem::remove(dir_.file("out.raw"));
        bool checked = false;
        const auto played = play_through({fixture("gap0.wav"), fixture("gap1.wav")}, {}, [&] {
            const double position = BASS_ChannelBytes2Seconds(
                form_->song, BASS_ChannelGetPosition(form_->song, BASS_POS_BYTE));
            if (!checked && prepared(1) && position > 1.2) {
                form_->CheckBox1->setChecked(true);
                checked = true;
            }
            if (form_->tracks_opened < 2) return false;
            form_->CheckBox1->setChecked(false);
            return true;
        });
        ASSERT_TRUE(checked);
        EXPECT_EQ(played, (std::vector<std::string>{"gap0.wav", "gap0.wav", "gap1.wav"}));
        const Heard h = heard();
        EXPECT_NEAR(h.frames, 3 * kPieceFrames, 1);
        EXPECT_LT(h.longest_quiet, kPeriodFrames);
    }
}

// A next file that cannot be opened fails its preparation; the end of the
// track then advances as it always has: past the broken entry without a
// message, to the next one that plays.
TEST_F(Gapless, ABrokenNextFileFallsBackToTheAdvanceAtTheEnd) {
    const auto broken = copy("cut_header.wav", "broken.wav");
    bool failed_preparation_seen = false;
    const auto played = play_through({fixture("gap0.wav"), broken, fixture("gap1.wav")}, {}, [&] {
        // Asked, found wanting, and nothing queued.
        failed_preparation_seen =
            form_->preparedIndex() == -1 && form_->tracks_opened == 1 &&
            BASS_ChannelBytes2Seconds(form_->song,
                                      BASS_ChannelGetPosition(form_->song, BASS_POS_BYTE)) > 1.5;
        return failed_preparation_seen;
    });
    EXPECT_TRUE(failed_preparation_seen);
    EXPECT_EQ(played, (std::vector<std::string>{"gap0.wav", "gap1.wav"}));
    EXPECT_TRUE(boxes_.shown.empty());
    // Both tracks whole; the fall-back's gap lies between them.
    const Heard h = heard();
    EXPECT_GE(h.frames, 2 * kPieceFrames);
}

// A next track so short that it has been heard to its end before the window
// looks (the window busy meanwhile) is taken up as ended: it is not played a
// second time, and the list goes on after it.
TEST_F(Gapless, AVeryShortNextTrackThatEndedUnseenPlaysOnce) {
    constexpr std::int64_t kShortFrames = 4410;
    const auto short_piece = dir_.file("short_piece.wav");
    kelvari::test::write_wav(short_piece, kShortFrames, [](std::int64_t frame, int) {
        return std::int16_t(16384 * std::sin(2 * M_PI * double(frame) / kPeriodFrames));
    });
    bool ended_unseen = false;
    const auto played =
        play_through({fixture("gap0.wav"), short_piece, fixture("gap1.wav")}, {}, [&] {
            if (form_->preparedIndex() != 1 || form_->preparedStream() == 0) return false;
            // The window does nothing until the short track has been heard whole.
            const HSTREAM next = form_->preparedStream();
            ended_unseen =
                kelvari::test::wait_until([&] { return KELVARI_ChannelHasEnded(next) != 0; }, 20s);
            return true;
        });
    ASSERT_TRUE(ended_unseen);
    EXPECT_EQ(played, (std::vector<std::string>{"gap0.wav", "short_piece.wav", "gap1.wav"}));
    EXPECT_NEAR(sounding(output()), 2 * kPieceFrames + kShortFrames, 2 * kPeriodFrames);
}

} // namespace
