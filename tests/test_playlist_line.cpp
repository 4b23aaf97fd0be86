// Playlist lines: splitting, the quoted-field rule, and lines we write.
#include "duration_text.h"
#include "playlist_line.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvari::playlist;

namespace {

TEST(PlaylistLine, SplitsAtBarsAlone) {
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"a.mp3|03:25|/music/a.mp3", {"a.mp3", "03:25", "/music/a.mp3"}},
        {" a | b |c ", {" a ", " b ", "c "}},
        {"a||c", {"a", "", "c"}},
        {"a|b|", {"a", "b", ""}},
        {"", {}},
        {"|", {"", ""}},
        {"only", {"only"}},
        {"\"x|y\"|01:00|\"/m/x|y\"", {"x|y", "01:00", "/m/x|y"}},
        {"\"say \"\"hi\"\"\"|1|p", {"say \"hi\"", "1", "p"}},
        {"\"open|1|p", {"open|1|p"}}, // an unclosed quote runs to the end
        {"a|b|c|d", {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitPlaylistLine(QString::fromUtf8(c.line)), c.fields) << c.line;
}

TEST(PlaylistLine, WrittenLinesReadBackWhole) {
    const QString names[] = {"plain.mp3",      "a|b.mp3",    "say \"hi\".ogg",
                             "\"quoted\".wav", "歌曲 1.m4a", ""};
    for (const QString& name : names) {
        const QString path = "/home/user/My Music|x/" + name;
        Entry e;
        ASSERT_TRUE(ParseEntry(MakePlaylistLine(name, "03:25", path), e)) << name.toStdString();
        EXPECT_EQ(e.name, name);
        EXPECT_EQ(e.duration, "03:25");
        EXPECT_EQ(e.path, path);
    }
    EXPECT_EQ(MakePlaylistLine("a.mp3", "01:00", "/m/a.mp3"), "a.mp3|01:00|/m/a.mp3");
    EXPECT_EQ(FileNameOf("/home/u/Music/a b.mp3"), "a b.mp3");
    EXPECT_EQ(FileNameOf("noslash.mp3"), "noslash.mp3");
}

TEST(PlaylistLine, ATrackOfAnAlbumReadsBackWhole) {
    const TrackRange tracks[] = {
        {3, 18000, 36075, QStringLiteral("周杰伦"), QStringLiteral("十一月的萧邦")},
        {12, 0, -1, QStringLiteral("a|b \"c\""), QString()},
    };
    for (const TrackRange& track : tracks) {
        const QString line =
            MakeTrackLine(QStringLiteral("夜曲"), "03:46", "/music/album|x.flac", track);
        Entry e;
        ASSERT_TRUE(ParseEntry(line, e)) << line.toStdString();
        EXPECT_EQ(e.name, QStringLiteral("夜曲"));
        EXPECT_EQ(e.path, "/music/album|x.flac");
        ASSERT_TRUE(e.track);
        EXPECT_EQ(*e.track, track);
        EXPECT_EQ(MakeEntryLine(e), line);
    }
    EXPECT_EQ(MakeTrackLine("夜曲", "03:46", "/m/a.flac", {3, 18000, -1, "P", "A"}),
              "夜曲|03:46|/m/a.flac|cue:3:18000:|P|A");
    // What is no track of an album is no entry, as any line of four fields or more.
    for (const char* line : {"a|1|/p|cue:3:100:50|P|A", "a|1|/p|cue:3:-1:|P|A",
                             "a|1|/p|cue:x:0:|P|A", "a|1|/p|cue:3:0|P|A", "a|1|/p|cue:3:0:|P",
                             "a|1|/p|other:3:0:|P|A", "a|1|/p|x", "a|1|/p|cue:1:0:|P|A|more"}) {
        Entry e;
        EXPECT_FALSE(ParseEntry(QString::fromUtf8(line), e)) << line;
    }
    // A plain entry carries no track.
    Entry plain;
    ASSERT_TRUE(ParseEntry("a.mp3|01:00|/m/a.mp3", plain));
    EXPECT_FALSE(plain.track);
}

TEST(DurationText, MinutesBelowAnHourHoursFromThen) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00"},      {59, "00:59"},     {61, "01:01"},       {3599, "59:59"},
                 {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {360000, "100:00:00"}};
    for (auto c : cases)
        EXPECT_EQ(DurationToStr(c.seconds), c.text) << c.seconds;
}

} // namespace
