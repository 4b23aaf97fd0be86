// Tag texts as the desktop shows them: UTF-8 as it is, old Chinese tags in
// GB18030 made readable, Latin-1 left alone; covers kept once by their bytes.
#include "test_support.h"
#include "track_tags.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using kelvari::desktop::ReadTrackTags;
using kelvari::desktop::StoreCover;
using kelvari::desktop::TagsToolTip;
using kelvari::desktop::TagText;
using kelvari::desktop::TrackTags;

namespace {

TEST(TrackTags, WhatEachTagsBytesReadAs) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Plain ASCII", QStringLiteral("Plain ASCII")},
        {"歌手 Café", QStringLiteral("歌手 Café")}, // UTF-8
        // GB18030 bytes (not UTF-8): 邓丽君.
        {"\xb5\xcb\xc0\xf6\xbe\xfd", QStringLiteral("邓丽君")},
        // The same bytes as ID3's Latin-1 reader hands them over, as UTF-8.
        {QString::fromLatin1("\xb5\xcb\xc0\xf6\xbe\xfd").toUtf8(), QStringLiteral("邓丽君")},
        // GBK's traditional characters, whose second bytes start at 0x40:
        // 張學友 ("W" inside), 劉德華 (ends on "A"), as bytes and as UTF-8.
        {"\x8f\x88\x8c\x57\xd3\xd1", QStringLiteral("張學友")},
        {"\x84\xa2\xb5\xc2\xc8\x41", QStringLiteral("劉德華")},
        {QString::fromLatin1("\x8f\x88\x8c\x57\xd3\xd1").toUtf8(), QStringLiteral("張學友")},
        {QString::fromLatin1("\x84\xa2\xb5\xc2\xc8\x41").toUtf8(), QStringLiteral("劉德華")},
        {"\xe0\x87\xfb\x90\xbe\xfd", QStringLiteral("鄧麗君")},
        // GB18030's four-byte form: 𠀀 and Mongolian ᠠ, beside two-byte text.
        {"\x95\x32\x82\x36", QStringLiteral("𠀀")},
        {"\xd6\xdc\x81\x34\xd6\x30", QStringLiteral("周ᠠ")},
        // Latin-1 that is not of that shape stays Latin-1, as bytes or as UTF-8.
        {"Mot\xf6rhead", QString::fromLatin1("Mot\xf6rhead")},
        {QString::fromLatin1("Mot\xf6rhead").toUtf8(), QString::fromLatin1("Mot\xf6rhead")},
        {QString::fromLatin1("Caf\xe9").toUtf8(), QString::fromLatin1("Caf\xe9")},
        {"\xc9t\xe9 \xe0 Paris", QString::fromLatin1("\xc9t\xe9 \xe0 Paris")},
        {"Sigur R\xf3s", QString::fromLatin1("Sigur R\xf3s")},
        // Neither UTF-8 nor GB18030: kept byte for byte.
        {"ab\xff\xff", QString::fromLatin1("ab\xff\xff")},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagText(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TrackTags, AFifoOrAFolderIsNotWaitedFor) {
    // Opening a FIFO for reading would wait for a writer for ever.
    kelvari::test::TempDir dir;
    const std::string fifo = dir.file("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadTrackTags(QString::fromStdString(fifo)), TrackTags());
    EXPECT_EQ(ReadTrackTags(QString::fromStdString(dir.file(""))), TrackTags());
}

TEST(TrackTags, TheToolTipLeavesOutWhatIsMissing) {
    TrackTags tags;
    EXPECT_EQ(TagsToolTip(tags), QString());
    tags.album = QStringLiteral("专辑");
    EXPECT_EQ(TagsToolTip(tags), QString()); // an album alone says nothing of the track
    tags.title = QStringLiteral("歌名");
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌名 (专辑)"));
    tags.artist = QStringLiteral("歌手");
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌手 — 歌名 (专辑)"));
    tags.album.clear();
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌手 — 歌名"));
}

TEST(TrackTags, ACoverIsKeptOnceByItsBytes) {
    kelvari::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("cache/covers"));
    TrackTags tags;
    EXPECT_EQ(StoreCover(tags, folder), QString()); // no cover, no file
    EXPECT_FALSE(QFileInfo::exists(folder));
    tags.cover = QByteArray("\x89PNG not really", 15);
    tags.cover_suffix = QStringLiteral("png");
    const QString path = StoreCover(tags, folder);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), tags.cover);
    const QDateTime written = QFileInfo(path).lastModified();
    // The same bytes again: the same file, not written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(StoreCover(tags, folder), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    // Other bytes: another file.
    tags.cover += 'x';
    EXPECT_NE(StoreCover(tags, folder), path);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

} // namespace
