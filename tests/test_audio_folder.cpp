// What a folder handed to the player adds: its audio files at any depth, in
// name order, and nothing else.
#include "audio_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using kelvari::playlist::ExpandFolders;
using kelvari::playlist::HasAudioExtension;

namespace {

namespace fs = std::filesystem;

TEST(AudioFolder, AudioExtensionsInAnyCase) {
    for (const char* name : {"a.mp3", "b.WAV", "c.aac", "d.Ac3", "e.wma", "f.m4a", "g.ogg"})
        EXPECT_TRUE(HasAudioExtension(QString::fromLatin1(name))) << name;
    for (const char* name : {"cover.jpg", "mp3", "a.mp3.txt", "notes", "a.flac"})
        EXPECT_FALSE(HasAudioExtension(QString::fromLatin1(name))) << name;
}

TEST(AudioFolder, FoldersBecomeTheirAudioFilesInNameOrder) {
    kelvari::test::TempDir dir;
    const std::string root = dir.file("album");
    for (const char* sub : {"album/CD 10", "album/cd 2", "album/x.mp3", "album/empty"})
        fs::create_directories(dir.file(sub));
    for (const char* file : {"album/10 end.mp3", "album/2 middle.ogg", "album/1 start.WAV",
                             "album/cover.jpg", "album/cd 2/b.m4a", "album/cd 2/a.aac",
                             "album/CD 10/z.wma", "album/x.mp3/inside.ac3", "loose.mp3"})
        std::ofstream(dir.file(file)).put('x');
    // A link back up would walk forever; it is not entered.
    fs::create_directory_symlink(root, dir.file("album/cd 2/again"));
    // A folder named through a link is entered all the same.
    fs::create_directory_symlink(dir.file("album/CD 10"), dir.file("link"));

    const std::vector<std::string> found =
        ExpandFolders({dir.file("loose.mp3"), root, dir.file("missing.ogg"), dir.file("link")});
    const std::vector<std::string> expected = {
        dir.file("loose.mp3"),          dir.file("album/1 start.WAV"),
        dir.file("album/2 middle.ogg"), dir.file("album/10 end.mp3"),
        dir.file("album/cd 2/a.aac"),   dir.file("album/cd 2/b.m4a"),
        dir.file("album/CD 10/z.wma"),  dir.file("album/x.mp3/inside.ac3"),
        dir.file("missing.ogg"),        dir.file("link/z.wma"),
    };
    EXPECT_EQ(found, expected);

    std::atomic<bool> cancel{true};
    EXPECT_TRUE(ExpandFolders({root}, &cancel).empty());
}

// An album kept in one file with its sheet: the sheet stands for the file it
// covers (a WAV that would be added whole, a FLAC that would not be at all);
// a sheet that covers nothing there changes nothing.
TEST(AudioFolder, ACueSheetStandsForTheFileItCovers) {
    kelvari::test::TempDir dir;
    fs::create_directories(dir.file("rips"));
    for (const char* file : {"rips/a.wav", "rips/b.flac", "rips/c.mp3", "rips/single.mp3"})
        std::ofstream(dir.file(file)).put('x');
    const auto sheet = [&](const char* name, const char* file) {
        std::ofstream(dir.file(name))
            << "FILE \"" << file << "\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    };
    sheet("rips/a.cue", "a.wav");
    sheet("rips/b.cue", "b.wav"); // re-encoded to FLAC
    sheet("rips/z.cue", "gone.wav");
    EXPECT_EQ(ExpandFolders({dir.file("rips")}),
              (std::vector<std::string>{dir.file("rips/a.cue"), dir.file("rips/b.cue"),
                                        dir.file("rips/c.mp3"), dir.file("rips/single.mp3"),
                                        dir.file("rips/z.cue")}));
}

} // namespace
