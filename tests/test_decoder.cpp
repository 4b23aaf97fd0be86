// The decoder on real files of every supported format, and on damaged ones.
#include "decoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using kelvari::audio::Decoder;
using kelvari::audio::InputFile;
using kelvari::audio::Sample;
using kelvari::test::fixture;

namespace {

std::int64_t decode_all(Decoder& d) {
    std::vector<Sample> block;
    std::int64_t frames = 0;
    while (true) {
        block.clear();
        if (!d.decode_next(block)) return frames;
        frames += std::int64_t(block.size() / 2);
    }
}

class FormatLength : public ::testing::TestWithParam<const char*> {};

// The length read from the headers matches what really decodes: within 1 % or
// 0.1 s, and without decoding the file to find it.
TEST_P(FormatLength, HeaderLengthMatchesDecodedLength) {
    auto d = Decoder::open(fixture(GetParam()));
    ASSERT_NE(d, nullptr);
    const double header_s = double(d->header_length_frames()) / 44100;
    const double decoded_s = double(decode_all(*d)) / 44100;
    EXPECT_NEAR(decoded_s, 3.0, 0.1);
    EXPECT_NEAR(header_s, decoded_s, std::max(0.01 * decoded_s, 0.1))
        << "header " << header_s << " s, decoded " << decoded_s << " s";
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FormatLength,
                         ::testing::Values("tone.mp3", "tone.wav", "tone.aac", "tone.ac3",
                                           "tone.wma", "tone.m4a", "tone.ogg", "tone.flac",
                                           "tone_mono22k.wav"));

TEST(Decoder, RawAacLengthIsCountedFromFrameHeaders) {
    // ADTS carries no duration; a bitrate estimate would be off by about 1 %.
    auto d = Decoder::open(fixture("tone.aac"));
    ASSERT_NE(d, nullptr);
    const auto header = d->header_length_frames();
    EXPECT_NEAR(double(header), double(decode_all(*d)), 2 * 1024.0);
}

// Formats that FFmpeg's programs cannot write, so that no fixture can be
// made of them: the player's FFmpeg must still know them.
TEST(Decoder, FormatsNoEncoderMakesAreBuiltIn) {
    for (const char* demuxer : {"ape", "mpc", "mpc8", "tak", "shn", "dsf", "iff", "asf"})
        EXPECT_NE(av_find_input_format(demuxer), nullptr) << demuxer;
    for (const char* decoder :
         {"ape", "mpc7", "mpc8", "tak", "shorten", "dsd_lsbf", "dsd_msbf", "dsd_lsbf_planar",
          "dsd_msbf_planar", "dst", "wmapro", "wmalossless", "wmavoice", "als", "mlp", "aac_latm"})
        EXPECT_NE(avcodec_find_decoder_by_name(decoder), nullptr) << decoder;
}

TEST(Decoder, RejectsWhatIsNotAudio) {
    kelvari::test::TempDir dir;
    for (unsigned seed : {1u, 2u, 3u}) {
        for (const char* ext : {".mp3", ".wav", ".ogg", ".aac"}) {
            const auto path = dir.file("random" + std::to_string(seed) + ext);
            kelvari::test::write_random_bytes(path, 64 * 1024, seed);
            EXPECT_EQ(Decoder::open(path), nullptr) << path;
        }
    }
    for (const char* name : {"missing.mp3", "empty.mp3", "folder.mp3", "cut_header.wav",
                             "cut_header.mp3", "cut_header.m4a", "cut_header.ogg", "bad_codec.wav"})
        EXPECT_EQ(Decoder::open(fixture(name)), nullptr) << name;
}

// The bytes of a file as a slow disk or share gives them: every read first
// waits `delay` (the first one `first_delay`, a disk spinning up). It also
// counts what was read.
class SlowFile : public InputFile {
public:
    SlowFile(const std::string& path, std::chrono::milliseconds first_delay,
             std::chrono::milliseconds delay)
        : inner_(InputFile::open(path)), first_delay_(first_delay), delay_(delay) {}
    bool ok() const { return inner_ != nullptr; }
    std::shared_ptr<std::int64_t> counter() const { return bytes_; }

    int read(std::uint8_t* buffer, int size) override {
        std::this_thread::sleep_for(reads_++ == 0 ? first_delay_ : delay_);
        const int n = inner_->read(buffer, size);
        if (n > 0) *bytes_ += n;
        return n;
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        return inner_->seek(offset, whence);
    }

private:
    std::unique_ptr<InputFile> inner_;
    std::chrono::milliseconds first_delay_, delay_;
    int reads_ = 0;
    std::shared_ptr<std::int64_t> bytes_ = std::make_shared<std::int64_t>(0);
};

// Side by side: a real file on storage that answers slowly is waited for,
// and a huge file that shows no audio is given up on after reading a bound,
// not the whole of it.
TEST(Decoder, SlowStorageIsWaitedForAndAFileOfZerosIsGivenUpOnByWhatItRead) {
    using namespace std::chrono_literals;
    for (const char* name : {"tone.mp3", "tone.m4a", "tone.ogg", "tone.wav", "tone.aac"}) {
        auto slow = std::make_unique<SlowFile>(fixture(name), 400ms, 30ms);
        ASSERT_TRUE(slow->ok()) << name;
        auto d = Decoder::open(fixture(name), std::move(slow));
        ASSERT_NE(d, nullptr) << name;
        EXPECT_NEAR(double(d->header_length_frames()) / 44100, 3.0, 0.1) << name;
    }

    kelvari::test::TempDir dir;
    for (const char* name : {"zeros.mp3", "zeros.aac", "zeros.wav", "zeros"}) {
        const auto path = dir.file(name);
        std::ofstream(path).close();
        std::filesystem::resize_file(path, std::uintmax_t(2) << 30); // sparse: no disk used
        auto counting = std::make_unique<SlowFile>(path, 0ms, 0ms);
        const auto read = counting->counter();
        EXPECT_EQ(Decoder::open(path, std::move(counting)), nullptr) << name;
        EXPECT_LE(*read, Decoder::kOpenReadBudget + (1 << 20)) << name;
        std::filesystem::remove(path);
    }
}

TEST(Decoder, FileCutInItsAudioDecodesWhatItHas) {
    auto d = Decoder::open(fixture("cut_middle.wav"));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(double(decode_all(*d)) / 44100, 5.0, 0.05);
}

TEST(Decoder, SeekLandsOnTheExactFrame) {
    kelvari::test::TempDir dir;
    const auto path = dir.file("ramp.wav");
    kelvari::test::write_wav(path, 200000, kelvari::test::ramp_sample);
    auto d = Decoder::open(path);
    ASSERT_NE(d, nullptr);
    for (std::int64_t target : {123457, 0, 199999, 44100}) {
        d->seek_to_frame(target);
        std::vector<Sample> block;
        ASSERT_TRUE(d->decode_next(block));
        EXPECT_EQ(kelvari::test::ramp_index(block[0], block[1]), target);
    }
}

} // namespace

namespace {

// Every frame `d` decodes from here, as ramp indexes.
std::vector<std::int64_t> ramp_frames(Decoder& d) {
    std::vector<std::int64_t> frames;
    std::vector<Sample> block;
    while (true) {
        block.clear();
        if (!d.decode_next(block)) return frames;
        for (std::size_t i = 0; i + 1 < block.size(); i += 2)
            frames.push_back(kelvari::test::ramp_index(block[i], block[i + 1]));
    }
}

// A ramp of 200 000 frames as a WAV and as a FLAC (whose blocks of 4096
// frames a window's boundaries cut through); none when FFmpeg could not make it.
std::vector<std::string> ramp_files(kelvari::test::TempDir& dir) {
    const auto wav = dir.file("ramp.wav"), flac = dir.file("ramp.flac");
    kelvari::test::write_wav(wav, 200000, kelvari::test::ramp_sample);
    const int made =
        std::system(("ffmpeg -nostdin -v error -i " + wav + " -c:a flac " + flac).c_str());
    EXPECT_EQ(made, 0);
    return made == 0 ? std::vector<std::string>{wav, flac} : std::vector<std::string>{};
}

// One track of an album in one file: a window of its frames, played as a
// file of its own, in a FLAC (whose blocks of 4096 frames the boundaries cut
// through) and a WAV.
TEST(Decoder, AWindowPlaysExactlyItsFrames) {
    kelvari::test::TempDir dir;
    for (const auto& path : ramp_files(dir)) {
        SCOPED_TRACE(path);
        const struct {
            std::int64_t first, end, seek;
        } cases[] = {{100001, 150003, 1234}, {150000, -1, 0}, {0, 4095, 4094}, {199000, -1, 999}};
        for (const auto& c : cases) {
            auto d = Decoder::open(path);
            ASSERT_NE(d, nullptr);
            d->set_window(c.first, c.end);
            const std::int64_t end = c.end < 0 ? 200000 : c.end;
            EXPECT_EQ(d->header_length_frames(), end - c.first);
            const std::vector<std::int64_t> frames = ramp_frames(*d);
            ASSERT_EQ(std::int64_t(frames.size()), end - c.first) << c.first;
            for (std::size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ(frames[i], c.first + std::int64_t(i)) << i;
            // A seek counts within the window.
            d->seek_to_frame(c.seek);
            const std::vector<std::int64_t> after = ramp_frames(*d);
            ASSERT_EQ(std::int64_t(after.size()), end - c.first - c.seek);
            EXPECT_EQ(after.front(), c.first + c.seek);
            EXPECT_EQ(after.back(), end - 1);
        }
    }
}

} // namespace

namespace {

// The next track of the album goes on from where the last one's decoding
// stopped, whatever block the boundary cut: every frame once, in order, up
// to a track shorter than one block (a CD frame is 588 frames, a FLAC block
// 4096).
TEST(Decoder, AWindowGoesOnIntoTheNextOneWhereDecodingStopped) {
    kelvari::test::TempDir dir;
    for (const auto& path : ramp_files(dir)) {
        SCOPED_TRACE(path);
        auto d = Decoder::open(path);
        ASSERT_NE(d, nullptr);
        const std::int64_t ends[] = {100001, 100589, 150003, -1};
        d->set_window(5000, ends[0]);
        std::int64_t first = 5000;
        for (std::size_t t = 0; t < std::size(ends); ++t) {
            if (t > 0) d->continue_window(ends[t]);
            const std::int64_t end = ends[t] < 0 ? 200000 : ends[t];
            EXPECT_EQ(d->header_length_frames(), end - first) << t;
            const std::vector<std::int64_t> frames = ramp_frames(*d);
            ASSERT_EQ(std::int64_t(frames.size()), end - first) << t;
            for (std::size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ(frames[i], first + std::int64_t(i)) << t << " " << i;
            first = end;
        }
    }
}

} // namespace
