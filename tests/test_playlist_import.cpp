// Playlist files made by other players, read for the audio files they list:
// each format, every kind of entry, and the files that go wrong.
#include "lossless_text.h"
#include "playlist_export.h"
#include "playlist_import.h"
#include "playlist_line.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using kelvari::playlist::ExpandPlaylists;
using kelvari::playlist::HasPlaylistExtension;
using kelvari::playlist::ImportedPaths;

namespace {

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PlaylistImport, PlaylistExtensionsInAnyCase) {
    for (const char* name : {"a.m3u", "b.M3U8", "c.pls", "d.XSPF"})
        EXPECT_TRUE(HasPlaylistExtension(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.mp3", "m3u", "a.m3u.txt", "a.xml"})
        EXPECT_FALSE(HasPlaylistExtension(QString::fromLatin1(name))) << name;
}

TEST(PlaylistImport, EachFormatListsItsFilesInItsOrder) {
    kelvari::test::TempDir dir;
    fs::create_directories(dir.file("music/sub"));
    const std::string d = dir.file("music");
    // "歌曲" in GB18030, the file's own name in UTF-8.
    const std::string gb_name = "\xB8\xE8\xC7\xFA.mp3", utf8_name = "歌曲.mp3";
    // A name that is not UTF-8 and no GB18030 either, on disk as it is.
    const std::string raw_name = "r\xFF\xFEz.mp3";
    for (const std::string& f : {std::string("a.mp3"), std::string("b c.ogg"), utf8_name, raw_name,
                                 std::string("sub/d.wav")})
        write(d + "/" + f, "x");

    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
        int not_local;
    } cases[] = {
        {"plain.m3u",
         "#EXTM3U\r\n#EXTINF:12,A\r\na.mp3\r\n\r\n" + d + "/b c.ogg\r\nfile://" + d +
             "/sub/d.wav\r\nhttp://radio.example/stream\r\n",
         {d + "/a.mp3", d + "/b c.ogg", d + "/sub/d.wav"},
         1},
        {"bom.m3u8",
         "\xEF\xBB\xBFsub/d.wav\nfile://localhost" + d + "/b%20c.ogg\n",
         {d + "/sub/d.wav", d + "/b c.ogg"},
         0},
        {"chinese.m3u", gb_name + "\n", {d + "/" + utf8_name}, 0},
        {"bytes.m3u", raw_name + "\n", {d + "/" + raw_name}, 0},
        {"bytes.m3u8", raw_name + "\n", {d + "/" + raw_name}, 0},
        {"list.pls",
         "[playlist]\nFile2=b c.ogg\nTitle2=B\nFile1=" + d +
             "/a.mp3\nFile3=https://example.org/x.mp3\nNumberOfEntries=3\nVersion=2\n",
         {d + "/a.mp3", d + "/b c.ogg"},
         1},
        {"list.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
         "<track><location>file://" +
             d +
             "/a.mp3</location><title>A</title></track>"
             "<track><location>sub/d.wav</location></track>"
             "<track><location>b%20c.ogg</location></track>"
             "<track><location>http://example.org/y.ogg</location></track>"
             "</trackList></playlist>\n",
         {d + "/a.mp3", d + "/sub/d.wav", d + "/b c.ogg"},
         1},
    };
    for (const auto& c : cases) {
        write(d + "/" + c.name, c.text);
        const ImportedPaths got = ExpandPlaylists({d + "/" + c.name});
        EXPECT_EQ(got.paths, c.expected) << c.name;
        EXPECT_EQ(got.not_local, c.not_local) << c.name;
        EXPECT_TRUE(got.damaged.empty()) << c.name;
    }
}

TEST(PlaylistImport, NestedPlaylistsAreReadInPlaceOnceAndNeverLoop) {
    kelvari::test::TempDir dir;
    const std::string d = dir.file("");
    for (const char* f : {"a.mp3", "b.mp3", "c.mp3"})
        write(dir.file(f), "x");
    write(dir.file("self.m3u"), "a.mp3\nself.m3u\nb.mp3\n");
    write(dir.file("one.m3u8"), "a.mp3\ntwo.pls\nc.mp3\n");
    write(dir.file("two.pls"), "[playlist]\nFile1=b.mp3\nFile2=one.m3u8\n");
    EXPECT_EQ(ExpandPlaylists({dir.file("self.m3u")}).paths,
              (std::vector<std::string>{dir.file("a.mp3"), dir.file("b.mp3")}));
    EXPECT_EQ(ExpandPlaylists({dir.file("one.m3u8"), dir.file("c.mp3")}).paths,
              (std::vector<std::string>{dir.file("a.mp3"), dir.file("b.mp3"), dir.file("c.mp3"),
                                        dir.file("c.mp3")}));
}

TEST(PlaylistImport, WhatCannotBeReadIsReportedAndTheRestKept) {
    kelvari::test::TempDir dir;
    for (const char* f : {"a.mp3", "b.mp3"})
        write(dir.file(f), "x");
    static const char binary[] = "a.mp3\n\x01\x00\x7F\xFF\x00garbage\nb.mp3\n";
    write(dir.file("binary.m3u"), std::string(binary, sizeof binary - 1));
    write(dir.file("cut.xspf"),
          "<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
          "<track><location>a.mp3</location></track><track><locat");
    write(dir.file("noheader.pls"), "File1=a.mp3\n");
    // A pipe with a playlist's name: reading it would wait for ever.
    ASSERT_EQ(mkfifo(dir.file("pipe.m3u").c_str(), 0600), 0);

    ImportedPaths got = ExpandPlaylists({dir.file("binary.m3u")});
    EXPECT_EQ(got.paths, (std::vector<std::string>{dir.file("a.mp3"), dir.file("b.mp3")}));
    EXPECT_EQ(got.damaged, std::vector<std::string>{dir.file("binary.m3u")});

    got = ExpandPlaylists({dir.file("cut.xspf")});
    EXPECT_EQ(got.paths, std::vector<std::string>{dir.file("a.mp3")});
    EXPECT_EQ(got.damaged, std::vector<std::string>{dir.file("cut.xspf")});

    got = ExpandPlaylists({dir.file("noheader.pls")});
    EXPECT_TRUE(got.paths.empty());
    EXPECT_EQ(got.damaged, std::vector<std::string>{dir.file("noheader.pls")});

    // A missing playlist and the pipe stay, for the add to count as files it
    // cannot open.
    got = ExpandPlaylists({dir.file("missing.m3u"), dir.file("pipe.m3u"), dir.file("b.mp3")});
    EXPECT_EQ(got.paths, (std::vector<std::string>{dir.file("missing.m3u"), dir.file("pipe.m3u"),
                                                   dir.file("b.mp3")}));
    EXPECT_TRUE(got.damaged.empty());
}

// The list written out and read back: the same entries in the same order,
// names that are not UTF-8 and names with a bar among them, every path in
// the file naming an existing file when read as M3U8 readers read it.
TEST(PlaylistExport, WhatIsWrittenReadsBackAsTheSameEntries) {
    kelvari::test::TempDir dir;
    fs::create_directories(dir.file("out/deeper"));
    fs::create_directories(dir.file("elsewhere"));
    const std::vector<std::string> files = {dir.file("out/a|b.mp3"), dir.file("out/deeper/c.ogg"),
                                            dir.file("elsewhere/r\xFF\xFEz.wav"),
                                            dir.file("out/歌曲.m4a")};
    QStringList lines = {QString()}; // the list's empty row, left out
    for (const std::string& f : files) {
        write(f, "x");
        const QString path = kelvari::playlist::DecodeFileName(QByteArray::fromStdString(f));
        lines << kelvari::playlist::MakePlaylistLine(kelvari::playlist::FileNameOf(path),
                                                     QStringLiteral("01:05"), path);
    }
    const QByteArray text = kelvari::playlist::MakeM3u8(
        lines, kelvari::playlist::DecodeFileName(QByteArray::fromStdString(dir.file("out"))));
    EXPECT_TRUE(text.startsWith("#EXTM3U\n#EXTINF:65,a|b.mp3\na|b.mp3\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\ndeeper/c.ogg\n"));
    write(dir.file("out/list.m3u8"), text.toStdString());

    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const std::string path =
            line.startsWith('/') ? line.toStdString() : dir.file("out/" + line.toStdString());
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_EQ(ExpandPlaylists({dir.file("out/list.m3u8")}).paths, files);
}

// Names that a reader would take for a comment or trim, and names with the
// characters a URI escapes: each is written so that it reads back as the
// same entry, here and by any reader, and never as a file that happens to
// carry the trimmed name.
TEST(PlaylistExport, EveryNameReadsBackAsItself) {
    kelvari::test::TempDir dir;
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("elsewhere"));
    write(dir.file("out/intro.mp3"), "x"); // what a trimmed " intro.mp3" would name
    write(dir.file("out/1 Hit.mp3"), "x"); // likewise
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a name that begins with #", dir.file("out/#1 Hit.mp3")},
        {"a leading space", dir.file("out/ intro.mp3")},
        {"a trailing space", dir.file("out/outro.mp3 ")},
        {"a leading tab", dir.file("out/\tnote.mp3")},
        {"a tab inside", dir.file("out/tab\tname.mp3")},
        {"a percent sign", dir.file("out/100%.mp3")},
        {"a question mark", dir.file("out/what?.mp3")},
        {"GBK bytes", dir.file("out/\xB8\xE8\xC7\xFA.mp3")},
        {"an absolute path with #", dir.file("elsewhere/#5 live.mp3")},
        {"an absolute path with a space at its end", dir.file("elsewhere/end.mp3 ")},
    };
    QStringList lines;
    std::vector<std::string> files;
    for (const auto& c : cases) {
        write(c.path, "x");
        files.push_back(c.path);
        const QString path = kelvari::playlist::DecodeFileName(QByteArray::fromStdString(c.path));
        lines << kelvari::playlist::MakePlaylistLine(kelvari::playlist::FileNameOf(path),
                                                     QStringLiteral("00:03"), path);
    }
    const QByteArray text = kelvari::playlist::MakeM3u8(
        lines, kelvari::playlist::DecodeFileName(QByteArray::fromStdString(dir.file("out"))));
    write(dir.file("out/list.m3u8"), text.toStdString());
    // As any reader reads it: no entry line is a comment or has white space
    // at either end.
    int entries = 0;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        ++entries;
        EXPECT_EQ(line, line.trimmed()) << line.toStdString();
    }
    EXPECT_EQ(entries, int(std::size(cases))) << text.toStdString();
    const auto read = ExpandPlaylists({dir.file("out/list.m3u8")}).paths;
    ASSERT_EQ(read.size(), files.size()) << text.toStdString();
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(read[i], files[i]) << cases[i].what << "\n" << text.toStdString();
}

} // namespace
