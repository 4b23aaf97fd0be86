// A whole album in one file with its cue sheet beside it: added as one entry
// a track, each as long as its sheet says to the sample, played on across
// every boundary with nothing lost or heard twice, and seeking counted within
// the track. Judged from what reached the output: SDL's "disk" driver writes
// every block the device takes to a file. The album is a ramp whose every
// frame carries its own index, so the output tells which frame of the file
// was heard where.
#include "cue_sheet.h"
#include "decoder.h"
#include "playlist_export.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

constexpr std::int64_t kAlbumFrames = 441000; // 10 s
// The tracks' starts, in CD frames: 00:00:00, 00:03:10 and 00:06:37.
constexpr std::int64_t kStarts[] = {0, 3 * 75 + 10, 6 * 75 + 37};
constexpr std::int64_t kSamples = kelvari::playlist::kSamplesPerCueFrame;

struct FakeDialog : kelvari::app::FileDialog {
    QStringList files;
    QStringList openFiles(QWidget*, const QStringList&) override { return files; }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

// `utf8` in GBK, as Chinese ripping software writes its sheets.
std::string Gbk(const std::string& utf8) {
    const iconv_t cd = iconv_open("GBK", "UTF-8");
    std::vector<char> out(utf8.size() * 2 + 4);
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size(), out_left = out.size();
    char* to = out.data();
    iconv(cd, &in, &in_left, &to, &out_left);
    iconv_close(cd);
    return std::string(out.data(), std::size_t(to - out.data()));
}

class CueTracks : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", dir_.file("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "46", 1);
        const std::string wav = dir_.file("ramp.wav");
        kelvari::test::write_wav(wav, kAlbumFrames, kelvari::test::ramp_sample);
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -i " + wav + " -c:a flac " +
                               dir_.file("专辑.flac"))
                                  .c_str()),
                  0);
        std::filesystem::remove(wav);
        // Written for the WAV the album was ripped to, before it became FLAC.
        std::ofstream(dir_.file("专辑.cue"), std::ios::binary)
            << Gbk("PERFORMER \"周杰伦\"\r\nTITLE \"十一月的萧邦\"\r\nFILE \"专辑.wav\" WAVE\r\n"
                   "  TRACK 01 AUDIO\r\n    TITLE \"夜曲\"\r\n    INDEX 01 00:00:00\r\n"
                   "  TRACK 02 AUDIO\r\n    TITLE \"发如雪\"\r\n    INDEX 00 00:02:00\r\n"
                   "    INDEX 01 00:03:10\r\n"
                   "  TRACK 03 AUDIO\r\n    INDEX 01 00:06:37");
    }

    // The album's three entries, added through the dialog.
    void add_album() {
        make_window({}, &dialog_);
        form_->show();
        ASSERT_TRUE(wait_for([&] { return form_->playlistLoaded(); }, 10000));
        dialog_.files = {q(dir_.file("专辑.cue"))};
        form_->Button5Click();
    }

    std::vector<std::int64_t> heard() {
        std::ifstream f(dir_.file("out.raw"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<std::int64_t> frames;
        const auto* s = reinterpret_cast<const std::int16_t*>(bytes.data());
        for (std::size_t i = 0; i + 1 < bytes.size() / 2; i += 2)
            if (s[i] != 0 || s[i + 1] != 0)
                frames.push_back(kelvari::test::ramp_index(s[i], s[i + 1]));
        return frames;
    }

    // Entry k double-clicked, playing.
    void play(int k) {
        form_->selectGridRow(k + 1);
        form_->FileGridDblClick();
        ASSERT_TRUE(wait_for([&] { return form_->Sone_index == k && form_->song != 0; }));
    }

    FakeDialog dialog_;
};

TEST_F(CueTracks, ASheetAddsItsTracksEachAsLongAsItSays) {
    add_album();
    const QString flac = q(dir_.file("专辑.flac"));
    const QStringList expected = {
        kelvari::playlist::MakeTrackLine("夜曲", "00:03", flac,
                                         {1, kStarts[0], kStarts[1], "周杰伦", "十一月的萧邦"}),
        kelvari::playlist::MakeTrackLine("发如雪", "00:03", flac,
                                         {2, kStarts[1], kStarts[2], "周杰伦", "十一月的萧邦"}),
        kelvari::playlist::MakeTrackLine("音轨 03", "00:03", flac,
                                         {3, kStarts[2], -1, "周杰伦", "十一月的萧邦"}),
    };
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(saved(), expected);
    EXPECT_TRUE(boxes_.shown.empty());
    // Each plays as long as it is, to the sample.
    const std::int64_t lengths[] = {(kStarts[1] - kStarts[0]) * kSamples,
                                    (kStarts[2] - kStarts[1]) * kSamples,
                                    kAlbumFrames - kStarts[2] * kSamples};
    for (int k = 0; k < 3; ++k) {
        play(k);
        EXPECT_EQ(BASS_ChannelGetLength(form_->song, BASS_POS_BYTE), QWORD(lengths[k] * 4)) << k;
    }
    // Added again, each is a duplicate.
    form_->Button5Click();
    EXPECT_EQ(form_->FileList, expected);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().second, "3个文件已存在于播放列表中，不能重复导入！");
    // Exported (each with its start and stop, as VLC reads them) and added
    // back, they are the same tracks.
    const QString exported = q(dir_.file("list.m3u8"));
    ASSERT_EQ(kelvari::playlist::ExportPlaylistFile(exported, form_->FileList), QString());
    form_->FileList.clear();
    dialog_.files = {exported};
    form_->Button5Click();
    EXPECT_EQ(form_->FileList, expected);
}

// A file that carries the table of its album, added alone, gives its
// tracks: a FLAC's CUESHEET block (which FFmpeg reads as chapters, without
// titles), a FLAC's CUESHEET comment, a WavPack's APEv2 "Cuesheet" tag.
TEST_F(CueTracks, AFileThatCarriesItsSheetGivesItsTracks) {
    const std::string flac = dir_.file("专辑.flac");
    const std::string sheet = dir_.file("plain.cue");
    std::ofstream(sheet) << "TITLE \"Album\"\nPERFORMER \"Singer\"\nFILE \"x.wav\" WAVE\n"
                            "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nTITLE \"Two\"\nINDEX 01 00:03:10\n"
                            "TRACK 03 AUDIO\nINDEX 01 00:06:37\n";
    const auto run = [](const std::string& command) {
        ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
    };
    const std::string block = dir_.file("block.flac"), comment = dir_.file("comment.flac"),
                      wavpack = dir_.file("tag.wv");
    std::filesystem::copy_file(flac, block);
    std::filesystem::copy_file(flac, comment);
    run("metaflac --import-cuesheet-from=" + sheet + " " + block);
    run("metaflac --set-tag-from-file=CUESHEET=" + sheet + " " + comment);
    run("ffmpeg -nostdin -v error -i " + flac + " -c:a wavpack -metadata Cuesheet=\"$(cat " +
        sheet + ")\" " + wavpack);
    make_window({}, &dialog_);
    const struct {
        std::string path;
        QStringList names;
        const char* performer;
        const char* album;
    } cases[] = {
        {block, {"音轨 01", "音轨 02", "音轨 03"}, "", ""},
        {comment, {"One", "Two", "音轨 03"}, "Singer", "Album"},
        {wavpack, {"One", "Two", "音轨 03"}, "Singer", "Album"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        form_->FileList.clear();
        dialog_.files = {q(c.path)};
        form_->Button5Click();
        QStringList expected;
        for (int t = 0; t < 3; ++t)
            expected << kelvari::playlist::MakeTrackLine(
                c.names[t], "00:03", q(c.path),
                {t + 1, kStarts[t], t < 2 ? kStarts[t + 1] : -1, c.performer, c.album});
        EXPECT_EQ(form_->FileList, expected);
    }
}

// A damaged sheet adds what it can and is named once, as a damaged playlist is.
TEST_F(CueTracks, ADamagedSheetAddsWhatItCanAndIsNamedOnce) {
    const std::string sheet = dir_.file("damaged.cue");
    std::ofstream(sheet) << "FILE \"专辑.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nTITLE \"no start\"\nTRACK 03 AUDIO\n"
                            "INDEX 01 00:06:37\n";
    make_window({}, &dialog_);
    dialog_.files = {q(sheet)};
    form_->Button5Click();
    const QString flac = q(dir_.file("专辑.flac"));
    EXPECT_EQ(form_->FileList,
              (QStringList{kelvari::playlist::MakeTrackLine("音轨 01", "00:06", flac,
                                                            {1, 0, kStarts[2], {}, {}}),
                           kelvari::playlist::MakeTrackLine("音轨 03", "00:03", flac,
                                                            {3, kStarts[2], -1, {}, {}})}));
    EXPECT_EQ(boxes_.shown,
              (std::vector<std::pair<QString, QString>>{
                  {"plain", "播放列表文件已损坏，只导入了能读出的部分：" + q(sheet)}}));
}

TEST_F(CueTracks, TheTracksPlayOnAcrossEveryBoundary) {
    add_album();
    std::vector<int> played;
    int opened = form_->tracks_opened;
    form_->state_listener = [&] {
        if (form_->tracks_opened == opened) return;
        opened = form_->tracks_opened;
        played.push_back(form_->Sone_index);
    };
    const int opened_before = kelvari::audio::Decoder::opened_count();
    play(0);
    EXPECT_TRUE(wait_for([&] { return form_->song == 0 && !form_->advancing(); }, 60000));
    // The file was opened once to be played and once for its tags, for the
    // first track: the others went on from its decoding.
    EXPECT_EQ(kelvari::audio::Decoder::opened_count() - opened_before, 2);
    form_->state_listener = nullptr;
    form_.reset(); // the device stops: everything it took is in the file
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    // Every frame of the album once, in order: nothing lost at a boundary,
    // nothing heard twice.
    const std::vector<std::int64_t> frames = heard();
    ASSERT_EQ(std::int64_t(frames.size()), kAlbumFrames);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], std::int64_t(i)) << "frame " << i;
}

TEST_F(CueTracks, ASeekCountsWithinTheTrack) {
    add_album();
    // Half a second into the third track, seeking as the bar does.
    play(2);
    form_->SeekToSeconds(0.5);
    ASSERT_TRUE(wait_for([&] { return form_->song == 0 && !form_->advancing(); }, 30000));
    form_.reset();
    const std::vector<std::int64_t> frames = heard();
    ASSERT_FALSE(frames.empty());
    // The track from its first frame until the seek is heard (if the seek
    // came before its first block, nothing); from then on, every frame from
    // the seek's to the album's last.
    const std::int64_t first = kStarts[2] * kSamples, target = first + 22050;
    std::size_t at = 0;
    if (frames.front() != target) {
        EXPECT_EQ(frames.front(), first);
        at = 1;
        while (at < frames.size() && frames[at] == frames[at - 1] + 1)
            ++at;
        ASSERT_LT(at, frames.size());
    }
    EXPECT_EQ(frames[at], target);
    EXPECT_EQ(std::int64_t(frames.size() - at), kAlbumFrames - target);
    for (std::size_t i = at; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], target + std::int64_t(i - at)) << i;
}

} // namespace
