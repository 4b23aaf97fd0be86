// Cue sheets as people's are written: every encoding they come in, every way
// their lines are laid out, and the damaged ones.
#include "cue_import.h"
#include "cue_sheet.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

using kelvari::playlist::CueSheet;
using kelvari::playlist::ParseCueSheet;
using kelvari::playlist::ParseCueTime;

namespace {

// `utf8` in `encoding`, by iconv, which the program itself does not use for
// writing: the sheets are made as the ripping software makes them.
QByteArray Encoded(const std::string& utf8, const char* encoding) {
    const iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << encoding;
    std::vector<char> out(utf8.size() * 4 + 4);
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size(), out_left = out.size();
    char* to = out.data();
    EXPECT_NE(iconv(cd, &in, &in_left, &to, &out_left), std::size_t(-1)) << encoding;
    iconv_close(cd);
    return QByteArray(out.data(), qsizetype(to - out.data()));
}

// A three-track album in one file, the way EAC writes it, in `encoding`.
std::string Album(const std::string& title, const std::string& performer,
                  const std::vector<std::string>& tracks, const char* eol = "\r\n") {
    std::string s = "REM GENRE Pop" + std::string(eol) + "REM DATE 1999" + eol + "PERFORMER \"" +
                    performer + "\"" + eol + "TITLE \"" + title + "\"" + eol + "FILE \"" + title +
                    ".wav\" WAVE" + eol;
    const char* starts[] = {"00:00:00", "04:02:33", "08:10:74"};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        s += "  TRACK 0" + std::to_string(i + 1) + " AUDIO" + eol;
        s += "    TITLE \"" + tracks[i] + "\"" + eol;
        s += "    PERFORMER \"" + performer + "\"" + eol;
        s += "    INDEX 01 " + std::string(starts[i]) + eol;
    }
    return s;
}

struct Expected {
    int number;
    const char* title;
    int file;
    std::int64_t start, end;
};

void ExpectTracks(const CueSheet& sheet, const std::vector<Expected>& expected) {
    ASSERT_EQ(sheet.tracks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheet.tracks[i].number, expected[i].number);
        EXPECT_EQ(sheet.tracks[i].title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(sheet.tracks[i].file, expected[i].file);
        EXPECT_EQ(sheet.tracks[i].start, expected[i].start);
        EXPECT_EQ(sheet.tracks[i].end, expected[i].end);
    }
}

// 00:00:00, 04:02:33 and 08:10:74 in frames.
constexpr std::int64_t kT2 = (4 * 60 + 2) * 75 + 33, kT3 = (8 * 60 + 10) * 75 + 74;

TEST(CueSheet, EveryEncodingReadsToTheSameAlbum) {
    struct Case {
        const char* encoding; // as the sheet is written; nullptr: UTF-8 with a mark
        std::string title, performer;
        std::vector<std::string> tracks;
    };
    const Case cases[] = {
        {"GBK", "后来的我们", "刘若英", {"后来", "很爱很爱你", "为爱痴狂"}},
        {"GB18030", "十一月的萧邦", "周杰伦", {"夜曲", "发如雪", "黑色毛衣"}},
        {"BIG5", "十一月的蕭邦", "周杰倫", {"夜曲", "髮如雪", "黑色毛衣"}},
        {"SHIFT_JIS", "宇多田ヒカルの歌", "宇多田ヒカル", {"初恋", "花束を君に", "道"}},
        {"EUC-KR", "서태지와 아이들", "서태지", {"난 알아요", "하여가", "컴백홈"}},
        {"CP1252", "Café Tacvba", "Café Tacvba", {"Las flores", "Eres", "Déjate caer"}},
        {nullptr, "十一月的萧邦", "周杰伦", {"夜曲", "发如雪", "黑色毛衣"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding ? c.encoding : "UTF-8 with a mark");
        const std::string text = Album(c.title, c.performer, c.tracks);
        const QByteArray bytes =
            c.encoding ? Encoded(text, c.encoding) : QByteArray("\xEF\xBB\xBF") + text.c_str();
        const CueSheet sheet = ParseCueSheet(bytes);
        EXPECT_FALSE(sheet.damaged);
        EXPECT_EQ(sheet.title, QString::fromStdString(c.title));
        EXPECT_EQ(sheet.performer, QString::fromStdString(c.performer));
        ASSERT_EQ(sheet.files.size(), 1u);
        EXPECT_EQ(sheet.files[0].name, QString::fromStdString(c.title + ".wav"));
        // The name's own bytes, to be found on a disk that holds it so.
        EXPECT_EQ(sheet.files[0].bytes, c.encoding ? Encoded(c.title + ".wav", c.encoding)
                                                   : QByteArray::fromStdString(c.title + ".wav"));
        ExpectTracks(sheet, {{1, c.tracks[0].c_str(), 0, 0, kT2},
                             {2, c.tracks[1].c_str(), 0, kT2, kT3},
                             {3, c.tracks[2].c_str(), 0, kT3, -1}});
        EXPECT_EQ(sheet.tracks[1].performer, QString::fromStdString(c.performer));
    }
}

TEST(CueSheet, LaidOutAnyWayItReadsTheSame) {
    const std::vector<Expected> three = {
        {1, "One", 0, 0, kT2}, {2, "Two", 0, kT2, kT3}, {3, "Three", 0, kT3, -1}};
    const std::string lf = Album("A", "B", {"One", "Two", "Three"}, "\n");
    std::string lower = lf;
    for (const char* word : {"FILE", "TRACK", "TITLE", "PERFORMER", "INDEX", "AUDIO", "WAVE"}) {
        const std::string from = word;
        std::string to = from;
        for (char& ch : to)
            ch = char(std::tolower(ch));
        for (std::size_t at; (at = lower.find(from)) != std::string::npos;)
            lower.replace(at, from.size(), to);
    }
    std::string no_end = Album("A", "B", {"One", "Two", "Three"}, "\r\n");
    no_end.resize(no_end.size() - 2);
    const std::string cases[] = {
        Album("A", "B", {"One", "Two", "Three"}, "\r\n"),
        lf,
        Album("A", "B", {"One", "Two", "Three"}, "\r"),
        no_end,
        lower,
        // Bare values, tabs, and commands nobody reads.
        "CATALOG 0000000000000\nFILE A.wav WAVE\n\tTRACK 01 AUDIO\n\tTITLE One\n\tFLAGS DCP\n"
        "\tINDEX 01 00:00:00\nTRACK 02 AUDIO\nTITLE Two\nISRC USRC17607839\nPREGAP 00:02:00\n"
        "INDEX 01 04:02:33\nTRACK 03 AUDIO\nTITLE Three\nPOSTGAP 00:01:00\nINDEX 01 08:10:74\n"
        "SOMETHING NEW\n",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        const CueSheet sheet = ParseCueSheet(QByteArray::fromStdString(c));
        EXPECT_FALSE(sheet.damaged);
        ExpectTracks(sheet, three);
        EXPECT_EQ(sheet.files.at(0).name, QStringLiteral("A.wav"));
    }
    // A bare name with spaces runs to the type.
    EXPECT_EQ(
        ParseCueSheet("FILE My Album.flac WAVE\nTRACK 1 AUDIO\nINDEX 1 0:0:0").files.at(0).name,
        QStringLiteral("My Album.flac"));
    // UTF-16 with its mark.
    const QString utf16 = QString::fromStdString(Album("后来", "刘若英", {"One", "Two", "Three"}));
    QByteArray le("\xFF\xFE");
    le.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    const CueSheet wide = ParseCueSheet(le);
    EXPECT_EQ(wide.title, QStringLiteral("后来"));
    ExpectTracks(wide, three);
}

TEST(CueSheet, APregapBelongsToTheTrackBefore) {
    const CueSheet sheet = ParseCueSheet("FILE \"a.flac\" WAVE\n"
                                         "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         "TRACK 02 AUDIO\nINDEX 00 03:58:00\nINDEX 01 04:00:00\n");
    EXPECT_FALSE(sheet.damaged);
    ExpectTracks(sheet, {{1, "", 0, 0, 240 * 75}, {2, "", 0, 240 * 75, -1}});
}

TEST(CueSheet, EachFileHoldsItsOwnTracks) {
    // The second track's pregap lies at the end of the first file.
    const CueSheet sheet = ParseCueSheet("FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"a\"\n"
                                         "INDEX 01 00:00:00\nTRACK 02 AUDIO\nTITLE \"b\"\n"
                                         "INDEX 00 03:00:00\nFILE \"2.wav\" WAVE\n"
                                         "INDEX 01 00:00:00\nTRACK 03 AUDIO\nTITLE \"c\"\n"
                                         "INDEX 01 02:00:00\n");
    EXPECT_FALSE(sheet.damaged);
    ASSERT_EQ(sheet.files.size(), 2u);
    ExpectTracks(sheet, {{1, "a", 0, 0, -1}, {2, "b", 1, 0, 120 * 75}, {3, "c", 1, 120 * 75, -1}});
}

TEST(CueSheet, ADamagedSheetGivesWhatCanBeRead) {
    struct Case {
        const char* what;
        const char* sheet;
        std::vector<Expected> tracks;
    };
    const Case cases[] = {
        {"a track without INDEX 01",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 01:00:00\n"
         "TRACK 03 AUDIO\nINDEX 01 02:00:00\n",
         {{1, "", 0, 0, 150 * 60}, {3, "", 0, 150 * 60, -1}}},
        {"indexes out of order",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 03:00:00\n"
         "TRACK 03 AUDIO\nINDEX 01 02:00:00\n",
         {{1, "", 0, 0, 75 * 180}, {2, "", 0, 75 * 180, -1}}},
        {"a track before any FILE",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         {{2, "", 0, 75 * 60, -1}}},
        {"a time that is no time",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         {{2, "", 0, 75 * 60, -1}}},
        {"no tracks at all", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CueSheet sheet = ParseCueSheet(QByteArray(c.sheet));
        EXPECT_TRUE(sheet.damaged);
        ExpectTracks(sheet, c.tracks);
    }
    // An empty sheet is only empty.
    EXPECT_FALSE(ParseCueSheet("").damaged);
}

TEST(CueSheet, TimesAreMinutesSecondsAndFrames) {
    const struct {
        const char* text;
        std::int64_t frames;
    } cases[] = {{"00:00:00", 0},
                 {"00:00:74", 74},
                 {"00:01:00", 75},
                 {"01:00:00", 4500},
                 {"123:59:74", (123 * 60 + 59) * 75 + 74},
                 {"0:0:0", 0},
                 {"00:60:00", -1},
                 {"00:00:75", -1},
                 {"00:00", -1},
                 {"a:00:00", -1},
                 {"-1:00:00", -1},
                 {"00:00:00:00", -1},
                 {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseCueTime(c.text), c.frames) << c.text;
}

} // namespace

namespace {

// The audio file a sheet names, found beside it as people's folders hold it.
TEST(CueSheet, TheAudioFileIsFoundBesideTheSheet) {
    kelvari::test::TempDir dir;
    const std::string gbk_name = "\xD7\xA8\xBC\xAD"; // "专辑" in GBK
    const struct {
        const char* what;
        std::vector<std::string> files; // in the folder
        QByteArray named;               // as the sheet holds it (bytes)
        QString text;                   // and as text
        std::string found;              // "" for none
    } cases[] = {
        {"the name itself", {"album.wav", "album.flac"}, "album.wav", "album.wav", "album.wav"},
        {"re-encoded", {"album.flac", "cover.jpg"}, "album.wav", "album.wav", "album.flac"},
        {"another letter case", {"Album.FLAC"}, "album.flac", "album.flac", "Album.FLAC"},
        {"the better of two copies",
         {"album.mp3", "album.flac", "album.ape"},
         "album.wav",
         "album.wav",
         "album.flac"},
        {"a Windows path",
         {"album.flac"},
         "C:\\Music\\album.wav",
         "C:\\Music\\album.wav",
         "album.flac"},
        {"a GBK name on a disk that holds it so",
         {gbk_name + ".flac"},
         QByteArray::fromStdString(gbk_name + ".flac"),
         QStringLiteral("专辑.flac"),
         gbk_name + ".flac"},
        {"a GBK sheet beside a UTF-8 name",
         {"专辑.flac"},
         QByteArray::fromStdString(gbk_name + ".wav"),
         QStringLiteral("专辑.wav"),
         "专辑.flac"},
        {"nothing like it", {"other.flac", "album.txt"}, "album.wav", "album.wav", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file(std::to_string(n++));
        std::filesystem::create_directories(folder);
        for (const std::string& f : c.files)
            std::ofstream(folder + "/" + f) << "x";
        const std::string found = kelvari::playlist::FindCueAudio(folder, {c.named, c.text});
        EXPECT_EQ(found, c.found.empty() ? std::string() : folder + "/" + c.found);
    }
}

} // namespace
